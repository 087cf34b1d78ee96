// SPDX-License-Identifier: MIT
// The results table on Qt: a report-view list over a QTableView whose model keeps the cell
// texts as the program wrote them (std::string, no conversion on reading back), with grid
// lines, header sections the user can drag into another order, full-row selection and the
// sort arrow drawn at the right of a header title.
//
// Row attributes: the selected and focused bits are the view's selection and current row;
// the other state bits, the image index and the item data are kept with the row.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPixmap>
#include <QPointer>
#include <QTableView>
#include <string>
#include <vector>

#include "platform/list_box_lines.h"
#include "platform/list_rows.h"

class QListWidget;

namespace quarvex::platform {

// Bitmap 135 (ascending) or 136 (descending) from its pixel rows in the resources, with its
// greys mapped to the palette's 3-D colours: light grey (192, 192, 192) to the button face,
// dark grey (128, 128, 128) to the shadow; white stays white. A null pixmap when the rows
// are missing or malformed.
QPixmap LoadArrowBitmap(int id, const QPalette& palette);

class ListViewModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    struct Row {
        std::vector<std::string> cells;  // one per column
        unsigned state = 0;              // bits other than selected and focused
        int image = 0;
        std::intptr_t data = 0;
    };

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void InsertColumn(int column, const std::string& title);
    int InsertRow(int index, std::string_view text);
    void Clear();
    const std::string* Cell(int row, int column) const;
    bool SetCell(int row, int column, std::string_view text);
    Row* RowAt(int row);
    const Row* RowAt(int row) const;
    const std::string& Title(int column) const { return m_titles[static_cast<size_t>(column)]; }

    // The view that shows the cells: a cell's tooltip is its whole text when the text is
    // wider than its column there (the view cuts it with an ellipsis), none otherwise.
    void SetView(QTableView* view) { m_pView = view; }
    // Whether `text` is wider than `column` of `view` with the cell's margins.
    static bool Overflows(const QTableView& view, int column, const QString& text);

  private:
    QPointer<QTableView> m_pView;
    std::vector<std::string> m_titles;
    std::vector<Row> m_rows;
};

// The header: sections clickable and movable, the sort arrow of a section drawn just right
// of its title.
class ArrowHeaderView final : public QHeaderView {
    Q_OBJECT
  public:
    explicit ArrowHeaderView(QWidget* parent);
    void SetArrow(int section, SortArrow arrow);
    SortArrow Arrow(int section) const;

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

  private:
    std::vector<SortArrow> m_arrows;  // by logical section
    QPixmap m_ascending;
    QPixmap m_descending;
};

class QtListView final : public ListRows, public ListHeader {
  public:
    // Takes over `view` (made by the dialog builder): model, header, report look.
    explicit QtListView(QTableView* view);

    // ListRows
    int GetColumnCount() const override;
    int GetItemCount() const override;
    int InsertItem(int index, std::string_view text) override;
    void DeleteAllItems() override;
    void GetItemText(int row, int column, std::string& text) const override;
    bool SetItemText(int row, int column, std::string_view text) override;
    RowAttributes GetItemAttributes(int row) const override;
    void SetItemAttributes(int row, const RowAttributes& attributes) override;

    // ListHeader
    int GetStringWidth(std::string_view text) const override;
    int InsertColumn(int column, std::string_view title, int width) override;
    void SetSortArrow(int column, SortArrow arrow) override;
    bool GetHeaderItem(int column, HeaderItem& item) const override;
    void AutoSizeColumnUseHeader(int column) override;

    QTableView* View() const { return m_pView; }
    ArrowHeaderView* Header() const { return m_pHeader; }
    ListViewModel* Model() const { return m_pModel; }

  private:
    QPointer<QTableView> m_pView;
    ListViewModel* m_pModel;     // owned by the view
    ArrowHeaderView* m_pHeader;  // owned by the view
};

// The hidden summary list box over a QListWidget; the lines are kept as written.
class QtListBox final : public ListBoxLines {
  public:
    explicit QtListBox(QListWidget* list) : m_pList(list) {}

    void ResetContent() override;
    int AddString(std::string_view line) override;
    int GetCount() const override { return static_cast<int>(m_lines.size()); }
    void GetText(int index, std::string& line) const override;

  private:
    QListWidget* m_pList;
    std::vector<std::string> m_lines;
};

}  // namespace quarvex::platform

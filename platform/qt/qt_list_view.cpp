// SPDX-License-Identifier: MIT
#include "platform/qt/qt_list_view.h"

#include <QFontMetrics>
#include <QImage>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "resources/resources.h"

namespace quarvex::platform {

namespace {

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr unsigned kViewStateBits = kRowSelected | kRowFocused;

}  // namespace

QPixmap LoadArrowBitmap(int id, const QPalette& palette) {
    const QList<QByteArray> rows = ReadResource(BitmapPath(id)).trimmed().split('\n');
    if (rows.isEmpty() || rows[0].trimmed().isEmpty()) return {};
    const qsizetype width = rows[0].trimmed().size();
    QImage image(static_cast<int>(width), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y) {
        const QByteArray row = rows[y].trimmed();
        if (row.size() != width) return {};
        for (int x = 0; x < width; ++x) {
            QColor color;
            switch (row[x]) {
                case 'L':
                    color = palette.color(QPalette::Button);  // 3-D face
                    break;
                case 'D':
                    color = palette.color(QPalette::Dark);  // 3-D shadow
                    break;
                case 'W':
                    color = Qt::white;
                    break;
                default:
                    return {};
            }
            image.setPixel(x, y, color.rgb());
        }
    }
    return QPixmap::fromImage(image);
}

// ---- ListViewModel

int ListViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ListViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const std::string* cell = Cell(index.row(), index.column());
    if (cell == nullptr) return {};
    const QString text = Text(*cell);
    if (role == Qt::ToolTipRole && m_pView && !Overflows(*m_pView, index.column(), text)) return {};
    return text;
}

bool ListViewModel::Overflows(const QTableView& view, int column, const QString& text) {
    // As the item delegate lays a cell out: a margin of the focus frame plus one pixel on
    // each side of the text.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return QFontMetrics(view.font()).horizontalAdvance(text) + 2 * margin >
           view.columnWidth(column);
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return Text(Title(section));
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void ListViewModel::InsertColumn(int column, const std::string& title) {
    beginInsertColumns(QModelIndex(), column, column);
    m_titles.insert(m_titles.begin() + column, title);
    for (Row& row : m_rows) row.cells.insert(row.cells.begin() + column, std::string());
    endInsertColumns();
}

int ListViewModel::InsertRow(int index, std::string_view text) {
    const int count = rowCount();
    if (index < 0) return -1;
    if (index > count) index = count;
    beginInsertRows(QModelIndex(), index, index);
    Row row;
    row.cells.resize(m_titles.size());
    if (!row.cells.empty()) row.cells[0] = text;
    m_rows.insert(m_rows.begin() + index, std::move(row));
    endInsertRows();
    return index;
}

void ListViewModel::Clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

const std::string* ListViewModel::Cell(int row, int column) const {
    const Row* r = RowAt(row);
    if (r == nullptr || column < 0 || column >= static_cast<int>(r->cells.size())) return nullptr;
    return &r->cells[static_cast<size_t>(column)];
}

bool ListViewModel::SetCell(int row, int column, std::string_view text) {
    Row* r = RowAt(row);
    if (r == nullptr || column < 0 || column >= static_cast<int>(r->cells.size())) return false;
    r->cells[static_cast<size_t>(column)] = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
    return true;
}

ListViewModel::Row* ListViewModel::RowAt(int row) {
    return row >= 0 && row < rowCount() ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

const ListViewModel::Row* ListViewModel::RowAt(int row) const {
    return row >= 0 && row < rowCount() ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

// ---- ArrowHeaderView

ArrowHeaderView::ArrowHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    m_ascending = LoadArrowBitmap(135, palette());
    m_descending = LoadArrowBitmap(136, palette());
    setSectionsClickable(true);
    setSectionsMovable(true);  // header drag-and-drop; column indices stay
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ArrowHeaderView::SetArrow(int section, SortArrow arrow) {
    if (section < 0) return;
    if (static_cast<size_t>(section) >= m_arrows.size()) {
        m_arrows.resize(static_cast<size_t>(section) + 1, SortArrow::None);
    }
    m_arrows[static_cast<size_t>(section)] = arrow;
    updateSection(section);
}

SortArrow ArrowHeaderView::Arrow(int section) const {
    return section >= 0 && static_cast<size_t>(section) < m_arrows.size()
               ? m_arrows[static_cast<size_t>(section)]
               : SortArrow::None;
}

void ArrowHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    const SortArrow arrow = Arrow(logicalIndex);
    if (arrow == SortArrow::None) return;
    const QPixmap& bitmap = arrow == SortArrow::Ascending ? m_ascending : m_descending;
    if (bitmap.isNull()) return;
    // Just right of the title, kept inside the section.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QString title =
        model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    int x = rect.left() + margin + fontMetrics().horizontalAdvance(title) + margin;
    x = std::min(x, rect.right() - margin - bitmap.width());
    x = std::max(x, rect.left());
    const int y = rect.top() + (rect.height() - bitmap.height()) / 2;
    painter->save();
    painter->setClipRect(rect);
    painter->drawPixmap(x, y, bitmap);
    painter->restore();
}

// ---- QtListView

QtListView::QtListView(QTableView* view)
    : m_pView(view), m_pModel(new ListViewModel), m_pHeader(new ArrowHeaderView(view)) {
    m_pModel->setParent(view);
    m_pModel->SetView(view);
    view->setHorizontalHeader(m_pHeader);
    view->setModel(m_pModel);
    // Report view: grid lines, full-row selection of any number of rows, no editing, no
    // row numbers, Tab leaves the list for the next control.
    view->setShowGrid(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);
    view->setSortingEnabled(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
}

int QtListView::GetColumnCount() const { return m_pModel->columnCount(); }

int QtListView::GetItemCount() const { return m_pModel->rowCount(); }

int QtListView::InsertItem(int index, std::string_view text) {
    return m_pModel->InsertRow(index, text);
}

void QtListView::DeleteAllItems() { m_pModel->Clear(); }

void QtListView::GetItemText(int row, int column, std::string& text) const {
    const std::string* cell = m_pModel->Cell(row, column);
    if (cell) {
        text = *cell;
    } else {
        text.clear();
    }
}

bool QtListView::SetItemText(int row, int column, std::string_view text) {
    return m_pModel->SetCell(row, column, text);
}

RowAttributes QtListView::GetItemAttributes(int row) const {
    const ListViewModel::Row* r = m_pModel->RowAt(row);
    if (r == nullptr) return {};
    RowAttributes attributes;
    attributes.state = r->state & kRowStateMask & ~kViewStateBits;
    const QItemSelectionModel* selection = m_pView->selectionModel();
    if (selection->isRowSelected(row, QModelIndex())) attributes.state |= kRowSelected;
    if (selection->currentIndex().isValid() && selection->currentIndex().row() == row) {
        attributes.state |= kRowFocused;
    }
    attributes.image = r->image;
    attributes.data = r->data;
    return attributes;
}

void QtListView::SetItemAttributes(int row, const RowAttributes& attributes) {
    ListViewModel::Row* r = m_pModel->RowAt(row);
    if (r == nullptr) return;
    r->state = (r->state & ~kRowStateMask) | (attributes.state & kRowStateMask & ~kViewStateBits);
    r->image = attributes.image;
    r->data = attributes.data;

    QItemSelectionModel* selection = m_pView->selectionModel();
    const QModelIndex at = m_pModel->index(row, 0);
    const bool selected = (attributes.state & kRowSelected) != 0;
    if (selected != selection->isRowSelected(row, QModelIndex())) {
        selection->select(at,
                          (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                              QItemSelectionModel::Rows);
    }
    const bool focused = (attributes.state & kRowFocused) != 0;
    const bool isCurrent =
        selection->currentIndex().isValid() && selection->currentIndex().row() == row;
    if (focused && !isCurrent) {
        selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    } else if (!focused && isCurrent) {
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

int QtListView::GetStringWidth(std::string_view text) const {
    return QFontMetrics(m_pView->font()).horizontalAdvance(Text(text));
}

int QtListView::InsertColumn(int column, std::string_view title, int width) {
    if (column < 0) return -1;
    column = std::min(column, GetColumnCount());
    m_pModel->InsertColumn(column, std::string(title));
    m_pHeader->resizeSection(column, width);
    return column;
}

void QtListView::SetSortArrow(int column, SortArrow arrow) { m_pHeader->SetArrow(column, arrow); }

bool QtListView::GetHeaderItem(int column, HeaderItem& item) const {
    if (column < 0 || column >= GetColumnCount()) return false;
    item.width = m_pHeader->isSectionHidden(column) ? 0 : m_pHeader->sectionSize(column);
    item.text = m_pModel->Title(column);
    item.format = kHdfLeft;
    return true;
}

void QtListView::AutoSizeColumnUseHeader(int column) {
    if (column >= 0 && column < GetColumnCount()) m_pView->resizeColumnToContents(column);
}

// ---- QtListBox

void QtListBox::ResetContent() {
    m_lines.clear();
    if (m_pList) m_pList->clear();
}

int QtListBox::AddString(std::string_view line) {
    m_lines.emplace_back(line);
    if (m_pList) m_pList->addItem(Text(line));
    return static_cast<int>(m_lines.size()) - 1;
}

void QtListBox::GetText(int index, std::string& line) const {
    if (index >= 0 && index < GetCount()) {
        line = m_lines[static_cast<size_t>(index)];
    } else {
        line.clear();
    }
}

}  // namespace quarvex::platform

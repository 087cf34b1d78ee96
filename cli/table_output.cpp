// SPDX-License-Identifier: MIT
#include "cli/table_output.h"

#include <cctype>
#include <istream>
#include <memory>
#include <ostream>

#include "app/dialog_ids.h"
#include "app/quarvex_dlg_core.h"
#include "cli/render_loader.h"
#include "engine/formula_text.h"
#include "platform/memory/memory_dialog_items.h"
#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "printing/table_listing.h"
#include "spectrum/report_file.h"

namespace quarvex::cli {

namespace {

constexpr const char* kProgram = "quarvex-cli";

// Message boxes of a print run: "SUBJECT: text" on standard error.
class StderrMessages final : public platform::MessageBoxes {
  public:
    explicit StderrMessages(std::ostream& err) : m_err(err) {}
    void Begin(std::string_view subject) {
        m_subject = subject;
        m_nShown = 0;
    }
    void Show(std::string_view text, std::string_view, platform::MessageIcon) override {
        ++m_nShown;
        m_err << m_subject << ": " << text << '\n';
    }
    int Shown() const { return m_nShown; }

  private:
    std::ostream& m_err;
    std::string m_subject;
    int m_nShown = 0;
};

}  // namespace

bool IsPdfFile(std::string_view file) {
    if (file.size() < 5) return false;
    const std::string_view extension = file.substr(file.size() - 4);
    const char* pdf = ".pdf";
    for (size_t i = 0; i < 4; ++i) {
        if (std::tolower(static_cast<unsigned char>(extension[i])) != pdf[i]) return false;
    }
    return file[file.size() - 5] != '/';
}

int RunPrintTable(const PrintTableOptions& options, std::istream& in, std::ostream& err) {
    StderrMessages messages(err);
    // The target is tried before anything is calculated; the PDF goes through a temporary
    // file beside it that replaces it only when complete.
    ReportFile pdf;
    if (!pdf.Open(options.file)) {
        messages.Begin(options.file);
        ShowFileError(messages);
        return 1;
    }
    std::string error;
    const std::unique_ptr<render::RenderModule> module = LoadRenderModule(error);
    if (!module) {
        err << kProgram << ": --print-table: " << error << '\n';
        pdf.Abandon();
        return 1;
    }

    platform::MemoryDialogItems items;
    platform::MemoryListBox summary;
    platform::MemoryList list;
    QuarvexDlgCore dlg(items, summary, list, list, messages);
    dlg.m_bKeepPeakLines = false;
    // Start-up as the window starts: the default formula calculated, then the charge radio.
    messages.Begin(kProgram);
    dlg.SetUpResultsTable();
    items.SetDlgItemText(IDC_FORMULA, "C6H6");
    items.SetDlgItemText(IDC_INTENSITY_LIMIT, "0.000001");
    dlg.OnCalculate();
    if (options.charge == "positive") dlg.OnPositive();
    if (options.charge == "negative") dlg.OnNegative();

    bool allGood = true;
    std::vector<TableListing> listings;
    std::string subject;
    const auto calculate = [&](const std::string& formula, const Ion* ion) {
        subject = ion ? formula + " " + IonText(*ion) : formula;
        messages.Begin(subject);
        if (formula.size() > static_cast<size_t>(kFormulaMaxChars)) {
            messages.Show("Enter no more than 1024 characters.", kProgram,
                          platform::MessageIcon::Exclamation);
            allGood = false;
            return;
        }
        items.SetDlgItemText(IDC_FORMULA, NormalizeFormulaText(formula));
        items.SetDlgItemText(IDC_INTENSITY_LIMIT, options.limit);
        const bool calculated = ion ? dlg.OnCalculateIon(*ion) : (dlg.OnCalculate(), true);
        if (messages.Shown() > 0 || !calculated) {
            allGood = false;
            return;
        }
        listings.push_back(CopyListing(list, list, summary));
    };
    const auto calculateAll = [&](const std::string& formula) {
        if (options.ions.empty()) calculate(formula, nullptr);
        for (const Ion& ion : options.ions) calculate(formula, &ion);
    };
    std::string line;
    for (const std::string& formula : options.formulas) {
        if (formula != "-") {
            calculateAll(formula);
            continue;
        }
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t\r\v\f") == std::string::npos) continue;
            calculateAll(line);
        }
        in.clear();
    }
    if (listings.empty()) {
        pdf.Abandon();  // no formula calculated: no document
        return 1;
    }
    std::string bytes;
    if (!module->PrintTables(listings, bytes, error)) {
        err << options.file << ": " << error << '\n';
        pdf.Abandon();
        return 1;
    }
    if (!pdf.Write(bytes) || !pdf.Commit()) {
        messages.Begin(options.file);
        ShowFileError(messages);
        return 1;
    }
    return allGood ? 0 : 1;
}

}  // namespace quarvex::cli

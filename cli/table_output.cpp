// SPDX-License-Identifier: MIT
#include "cli/table_output.h"

#include <istream>
#include <memory>
#include <ostream>

#include "cli/headless_dialog.h"
#include "cli/render_loader.h"
#include "engine/numbers.h"
#include "printing/table_listing.h"
#include "spectrum/report_file.h"

namespace quarvex::cli {

bool IsPdfFile(std::string_view file) {
    if (file.size() < 5) return false;
    return EqualsIgnoringCase(file.substr(file.size() - 4), ".pdf") && file[file.size() - 5] != '/';
}

Outcome RunPrintTable(const CliOptions& options, std::istream& in, std::ostream&,
                      std::ostream& err) {
    const std::string& file = options.printTable;
    StderrMessageBoxes messages(err);
    // The target is tried before anything is calculated; the PDF goes through a temporary
    // file beside it that replaces it only when complete.
    ReportFile pdf;
    if (!pdf.Open(file)) {
        messages.Begin(file);
        ShowFileError(messages);
        return Outcome::OutputFailed;
    }
    std::string error;
    const std::unique_ptr<render::RenderModule> module = LoadRenderModule(error);
    if (!module) {
        err << kProgram << ": --print-table: " << error << '\n';
        pdf.Abandon();
        return Outcome::OutputFailed;
    }

    HeadlessDialog window(messages);
    window.Start(options.charge);
    bool allGood = true;
    std::vector<TableListing> listings;
    ForEachFormula(
        options.formulas, options.ions, in, [&](const std::string& formula, const Ion* ion) {
            if (window.Calculate(formula, options.limit, ion)) {
                listings.push_back(CopyListing(window.m_list, window.m_list, window.m_summary));
            } else {
                allGood = false;
            }
            return true;
        });
    if (listings.empty()) {
        pdf.Abandon();  // no formula calculated: no document
        return Outcome::CalculationFailed;
    }
    std::string bytes;
    if (!module->PrintTables(listings, bytes, error)) {
        err << file << ": " << error << '\n';
        pdf.Abandon();
        return Outcome::OutputFailed;
    }
    if (!pdf.Write(bytes) || !pdf.Commit()) {
        messages.Begin(file);
        ShowFileError(messages);
        return Outcome::OutputFailed;
    }
    return allGood ? Outcome::Success : Outcome::CalculationFailed;
}

}  // namespace quarvex::cli

// SPDX-License-Identifier: MIT
#include "cli/table_output.h"

#include <cctype>
#include <istream>
#include <memory>
#include <ostream>

#include "cli/headless_dialog.h"
#include "cli/render_loader.h"
#include "printing/table_listing.h"
#include "spectrum/report_file.h"

namespace quarvex::cli {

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
    StderrMessageBoxes messages(err);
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

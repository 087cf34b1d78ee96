// SPDX-License-Identifier: MIT
// The main dialog's core over in-memory controls, started as the window starts.
#pragma once

#include <string>

#include "app/dialog_ids.h"
#include "app/quarvex_dlg_core.h"
#include "platform/memory/memory_dialog_items.h"
#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "platform/memory/memory_message_boxes.h"

namespace quarvex::testing {

struct Window {
    platform::MemoryDialogItems items;
    platform::MemoryListBox summary;
    platform::MemoryList list;
    platform::MemoryMessageBoxes messages;
    QuarvexDlgCore dlg{items, summary, list, list, messages};

    // Initialisation with no stored settings: columns, "C6H6" and "0.000001" in the edits,
    // Neutral checked, one calculation.
    Window() {
        dlg.SetUpResultsTable();
        items.SetDlgItemText(IDC_FORMULA, "C6H6");
        items.SetDlgItemText(IDC_INTENSITY_LIMIT, "0.000001");
        dlg.OnCalculate();
    }

    // The charge radio named "neutral", "positive" or "negative".
    void ChooseCharge(const std::string& charge) {
        if (charge == "neutral") dlg.OnNeutral();
        if (charge == "positive") dlg.OnPositive();
        if (charge == "negative") dlg.OnNegative();
    }

    // Types the formula and the limit and presses Calculate.
    void Calculate(const std::string& formula, const std::string& limit = "0.000001") {
        items.SetDlgItemText(IDC_FORMULA, formula);
        items.SetDlgItemText(IDC_INTENSITY_LIMIT, limit);
        dlg.OnCalculate();
    }

    std::string PeakLinesText() const {
        std::string text;
        for (const std::string& line : dlg.PeakLines) text += line + "\n";
        return text;
    }
};

}  // namespace quarvex::testing

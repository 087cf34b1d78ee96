// SPDX-License-Identifier: MIT
// Dialog control texts held in memory.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/dialog_items.h"
#include "platform/memory/call_log.h"

namespace quarvex::platform {

class MemoryDialogItems final : public DialogItems, public RecordsCalls {
public:
    void GetDlgItemText(int controlId, std::string& text) const override {
        const auto found = m_texts.find(controlId);
        if (found != m_texts.end()) {
            text = found->second;
        } else {
            text.clear();
        }
    }
    void SetDlgItemText(int controlId, std::string_view text) override {
        auto& stored = m_texts[controlId];
        stored = text;
        if (Recording()) Record("SetDlgItemText " + std::to_string(controlId) + " " + stored);
    }
    void Invalidate() override {
        ++m_nInvalidations;
        Record("Invalidate");
    }

    std::string Text(int controlId) const {
        std::string text;
        GetDlgItemText(controlId, text);
        return text;
    }
    int Invalidations() const { return m_nInvalidations; }

private:
    std::map<int, std::string> m_texts;
    int m_nInvalidations = 0;
};

}  // namespace quarvex::platform

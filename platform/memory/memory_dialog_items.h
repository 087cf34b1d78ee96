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
    void LimitText(int controlId, int maxChars) override {
        m_limits[controlId] = maxChars;
        if (Recording())
            Record("LimitText " + std::to_string(controlId) + " " + std::to_string(maxChars));
    }
    void GotoDlgCtrl(int controlId) override {
        m_nFocus = controlId;
        if (Recording()) Record("GotoDlgCtrl " + std::to_string(controlId));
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
    // The limit set on an edit (0: none) and the control that got the focus last (0: none).
    int Limit(int controlId) const {
        const auto found = m_limits.find(controlId);
        return found != m_limits.end() ? found->second : 0;
    }
    int Focus() const { return m_nFocus; }

  private:
    std::map<int, std::string> m_texts;
    std::map<int, int> m_limits;
    int m_nInvalidations = 0;
    int m_nFocus = 0;
};

}  // namespace quarvex::platform

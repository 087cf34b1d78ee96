// SPDX-License-Identifier: MIT
// Font dialogs answered by the test: each dialog takes the next queued answer (Cancel when
// none is queued) and keeps the font it was opened with.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/font_dialogs.h"

namespace quarvex::platform {

class MemoryFontDialogs final : public FontDialogs {
  public:
    struct Choice {
        FontSpec font;
        int pointSizeTenths = 120;
    };

    // An answer: a choice for OK, std::nullopt for Cancel.
    void Queue(std::optional<Choice> answer) { m_answers.push_back(std::move(answer)); }

    bool ChooseFont(FontSpec& font, int& pointSizeTenths) override {
        m_opened.push_back(font);
        std::optional<Choice> answer;
        if (!m_answers.empty()) {
            answer = std::move(m_answers.front());
            m_answers.pop_front();
        }
        if (!answer) return false;
        font = answer->font;
        pointSizeTenths = answer->pointSizeTenths;
        return true;
    }
    FontSpec SystemFont() const override { return m_systemFont; }

    // What each dialog was opened with.
    const std::vector<FontSpec>& Opened() const { return m_opened; }
    // "System", 16 pixels, bold: the stock system font of the other platform.
    FontSpec m_systemFont{"System", 16, 700};

  private:
    std::deque<std::optional<Choice>> m_answers;
    std::vector<FontSpec> m_opened;
};

}  // namespace quarvex::platform

// SPDX-License-Identifier: MIT
// Message boxes that are answered at once and kept in a list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/call_log.h"
#include "platform/message_boxes.h"

namespace quarvex::platform {

const char* MessageIconName(MessageIcon icon);

class MemoryMessageBoxes final : public MessageBoxes, public RecordsCalls {
  public:
    struct Message {
        std::string text;
        std::string caption;
        MessageIcon icon = MessageIcon::None;
        friend bool operator==(const Message&, const Message&) = default;
    };

    void Show(std::string_view text, std::string_view caption, MessageIcon icon) override {
        m_messages.push_back(Message{std::string(text), std::string(caption), icon});
        if (Recording()) {
            Record("MessageBox " + std::string(caption) + ": " + std::string(text) + " [" +
                   MessageIconName(icon) + "]");
        }
    }

    const std::vector<Message>& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }

  private:
    std::vector<Message> m_messages;
};

inline const char* MessageIconName(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Question:
            return "question";
        case MessageIcon::Exclamation:
            return "exclamation";
        case MessageIcon::Information:
            return "information";
        case MessageIcon::Error:
            return "error";
        case MessageIcon::None:
            break;
    }
    return "no icon";
}

}  // namespace quarvex::platform

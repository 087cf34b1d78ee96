// SPDX-License-Identifier: MIT
// Modal message boxes with an OK button.
#pragma once

#include <string_view>

namespace quarvex::platform {

enum class MessageIcon {
    None,
    Question,  // "Invalid drive or directory"
    Exclamation,
    Information,
    Error,
};

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;

    // Returns when the user has pressed OK.
    virtual void Show(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
};

}  // namespace quarvex::platform

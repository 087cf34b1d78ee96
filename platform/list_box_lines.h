// SPDX-License-Identifier: MIT
// An unsorted list box of text lines (the hidden summary list box of the main dialog).
#pragma once

#include <string>
#include <string_view>

namespace quarvex::platform {

class ListBoxLines {
  public:
    virtual ~ListBoxLines() = default;

    virtual void ResetContent() = 0;
    // Appends a line; returns its index.
    virtual int AddString(std::string_view line) = 0;
    virtual int GetCount() const = 0;
    // Line `index` into `line` (the buffer is reused); empty for an index out of range.
    virtual void GetText(int index, std::string& line) const = 0;
};

}  // namespace quarvex::platform

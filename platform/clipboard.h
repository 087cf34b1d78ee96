// SPDX-License-Identifier: MIT
// The system clipboard: one entry that replaces the old content, with one or more formats
// of the same data ("text/plain"; a picture as "image/svg+xml" and "image/png").
#pragma once

#include <string>
#include <vector>

namespace quarvex::platform {

struct ClipboardFormat {
    std::string mimeType;
    std::string data;  // bytes as they are; text without a terminating NUL
};

class Clipboard {
  public:
    virtual ~Clipboard() = default;

    // Empties the clipboard and puts `formats` on it as one entry. False when the clipboard
    // cannot be taken: the old content then stays as it was.
    virtual bool SetData(const std::vector<ClipboardFormat>& formats) = 0;
};

}  // namespace quarvex::platform

// SPDX-License-Identifier: MIT
// The system clipboard through QClipboard: all formats of one SetData as one QMimeData.
#pragma once

#include "platform/clipboard.h"

namespace quarvex::platform {

class QtClipboard final : public Clipboard {
  public:
    bool SetData(const std::vector<ClipboardFormat>& formats) override;
};

}  // namespace quarvex::platform

// SPDX-License-Identifier: MIT
// A clipboard held in memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"
#include "platform/memory/call_log.h"

namespace quarvex::platform {

class MemoryClipboard final : public Clipboard, public RecordsCalls {
  public:
    bool SetData(const std::vector<ClipboardFormat>& formats) override {
        if (Recording()) {
            std::string line = "SetClipboardData";
            for (const ClipboardFormat& format : formats) line += " " + format.mimeType;
            Record(line + (m_bLocked ? " (refused)" : ""));
        }
        if (m_bLocked) return false;
        m_formats = formats;
        ++m_nSets;
        return true;
    }

    // The data of `mimeType`, empty when the clipboard holds no such format.
    std::string Data(std::string_view mimeType) const {
        for (const ClipboardFormat& format : m_formats) {
            if (format.mimeType == mimeType) return format.data;
        }
        return {};
    }
    const std::vector<ClipboardFormat>& Formats() const { return m_formats; }
    int Sets() const { return m_nSets; }
    // A clipboard that another program holds open: SetData fails.
    void SetLocked(bool locked) { m_bLocked = locked; }

  private:
    std::vector<ClipboardFormat> m_formats;
    int m_nSets = 0;
    bool m_bLocked = false;
};

}  // namespace quarvex::platform

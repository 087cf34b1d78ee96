// SPDX-License-Identifier: MIT
// A list box held in memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/list_box_lines.h"
#include "platform/memory/call_log.h"

namespace quarvex::platform {

class MemoryListBox final : public ListBoxLines, public RecordsCalls {
  public:
    void ResetContent() override {
        m_lines.clear();
        Record("ResetContent");
    }
    int AddString(std::string_view line) override {
        m_lines.emplace_back(line);
        if (Recording()) Record("AddString " + std::string(line));
        return static_cast<int>(m_lines.size()) - 1;
    }
    int GetCount() const override { return static_cast<int>(m_lines.size()); }
    void GetText(int index, std::string& line) const override {
        if (index >= 0 && index < GetCount()) {
            line = m_lines[static_cast<size_t>(index)];
        } else {
            line.clear();
        }
    }

    const std::vector<std::string>& Lines() const { return m_lines; }

  private:
    std::vector<std::string> m_lines;
};

}  // namespace quarvex::platform

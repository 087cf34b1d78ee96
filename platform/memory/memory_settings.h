// SPDX-License-Identifier: MIT
// A settings store held in memory, for quarvex-cli and the tests.
#pragma once

#include <charconv>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/memory/call_log.h"
#include "platform/settings_store.h"

namespace quarvex::platform {

class MemorySettings final : public SettingsStore, public RecordsCalls {
  public:
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view defaultValue) const override {
        const auto found = m_values.find(Key(section, entry));
        return found != m_values.end() ? found->second : std::string(defaultValue);
    }
    int GetProfileInt(std::string_view section, std::string_view entry,
                      int defaultValue) const override {
        const auto found = m_values.find(Key(section, entry));
        if (found == m_values.end()) return defaultValue;
        const std::string& text = found->second;
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() ? value : defaultValue;
    }
    bool WriteProfileString(std::string_view section, std::string_view entry,
                            std::string_view value) override {
        if (Recording()) {
            Record("WriteProfileString " + std::string(section) + "/" + std::string(entry) + " " +
                   std::string(value));
        }
        if (m_bReadOnly) return false;
        m_values[Key(section, entry)] = std::string(value);
        return true;
    }
    bool WriteProfileInt(std::string_view section, std::string_view entry, int value) override {
        if (Recording()) {
            Record("WriteProfileInt " + std::string(section) + "/" + std::string(entry) + " " +
                   std::to_string(value));
        }
        if (m_bReadOnly) return false;
        m_values[Key(section, entry)] = std::to_string(value);
        return true;
    }

    // Whether a value is stored at all.
    bool Has(std::string_view section, std::string_view entry) const {
        return m_values.count(Key(section, entry)) != 0;
    }
    void Remove(std::string_view section, std::string_view entry) {
        m_values.erase(Key(section, entry));
    }
    // A store that refuses every write (the writes still go into the log).
    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }

  private:
    using KeyType = std::pair<std::string, std::string>;
    static KeyType Key(std::string_view section, std::string_view entry) {
        return {std::string(section), std::string(entry)};
    }

    std::map<KeyType, std::string> m_values;
    bool m_bReadOnly = false;
};

}  // namespace quarvex::platform

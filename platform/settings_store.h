// SPDX-License-Identifier: MIT
// The per-user settings store behind the application's profile functions: named values in
// named sections ("ISO" for the formula and the intensity limit, "Spectrum Globals" for the
// list-printing options). platform/qt keeps it in an INI file, platform/memory in a map.
#pragma once

#include <string>
#include <string_view>

namespace quarvex::platform {

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    // The stored text, or `defaultValue` when the value is missing. A stored empty text is
    // returned as it is: it wins over the default.
    virtual std::string GetProfileString(std::string_view section, std::string_view entry,
                                         std::string_view defaultValue) const = 0;
    // The stored integer, or `defaultValue` when the value is missing or not an integer.
    virtual int GetProfileInt(std::string_view section, std::string_view entry,
                              int defaultValue) const = 0;
    // False when the store could not be written (callers do not check).
    virtual bool WriteProfileString(std::string_view section, std::string_view entry,
                                    std::string_view value) = 0;
    virtual bool WriteProfileInt(std::string_view section, std::string_view entry, int value) = 0;
};

}  // namespace quarvex::platform

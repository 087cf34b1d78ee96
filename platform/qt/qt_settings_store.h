// SPDX-License-Identifier: MIT
// The settings store in the user's INI file, through QSettings:
// $XDG_CONFIG_HOME/Tarnveld Software quarvex/quarvex.ini (~/.config/... by default), one INI
// section per settings section ("ISO", "Spectrum Globals"; QSettings writes the blank of the
// latter as %20). Texts are UTF-8.
//
// A file that cannot be read or holds garbage reads as empty, so every value gets its
// default; a file that cannot be written makes the writes return false and loses nothing
// else.
#pragma once

#include <QSettings>
#include <QString>

#include "platform/settings_store.h"

namespace quarvex::platform {

inline constexpr const char* kSettingsOrganization = "Tarnveld Software quarvex";
inline constexpr const char* kSettingsApplication = "quarvex";

class QtSettingsStore final : public SettingsStore {
  public:
    // The user's file of the organisation and application above.
    QtSettingsStore();
    // A file of its own (the tests).
    explicit QtSettingsStore(const QString& filePath);

    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view defaultValue) const override;
    int GetProfileInt(std::string_view section, std::string_view entry,
                      int defaultValue) const override;
    bool WriteProfileString(std::string_view section, std::string_view entry,
                            std::string_view value) override;
    bool WriteProfileInt(std::string_view section, std::string_view entry, int value) override;

    QString FileName() const { return m_settings.fileName(); }

  private:
    bool Write(std::string_view section, std::string_view entry, const QVariant& value);

    mutable QSettings m_settings;
};

}  // namespace quarvex::platform

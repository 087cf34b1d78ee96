// SPDX-License-Identifier: MIT
#include "platform/qt/qt_settings_store.h"

#include <QStringList>

namespace quarvex::platform {

namespace {

QString Key(std::string_view section, std::string_view entry) {
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + u'/' +
           QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
}

// The value as text. A hand-written line "Formula=a, b" comes back from QSettings as a list
// of texts; it is joined again as QSettings split it. Other non-text values (a written
// "@Variant(...)") read as their text form, empty when they have none.
QString ValueText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u", ");
    return value.toString();
}

}  // namespace

QtSettingsStore::QtSettingsStore()
    : m_settings(QSettings::IniFormat, QSettings::UserScope,
                 QString::fromLatin1(kSettingsOrganization),
                 QString::fromLatin1(kSettingsApplication)) {}

QtSettingsStore::QtSettingsStore(const QString& filePath)
    : m_settings(filePath, QSettings::IniFormat) {}

std::string QtSettingsStore::GetProfileString(std::string_view section, std::string_view entry,
                                              std::string_view defaultValue) const {
    const QVariant value = m_settings.value(Key(section, entry));
    if (!value.isValid()) return std::string(defaultValue);
    return ValueText(value).toStdString();
}

int QtSettingsStore::GetProfileInt(std::string_view section, std::string_view entry,
                                   int defaultValue) const {
    const QVariant value = m_settings.value(Key(section, entry));
    if (!value.isValid()) return defaultValue;
    bool ok = false;
    const int number = ValueText(value).trimmed().toInt(&ok, 10);
    return ok ? number : defaultValue;
}

bool QtSettingsStore::WriteProfileString(std::string_view section, std::string_view entry,
                                         std::string_view value) {
    return Write(section, entry,
                 QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

bool QtSettingsStore::WriteProfileInt(std::string_view section, std::string_view entry, int value) {
    return Write(section, entry, QString::number(value));
}

bool QtSettingsStore::Write(std::string_view section, std::string_view entry,
                            const QVariant& value) {
    m_settings.setValue(Key(section, entry), value);
    // Written through at once, so that a crash later loses nothing; the status says whether
    // the file could be written.
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}

}  // namespace quarvex::platform

// SPDX-License-Identifier: MIT
#include "platform/qt/qt_settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/qt/qt_test_env.h"

namespace quarvex::platform {
namespace {

class QtSettingsStoreTest : public ::testing::Test {
  protected:
    QString Path() const { return m_dir.path() + QStringLiteral("/quarvex.ini"); }
    void WriteFile(const QByteArray& bytes) {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray ReadFile() const {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

TEST_F(QtSettingsStoreTest, TheUsersFileIsUnderTheConfigurationDirectory) {
    const QtSettingsStore store;
    EXPECT_EQ(store.FileName(),
              testing::ConfigHome() + QStringLiteral("/Tarnveld Software quarvex/quarvex.ini"));
}

TEST_F(QtSettingsStoreTest, WritesAndReadsBackThroughTheFile) {
    {
        QtSettingsStore store(Path());
        EXPECT_EQ(store.GetProfileString("ISO", "Formula", "C6H6"), "C6H6");  // missing
        EXPECT_EQ(store.GetProfileInt("Spectrum Globals", "CheckCS", 1), 1);
        EXPECT_TRUE(store.WriteProfileString("ISO", "Formula", "C2H6O"));
        EXPECT_TRUE(store.WriteProfileString("ISO", "IntenLimit", ""));
        EXPECT_TRUE(store.WriteProfileString("ISO", "Odd", "a, b; c=d \"e\" @f"));
        EXPECT_TRUE(store.WriteProfileInt("Spectrum Globals", "CheckCS", 0));
        EXPECT_TRUE(store.WriteProfileInt("Spectrum Globals", "MIList Font height", -13));
    }
    const QtSettingsStore store(Path());
    EXPECT_EQ(store.GetProfileString("ISO", "Formula", "C6H6"), "C2H6O");
    EXPECT_EQ(store.GetProfileString("ISO", "IntenLimit", "0.000001"), "");  // empty wins
    EXPECT_EQ(store.GetProfileString("ISO", "Odd", ""), "a, b; c=d \"e\" @f");
    EXPECT_EQ(store.GetProfileInt("Spectrum Globals", "CheckCS", 1), 0);
    EXPECT_EQ(store.GetProfileInt("Spectrum Globals", "MIList Font height", 0), -13);
    EXPECT_TRUE(ReadFile().contains("[ISO]\nFormula=C2H6O\n")) << ReadFile().constData();
}

TEST_F(QtSettingsStoreTest, ReadsAHandWrittenFile) {
    WriteFile(
        "[ISO]\nFormula=CH3CH2OH\nIntenLimit=0.01\nList=a,b\n"
        "[Spectrum%20Globals]\nCheckLS=1\nCheckPH= 0 \nCheckRC=yes\n");
    const QtSettingsStore store(Path());
    EXPECT_EQ(store.GetProfileString("ISO", "Formula", ""), "CH3CH2OH");
    EXPECT_EQ(store.GetProfileString("ISO", "IntenLimit", ""), "0.01");
    EXPECT_EQ(store.GetProfileString("ISO", "List", ""), "a, b");
    EXPECT_EQ(store.GetProfileInt("Spectrum Globals", "CheckLS", 0), 1);
    EXPECT_EQ(store.GetProfileInt("Spectrum Globals", "CheckPH", 1), 0);
    EXPECT_EQ(store.GetProfileInt("Spectrum Globals", "CheckRC", 7), 7);  // not a number
}

// Files that cannot be used give the defaults, and the program goes on.
TEST_F(QtSettingsStoreTest, CorruptOrUnreadableFilesGiveTheDefaults) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool directory;  // a directory where the file should be: cannot be read or written
    };
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>((i * 7919 + 13) & 0xff));
    const Case cases[] = {
        {"binary garbage", garbage, false},
        {"no section", QByteArray("Formula=Xx\n\x01\x02\xff\xfe"), false},
        {"broken section", QByteArray("[ISO\nFormula=Xx\n"), false},
        {"directory in the way", QByteArray(), true},
    };
    for (const Case& c : cases) {
        QFile::remove(Path());
        QDir(Path()).removeRecursively();
        if (c.directory) {
            ASSERT_TRUE(QDir().mkpath(Path()));
        } else {
            WriteFile(c.bytes);
        }
        QtSettingsStore store(Path());
        const std::string formula = store.GetProfileString("ISO", "Formula", "C6H6");
        EXPECT_TRUE(formula == "C6H6" || formula == "Xx") << c.name << ": " << formula;
        EXPECT_EQ(store.GetProfileString("ISO", "IntenLimit", "0.000001"), "0.000001") << c.name;
        EXPECT_EQ(store.GetProfileInt("Spectrum Globals", "CheckCS", 1), 1) << c.name;
        store.WriteProfileString("ISO", "IntenLimit", "0.5");  // must not crash, result free
    }
}

TEST_F(QtSettingsStoreTest, AFileThatCannotBeWrittenReportsFalse) {
    WriteFile("not a directory");
    QtSettingsStore store(Path() + QStringLiteral("/sub/quarvex.ini"));
    EXPECT_FALSE(store.WriteProfileString("ISO", "Formula", "C6H6"));
    EXPECT_FALSE(store.WriteProfileInt("Spectrum Globals", "CheckCS", 1));
    EXPECT_EQ(ReadFile(), QByteArray("not a directory"));
}

}  // namespace
}  // namespace quarvex::platform

// SPDX-License-Identifier: MIT
// The report writer: the file appears whole or not at all.
#include "spectrum/report_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace quarvex {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class ReportFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("quarvex-report-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path m_dir;
};

TEST_F(ReportFileTest, WritesTheExactBytesAndReplacesAnOldFile) {
    const fs::path path = m_dir / "iso distribution of C6H6.txt";
    const std::string text = "Isotope Pattern for \t C6H6\nMass Percent      \t C 92.26%\n\n";
    ASSERT_TRUE(SaveReportFile(path.string(), text));
    EXPECT_EQ(Read(path), text);

    Write(path, std::string(10000, 'x'));  // a longer old report is replaced, not overwritten
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(SaveReportFile(path.string(), "new\n"));
    EXPECT_EQ(Read(path), "new\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the old file's permissions are kept";
    EXPECT_EQ(Entries(), std::set<std::string>{"iso distribution of C6H6.txt"});
}

TEST_F(ReportFileTest, APathThatCannotBeCreatedFailsAndLeavesNothing) {
    Write(m_dir / "plain", "keep");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing directory", (m_dir / "missing" / "report.txt").string()},
        {"a file used as a directory", (m_dir / "plain" / "report.txt").string()},
        {"the directory itself", m_dir.string()},
        {"the directory with a slash", m_dir.string() + "/"},
        {"empty path", ""},
        {"read-only file system", "/proc/quarvex-report.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(SaveReportFile(c.path, "text\n")) << c.name;
        EXPECT_EQ(Entries(), std::set<std::string>{"plain"}) << c.name;
    }
    EXPECT_EQ(Read(m_dir / "plain"), "keep");
}

TEST_F(ReportFileTest, AWriteThatFailsPartWayLeavesNoTruncatedFile) {
    // A file size limit makes the disk "full" after 4 KiB; the signal it raises is ignored
    // so that write() reports the failure instead.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    const fs::path fresh = m_dir / "new.txt";
    const fs::path existing = m_dir / "old.txt";
    Write(existing, "old report\n");
    const std::string big(100000, '*');
    const bool freshSaved = SaveReportFile(fresh.string(), big);
    const bool existingSaved = SaveReportFile(existing.string(), big);

    ReportFile file;  // streamed in pieces, as quarvex-cli -o writes
    const bool opened = file.Open(fresh.string());
    bool written = true;
    for (int i = 0; i < 100; ++i) written = file.Write(std::string(1000, '-')) && written;
    const bool committed = file.Commit();

    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(freshSaved);
    EXPECT_FALSE(existingSaved);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(written);
    EXPECT_FALSE(committed);
    EXPECT_EQ(Entries(), std::set<std::string>{"old.txt"}) << "no new file, no temporary file";
    EXPECT_EQ(Read(existing), "old report\n");
}

TEST_F(ReportFileTest, AbandonedOrUncommittedFileLeavesNothing) {
    {
        ReportFile file;
        ASSERT_TRUE(file.Open((m_dir / "a.txt").string()));
        ASSERT_TRUE(file.Write("half"));
    }  // destroyed without Commit
    ReportFile file;
    ASSERT_TRUE(file.Open((m_dir / "b.txt").string()));
    ASSERT_TRUE(file.Write("half"));
    file.Abandon();
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ReportFileTest, ASymbolicLinkIsFollowed) {
    Write(m_dir / "target.txt", "old");
    fs::create_symlink(m_dir / "target.txt", m_dir / "link.txt");
    ASSERT_TRUE(SaveReportFile((m_dir / "link.txt").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.txt"));
    EXPECT_EQ(Read(m_dir / "target.txt"), "new");
    EXPECT_EQ(Entries(), (std::set<std::string>{"link.txt", "target.txt"}));
}

}  // namespace
}  // namespace quarvex

// SPDX-License-Identifier: MIT
// quarvex-cli -o, run as an ordinary user, against existing files: a file the user may not
// write is refused and untouched; the temporary-file-and-rename write is used only where the
// file stays the same file to everyone (the user's own, one link, a writable directory);
// other files are written in place, keeping their inode, owner and links. When the tests
// run as root, each run drops to the user "nobody" in a forked child.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/golden_cases.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCannotExecute = 99;  // the child's status when the user cannot run the tool

struct CliRun {
    int status = -1;
    std::string err;
};

class ReportIdentity : public ::testing::Test {
  protected:
    void SetUp() override {
        m_bRoot = geteuid() == 0;
        if (m_bRoot) {
            const passwd* nobody = getpwnam("nobody");
            if (nobody == nullptr) GTEST_SKIP() << "running as root and there is no user nobody";
            m_uid = nobody->pw_uid;
            m_gid = nobody->pw_gid;
        } else {
            m_uid = geteuid();
            m_gid = getegid();
        }
        std::string pattern = (fs::temp_directory_path() / "quarvex-identity-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        // The user must reach everything below; "user" is theirs, "locked" is not writable.
        ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);
        m_userDir = m_dir / "user";
        m_lockedDir = m_dir / "locked";
        fs::create_directory(m_userDir);
        fs::create_directory(m_lockedDir);
        ASSERT_EQ(chmod(m_userDir.c_str(), 0755), 0);
        ASSERT_EQ(chown(m_userDir.c_str(), m_uid, m_gid), 0);
        m_strReport = quarvex::testing::ReadWholeFile(QUARVEX_GOLDEN_DIR "/case00.table.txt");
    }

    void TearDown() override {
        if (m_dir.empty()) return;
        chmod(m_lockedDir.c_str(), 0755);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Locks the directory after its files are made: neither root's nor the user's to write.
    void LockDirectory() { ASSERT_EQ(chmod(m_lockedDir.c_str(), 0555), 0); }

    // A file with `text`, owned by the user (or by root when `foreign`), with `mode`.
    void MakeFile(const fs::path& path, const std::string& text, mode_t mode,
                  bool foreign = false) {
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        if (!foreign) {
            ASSERT_EQ(chown(path.c_str(), m_uid, m_gid), 0);
        }
    }

    // quarvex-cli --format table -o PATH FORMULAS... as the user; `fileLimit` in bytes (0: none).
    CliRun RunAsUser(const fs::path& output, const std::vector<std::string>& formulas,
                     rlim_t fileLimit = 0) {
        std::vector<std::string> args = {QUARVEX_CLI, "--format", "table", "-o", output.string()};
        args.insert(args.end(), formulas.begin(), formulas.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);

        int errPipe[2];
        if (pipe(errPipe) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            close(errPipe[0]);
            if (m_bRoot &&
                (setgroups(0, nullptr) != 0 || setgid(m_gid) != 0 || setuid(m_uid) != 0)) {
                _exit(kCannotExecute);
            }
            if (access(QUARVEX_CLI, X_OK) != 0) _exit(kCannotExecute);
            if (fileLimit != 0) {
                const rlimit limit{fileLimit, fileLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            dup2(errPipe[1], STDERR_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execv(QUARVEX_CLI, argv.data());
            _exit(kCannotExecute);
        }
        close(errPipe[1]);
        CliRun run;
        char buffer[512];
        for (ssize_t n; (n = read(errPipe[0], buffer, sizeof buffer)) > 0;)
            run.err.append(buffer, static_cast<size_t>(n));
        close(errPipe[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return run;
    }

    static struct stat Stat(const fs::path& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st;
    }

    static std::string Read(const fs::path& path) {
        return quarvex::testing::ReadWholeFile(path.string());
    }

    // Only the named entries are in `dir`: no temporary file is left.
    static std::vector<std::string> Entries(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool m_bRoot = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    fs::path m_dir;
    fs::path m_userDir;
    fs::path m_lockedDir;
    std::string m_strReport;
};

#define RUN_AS_USER(run, ...)                                                             \
    const CliRun run = RunAsUser(__VA_ARGS__);                                            \
    if (run.status == kCannotExecute) GTEST_SKIP() << "the user cannot run " QUARVEX_CLI; \
    (void)0

TEST_F(ReportIdentity, AFileTheUserMayNotWriteIsRefusedAndUntouched) {
    const fs::path path = m_userDir / "report.txt";
    MakeFile(path, "old report\n", 0444);
    const struct stat before = Stat(path);
    RUN_AS_USER(run, path, {"C6H6"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, path.string() + ": Invalid drive or directory (Permission denied)\n");
    EXPECT_EQ(Read(path), "old report\n");
    EXPECT_EQ(Stat(path).st_ino, before.st_ino);
    EXPECT_EQ(Stat(path).st_mode & 07777, 0444u);
    EXPECT_EQ(Entries(m_userDir), std::vector<std::string>{"report.txt"});
}

TEST_F(ReportIdentity, TheUsersOwnFileIsReplacedWholeWithItsPermissions) {
    const fs::path path = m_userDir / "report.txt";
    MakeFile(path, "old report\n", 0640);
    RUN_AS_USER(run, path, {"C6H6"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Read(path), m_strReport);
    EXPECT_EQ(Stat(path).st_mode & 07777, 0640u);
    EXPECT_EQ(Stat(path).st_uid, m_uid);
    EXPECT_EQ(Entries(m_userDir), std::vector<std::string>{"report.txt"});
}

TEST_F(ReportIdentity, NewFiles) {
    const fs::path path = m_userDir / "new.txt";
    RUN_AS_USER(run, path, {"C6H6"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Read(path), m_strReport);
    EXPECT_EQ(Stat(path).st_uid, m_uid);

    LockDirectory();
    const fs::path locked = m_lockedDir / "new.txt";
    RUN_AS_USER(refused, locked, {"C6H6"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, locked.string() + ": Invalid drive or directory (Permission denied)\n");
    EXPECT_TRUE(Entries(m_lockedDir).empty());
}

// Files that a new file in their place would not be: written where they are.
TEST_F(ReportIdentity, OtherFilesAreWrittenInPlace) {
    const fs::path inLocked = m_lockedDir / "report.txt";
    MakeFile(inLocked, "old report\n", 0644);
    const fs::path linked = m_userDir / "linked.txt";
    const fs::path otherName = m_userDir / "other-name.txt";
    MakeFile(linked, std::string(100000, 'x'), 0644);  // longer than the report: cut
    fs::create_hard_link(linked, otherName);
    LockDirectory();

    for (const fs::path& path : {inLocked, linked}) {
        SCOPED_TRACE(path.string());
        const struct stat before = Stat(path);
        RUN_AS_USER(run, path, {"C6H6"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Read(path), m_strReport);
        EXPECT_EQ(Stat(path).st_ino, before.st_ino);
        EXPECT_EQ(Stat(path).st_nlink, before.st_nlink);
    }
    EXPECT_EQ(Read(otherName), m_strReport);
    EXPECT_EQ(Entries(m_lockedDir), std::vector<std::string>{"report.txt"});
    EXPECT_EQ(Entries(m_userDir), (std::vector<std::string>{"linked.txt", "other-name.txt"}));
}

TEST_F(ReportIdentity, AnotherUsersFileKeepsItsOwner) {
    if (!m_bRoot) GTEST_SKIP() << "needs a file of another user: run the tests as root";
    const fs::path path = m_userDir / "shared.txt";
    MakeFile(path, "old report\n", 0666, /*foreign=*/true);
    const struct stat before = Stat(path);
    RUN_AS_USER(run, path, {"C6H6"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Read(path), m_strReport);
    EXPECT_EQ(Stat(path).st_ino, before.st_ino);
    EXPECT_EQ(Stat(path).st_uid, 0u);
}

TEST_F(ReportIdentity, AFailurePartWayInPlaceIsReported) {
    const fs::path path = m_userDir / "linked.txt";
    MakeFile(path, "old report\n", 0644);
    fs::create_hard_link(path, m_userDir / "other-name.txt");
    RUN_AS_USER(run, path, std::vector<std::string>(200, "C20H30"), 4096);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, path.string() + ": Invalid drive or directory (File too large)\n");
    EXPECT_EQ(Stat(path).st_nlink, 2u);
}

}  // namespace

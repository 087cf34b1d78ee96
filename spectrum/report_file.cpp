// SPDX-License-Identifier: MIT
#include "spectrum/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

namespace quarvex {

namespace {

// "dir/name.txt" -> {"dir/", "name.txt"}; "name.txt" -> {"", "name.txt"}.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N names, or -1.
// Such a stream may be a regular file (a shell redirection): it is written through its own
// descriptor, at its own offset, rather than replaced or reopened.
int AliasedDescriptor(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    std::string_view number;
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.starts_with(prefix)) number = std::string_view(path).substr(prefix.size());
    }
    if (number.empty() || number.size() > 6) return -1;
    int fd = 0;
    for (const char c : number) {
        if (c < '0' || c > '9') return -1;
        fd = fd * 10 + (c - '0');
    }
    return fd;
}

// The temporary file being written, for RemoveTemporaryReportFile in a signal handler: the
// name is complete in the buffer before the flag says so.
char g_szTemporary[PATH_MAX + 64];
volatile std::sig_atomic_t g_bTemporary = 0;

void RegisterTemporary(const std::string& path) {
    g_bTemporary = 0;
    if (path.size() >= sizeof g_szTemporary) return;
    std::memcpy(g_szTemporary, path.c_str(), path.size() + 1);
    g_bTemporary = 1;
}

// Six characters for a temporary name, different on every call.
std::string RandomSuffix() {
    static std::mt19937_64 generator{std::random_device{}() ^
                                     (static_cast<std::uint64_t>(getpid()) << 32)};
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, ' ');
    for (char& c : suffix) c = kChars[generator() % (sizeof kChars - 1)];
    return suffix;
}

}  // namespace

void RemoveTemporaryReportFile() noexcept {
    if (g_bTemporary) {
        g_bTemporary = 0;
        unlink(g_szTemporary);
    }
}

bool ReportFile::Fail(int error) {
    if (m_nError == 0) m_nError = error;
    return false;
}

bool ReportFile::Open(const std::string& path) {
    Abandon();
    m_bFailed = false;
    m_nError = 0;
    m_bDirect = false;
    m_bTruncateAtEnd = false;
    m_nWritten = 0;
    m_strTarget = path;
    if (path.empty()) return Fail(ENOENT);

    if (const int stream = AliasedDescriptor(path); stream >= 0) {
        m_fd = fcntl(stream, F_DUPFD_CLOEXEC, 0);
        m_bDirect = m_fd >= 0;
        return m_bDirect || Fail(errno);
    }
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) return Fail(EISDIR);
        if (!S_ISREG(existing.st_mode)) return OpenInPlace(path, false);
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr) m_strTarget = resolved;
        // A file the user may not write stays as it is, as opening it would fail.
        if (faccessat(AT_FDCWD, m_strTarget.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
    }

    const auto [directory, name] = SplitPath(m_strTarget);
    if (name.empty()) return Fail(EISDIR);
    if (exists) {
        // Replacing the file by a new one keeps what makes it that file only when it is the
        // user's own, has a single name and lives in a directory the user may write. A file
        // of another owner, one with several hard links, or one in a directory the user may
        // not write is written in place, where it is.
        const std::string dir = directory.empty() ? std::string(".") : directory;
        const bool replaceable = existing.st_uid == geteuid() && existing.st_nlink == 1 &&
                                 faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
        if (!replaceable) return OpenInPlace(m_strTarget, true);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = directory + "." + name + "." + RandomSuffix() + ".tmp";
        // 0666 less the umask, as for any new file; an existing target's bits are copied.
        m_fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (m_fd >= 0) {
            m_strTemporary = std::move(temporary);
            RegisterTemporary(m_strTemporary);
            if (!exists) return true;
            // The old file's permission bits and group; a group the user cannot give the
            // new file means writing in place instead.
            if (fchmod(m_fd, existing.st_mode & 07777) == 0 &&
                (existing.st_gid == getegid() ||
                 fchown(m_fd, static_cast<uid_t>(-1), existing.st_gid) == 0)) {
                return true;
            }
            Abandon();
            return OpenInPlace(m_strTarget, true);
        }
        if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);
}

bool ReportFile::OpenInPlace(const std::string& path, bool regularFile) {
    m_fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0) return Fail(errno);
    m_bDirect = true;
    m_bTruncateAtEnd = regularFile;
    m_nWritten = 0;
    return true;
}

bool ReportFile::Write(std::string_view data) {
    if (m_fd < 0 || m_bFailed) return false;
    while (!data.empty()) {
        const ssize_t n = write(m_fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            m_bFailed = true;
            return Fail(errno);
        }
        data.remove_prefix(static_cast<size_t>(n));
        m_nWritten += n;
    }
    return true;
}

bool ReportFile::Commit() {
    if (m_fd < 0) return false;
    if (m_bFailed) {
        Abandon();
        return false;
    }
    if (m_bDirect) {
        // A file written in place loses whatever of its old text lies beyond the new one.
        bool ok = true;
        if (m_bTruncateAtEnd) {
            ok = ftruncate(m_fd, static_cast<off_t>(m_nWritten)) == 0 || Fail(errno);
            ok = (ok && fsync(m_fd) == 0) || Fail(errno);
        }
        ok = (close(m_fd) == 0 || Fail(errno)) && ok;
        m_fd = -1;
        return ok;
    }
    // On disk before it takes the target's name, so that a crash cannot leave an empty file.
    bool ok = fsync(m_fd) == 0 || Fail(errno);
    ok = (close(m_fd) == 0 || Fail(errno)) && ok;
    m_fd = -1;
    if (ok) ok = rename(m_strTemporary.c_str(), m_strTarget.c_str()) == 0 || Fail(errno);
    if (!ok) unlink(m_strTemporary.c_str());
    g_bTemporary = 0;
    m_strTemporary.clear();
    return ok;
}

void ReportFile::Abandon() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_strTemporary.empty()) {
        g_bTemporary = 0;
        unlink(m_strTemporary.c_str());
        m_strTemporary.clear();
    }
}

bool SaveReportFile(const std::string& path, std::string_view text, int* error) {
    ReportFile file;
    if (file.Open(path) && file.Write(text) && file.Commit()) return true;
    if (error != nullptr) *error = file.Error();
    return false;
}

}  // namespace quarvex

// SPDX-License-Identifier: MIT
// Writing a report file so that a failure loses nothing and the file stays the file it was:
// the text goes into a temporary file beside the target, which replaces the target only once
// everything is on disk. On any failure the temporary file is removed and an existing target
// keeps its old content. Replacing is done only where it keeps the file's identity: for a new
// file, or a regular file of the user's with a single link in a directory the user may write.
// Any other existing file (another owner's, hard-linked, in a read-only directory) is written
// in place, and a failure part-way through is reported; one the user may not write is
// refused and left untouched.
#pragma once

#include <string>
#include <string_view>

namespace quarvex {

class ReportFile {
  public:
    ReportFile() = default;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    ~ReportFile() { Abandon(); }

    // Creates the temporary file for `path`, or opens the target for writing in place. False
    // when the directory cannot take it, `path` names a directory, or the user may not
    // write an existing file. A symbolic link to a regular file is followed: the file it
    // points to is replaced, with its permission bits and group kept. A target that exists
    // and is not a regular file (/dev/null, a pipe) is written directly, without the
    // temporary file; /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N through their
    // open descriptor.
    bool Open(const std::string& path);
    // Appends `data`; false once any write has failed (a full disk, a file size limit).
    bool Write(std::string_view data);
    // Puts the file in place of the target. False, with nothing left behind, when any write,
    // the flush or the rename failed.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Abandon();
    // The system's error number of the first failure (EISDIR for a directory), 0 if none.
    int Error() const { return m_nError; }

  private:
    bool Fail(int error);
    bool OpenInPlace(const std::string& path, bool regularFile);

    int m_fd = -1;
    int m_nError = 0;
    bool m_bDirect = false;         // writing straight into the target: a device, a pipe, a file
    bool m_bTruncateAtEnd = false;  // a regular file written in place: cut to what was written
    long long m_nWritten = 0;       // bytes written in place
    bool m_bFailed = false;
    std::string m_strTemporary;
    std::string m_strTarget;
};

// Open, Write and Commit in one: the report writer of SaveAs and of quarvex-cli -o. On
// failure `error` (when given) receives the system's error number.
bool SaveReportFile(const std::string& path, std::string_view text, int* error = nullptr);

// Removes the temporary file of the report being written, if any. Safe in a signal handler,
// so that an interrupted program leaves nothing behind; one report is written at a time.
void RemoveTemporaryReportFile() noexcept;

}  // namespace quarvex

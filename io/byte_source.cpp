// SPDX-License-Identifier: MIT
#include "io/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarvex::io {

std::unique_ptr<FileSource> FileSource::Open(const std::string& path, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = path + ": not a regular file";
        return nullptr;
    }
    return std::unique_ptr<FileSource>(
        new FileSource(fd, static_cast<std::uint64_t>(info.st_size)));
}

FileSource::~FileSource() { close(m_nFd); }

std::size_t FileSource::ReadAt(std::uint64_t offset, char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            pread(m_nFd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t MemorySource::ReadAt(std::uint64_t offset, char* buffer, std::size_t count) {
    if (offset >= m_bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(count, m_bytes.size() - offset);
    std::memcpy(buffer, m_bytes.data() + offset, n);
    return n;
}

}  // namespace quarvex::io

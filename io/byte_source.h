// SPDX-License-Identifier: MIT
// Random access to the bytes of a file or a buffer, for readers that seek (mzML's offset
// index lets one spectrum be read from anywhere in a file of gigabytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quarvex::io {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Up to `count` bytes at `offset` into `buffer`; the number read, 0 at the end or on error.
    virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) = 0;
};

// A regular file, read with pread; closed with the source.
class FileSource final : public ByteSource {
  public:
    // Null, with "PATH: what is wrong" in `error`, when the file cannot be opened or is not a
    // regular file.
    static std::unique_ptr<FileSource> Open(const std::string& path, std::string& error);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    std::uint64_t Size() const override { return m_nSize; }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override;

  private:
    FileSource(int fd, std::uint64_t size) : m_nFd(fd), m_nSize(size) {}
    int m_nFd;
    std::uint64_t m_nSize;
};

// Bytes in memory, which must outlive the source.
class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override;

  private:
    std::string_view m_bytes;
};

}  // namespace quarvex::io

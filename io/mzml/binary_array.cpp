// SPDX-License-Identifier: MIT
#include "io/mzml/binary_array.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace quarvex::io::mzml {

namespace {

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

bool DecodeBase64(const std::string& text, std::string& bytes) {
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t accumulator = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = Base64Value(c);
        if (value < 0 || padding > 0) return false;
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
        }
    }
    return padding <= 2 && (text.size() % 4 == 0 || padding == 0);
}

bool Inflate(const std::string& in, std::size_t expected, std::string& out) {
    out.assign(expected, '\0');
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    char extra = 0;
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(expected);
    int status = inflate(&stream, Z_FINISH);
    bool ok = status == Z_STREAM_END && stream.total_out == expected;
    if (status == Z_BUF_ERROR && stream.avail_out == 0) {
        // Full: anything more is too much.
        stream.next_out = reinterpret_cast<Bytef*>(&extra);
        stream.avail_out = 1;
        status = inflate(&stream, Z_FINISH);
        ok = status == Z_STREAM_END && stream.total_out == expected;
    }
    inflateEnd(&stream);
    return ok;
}

bool DecodeArray(const std::string& base64, const ArrayEncoding& encoding, long long count,
                 std::string_view what, ArrayBuffers& buffers, std::vector<double>& values,
                 std::string& error) {
    if (encoding.compression == Compression::Numpress) {
        error = std::string(what) + ": MS-Numpress compression (" + encoding.numpressName +
                ") is not supported; convert the file without Numpress (msconvert: leave out "
                "--numpressLinear, --numpressPic and --numpressSlof)";
        return false;
    }
    if (encoding.bits == 0) {
        error = std::string(what) + ": no 32-bit or 64-bit float precision stated";
        return false;
    }
    if (!DecodeBase64(base64, buffers.bytes)) {
        error = std::string(what) + ": the binary text is not base64";
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(encoding.bits / 8);
    const std::size_t expected = static_cast<std::size_t>(count) * size;
    const std::string* raw = &buffers.bytes;
    if (encoding.compression == Compression::Zlib) {
        // deflate packs at most about 1032:1: a shorter stream cannot hold the values,
        // and is refused before memory for them is taken.
        if (expected / 1032 > buffers.bytes.size() + 64) {
            error = std::string(what) + ": the zlib data is too short to hold " +
                    std::to_string(count) + " values";
            return false;
        }
        if (!Inflate(buffers.bytes, expected, buffers.inflated)) {
            error = std::string(what) + ": the zlib data is broken or does not hold " +
                    std::to_string(count) + " values";
            return false;
        }
        raw = &buffers.inflated;
    }
    if (raw->size() != expected) {
        error = std::string(what) + " holds " + std::to_string(raw->size() / size) + " values (" +
                std::to_string(raw->size()) + " bytes), the spectrum says " + std::to_string(count);
        return false;
    }
    values.resize(static_cast<std::size_t>(count));
    // mzML arrays are little-endian, as this machine is.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (size == 8) {
            std::memcpy(&values[i], raw->data() + i * 8, 8);
        } else {
            float f = 0;
            std::memcpy(&f, raw->data() + i * 4, 4);
            values[i] = f;
        }
    }
    return true;
}

}  // namespace quarvex::io::mzml

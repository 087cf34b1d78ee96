// SPDX-License-Identifier: MIT
#include "io/mzml/binary_array.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace quarvex::io::mzml {

namespace {

// The value of each base64 character, 0xFF for a byte outside the alphabet ('=' too).
constexpr std::array<std::uint8_t, 256> kBase64Values = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(0xFF);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint8_t i = 0; i < 64; ++i) values[static_cast<unsigned char>(alphabet[i])] = i;
    return values;
}();

}  // namespace

// Four characters to three bytes at a time: the arrays of a 100 MB file are ~100 MB of base64.
bool DecodeBase64(const std::string& text, std::string& bytes) {
    std::size_t end = text.size();
    std::size_t padding = 0;
    while (end > 0 && text[end - 1] == '=') {
        --end;
        ++padding;
    }
    if (padding > 2 || (padding > 0 && text.size() % 4 != 0)) return false;
    bytes.resize(end / 4 * 3 + 3);
    char* out = bytes.data();
    const auto value = [&](std::size_t i) {
        return kBase64Values[static_cast<unsigned char>(text[i])];
    };
    std::size_t i = 0;
    for (; i + 4 <= end; i += 4) {
        const std::uint32_t a = value(i), b = value(i + 1), c = value(i + 2), d = value(i + 3);
        if (((a | b | c | d) & 0x80) != 0) return false;  // a '=' inside, or not base64
        const std::uint32_t group = (a << 18) | (b << 12) | (c << 6) | d;
        *out++ = static_cast<char>(group >> 16);
        *out++ = static_cast<char>((group >> 8) & 0xFF);
        *out++ = static_cast<char>(group & 0xFF);
    }
    // The last two or three characters before the padding: one or two bytes.
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (; i < end; ++i) {
        const std::uint32_t v = value(i);
        if (v > 63) return false;
        accumulator = (accumulator << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *out++ = static_cast<char>((accumulator >> bits) & 0xFF);
        }
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return true;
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

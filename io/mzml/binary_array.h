// SPDX-License-Identifier: MIT
// mzML's binary data arrays: base64 text of little-endian 32- or 64-bit floats, uncompressed
// or zlib-compressed, decoded into doubles. MS-Numpress is recognised and refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex::io::mzml {

enum class Compression { None, Zlib, Numpress };

// How an array is encoded, as its cvParams say.
struct ArrayEncoding {
    int bits = 0;  // 32 or 64; 0 not stated
    Compression compression = Compression::None;
    std::string numpressName;  // the Numpress term's accession, for the message
};

// Buffers of the decoding, kept from one array to the next.
struct ArrayBuffers {
    std::string bytes;     // the base64 text decoded
    std::string inflated;  // those bytes inflated (zlib)
};

// base64 (blanks and line ends already removed) into bytes; false for a character outside the
// alphabet, text after the padding, more than two '=' or a padded text not a multiple of 4.
// "AACAPw==" is the four bytes 00 00 80 3F (1.0f).
bool DecodeBase64(const std::string& text, std::string& bytes);

// zlib stream into exactly `expected` bytes; false when it is broken or holds more or less.
bool Inflate(const std::string& in, std::size_t expected, std::string& out);

// The `count` values of the array whose text is `base64`, encoded as `encoding` says, into
// `values` (replaced; untouched on failure). False with "WHAT: what is wrong" in `error`
// (`what` names the array: "m/z array"): Numpress, no precision stated, not base64, zlib data
// too short, broken or of another length, or another number of values than `count`.
bool DecodeArray(const std::string& base64, const ArrayEncoding& encoding, long long count,
                 std::string_view what, ArrayBuffers& buffers, std::vector<double>& values,
                 std::string& error);

}  // namespace quarvex::io::mzml

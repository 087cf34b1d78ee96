// SPDX-License-Identifier: MIT
// Writes small and large mzML files for the readers' tests, fuzz seeds and benchmark: base64
// arrays of 32- or 64-bit floats, optionally zlib-compressed, optionally indexed.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace quarvex::test {

struct MzmlSpectrumData {
    std::string id;  // "scan=1"
    int msLevel = 1;
    int polarity = 1;  // +1, -1, 0 (not stated)
    bool bProfile = false;
    double rtMinutes = 0;
    std::vector<double> mz, intensity;
};

struct MzmlWriteOptions {
    bool bIndexed = true;
    bool bZlib = false;
    int mzBits = 64;
    int intensityBits = 32;
    bool bRtInSeconds = false;
};

// Parts of a run beyond its spectra: what a file says about its instrument, and offset
// indexes that do not match the file (a converted file cut short).
struct MzmlRunParts {
    std::string head;           // XML before <run>: an instrumentConfigurationList
    std::string runAttributes;  // more attributes of <run>: defaultInstrumentConfigurationRef="IC1"
    std::vector<std::string> configRefs;  // per spectrum, its scan's instrumentConfigurationRef
    std::size_t indexEntries = std::size_t(-1);  // index entries written: fewer leave spectra out
    long long listedCount = -1;  // the spectrumList's count attribute; -1: the true count
};

inline std::string Base64(const std::string& bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                                (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) |
                                std::uint8_t(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                                (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

inline std::string PackValues(const std::vector<double>& values, int bits, bool zlib) {
    std::string raw;
    for (const double v : values) {
        if (bits == 64) {
            raw.append(reinterpret_cast<const char*>(&v), 8);
        } else {
            const float f = static_cast<float>(v);
            raw.append(reinterpret_cast<const char*>(&f), 4);
        }
    }
    if (!zlib) return Base64(raw);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    packed.resize(size);
    return Base64(packed);
}

inline std::string BinaryArray(const std::vector<double>& values, int bits, bool zlib,
                               const char* kindAccession, const char* kindName) {
    const std::string text = PackValues(values, bits, zlib);
    std::string out = "<binaryDataArray encodedLength=\"" + std::to_string(text.size()) + "\">\n";
    out += bits == 64 ? "<cvParam cvRef=\"MS\" accession=\"MS:1000523\" name=\"64-bit float\"/>\n"
                      : "<cvParam cvRef=\"MS\" accession=\"MS:1000521\" name=\"32-bit float\"/>\n";
    out += zlib ? "<cvParam cvRef=\"MS\" accession=\"MS:1000574\" name=\"zlib compression\"/>\n"
                : "<cvParam cvRef=\"MS\" accession=\"MS:1000576\" name=\"no compression\"/>\n";
    out += std::string("<cvParam cvRef=\"MS\" accession=\"") + kindAccession + "\" name=\"" +
           kindName + "\"/>\n";
    out += "<binary>" + text + "</binary>\n</binaryDataArray>\n";
    return out;
}

inline std::string SpectrumElement(const MzmlSpectrumData& s, std::size_t index,
                                   const MzmlWriteOptions& options,
                                   const std::string& configRef = "") {
    std::string out = "<spectrum index=\"" + std::to_string(index) + "\" id=\"" + s.id +
                      "\" defaultArrayLength=\"" + std::to_string(s.mz.size()) + "\">\n";
    out += "<cvParam cvRef=\"MS\" accession=\"MS:1000511\" name=\"ms level\" value=\"" +
           std::to_string(s.msLevel) + "\"/>\n";
    if (s.polarity > 0)
        out += "<cvParam cvRef=\"MS\" accession=\"MS:1000130\" name=\"positive scan\"/>\n";
    if (s.polarity < 0)
        out += "<cvParam cvRef=\"MS\" accession=\"MS:1000129\" name=\"negative scan\"/>\n";
    out += s.bProfile
               ? "<cvParam cvRef=\"MS\" accession=\"MS:1000128\" name=\"profile spectrum\"/>\n"
               : "<cvParam cvRef=\"MS\" accession=\"MS:1000127\" name=\"centroid spectrum\"/>\n";
    char rt[64];
    std::snprintf(rt, sizeof rt, "%.6f", options.bRtInSeconds ? s.rtMinutes * 60 : s.rtMinutes);
    out += "<scanList count=\"1\"><scan" +
           (configRef.empty() ? "" : " instrumentConfigurationRef=\"" + configRef + "\"") +
           "><cvParam cvRef=\"MS\" accession=\"MS:1000016\" "
           "name=\"scan start time\" value=\"" +
           std::string(rt) + "\" unitCvRef=\"UO\" " +
           (options.bRtInSeconds ? "unitAccession=\"UO:0000010\" unitName=\"second\""
                                 : "unitAccession=\"UO:0000031\" unitName=\"minute\"") +
           "/></scan></scanList>\n";
    out += "<binaryDataArrayList count=\"2\">\n";
    out += BinaryArray(s.mz, options.mzBits, options.bZlib, "MS:1000514", "m/z array");
    out += BinaryArray(s.intensity, options.intensityBits, options.bZlib, "MS:1000515",
                       "intensity array");
    out += "</binaryDataArrayList>\n</spectrum>\n";
    return out;
}

// Calls sink(text) piece by piece (so that a 100 MB file need not be held whole).
template <class Sink>
void WriteMzml(const std::vector<MzmlSpectrumData>& spectra, const MzmlWriteOptions& options,
               Sink&& sink, const MzmlRunParts& parts = {}) {
    std::uint64_t written = 0;
    const auto put = [&](const std::string& text) {
        sink(text);
        written += text.size();
    };
    put("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    if (options.bIndexed) {
        put("<indexedmzML xmlns=\"http://psi.hupo.org/ms/mzml\">\n");
    }
    const long long count =
        parts.listedCount >= 0 ? parts.listedCount : static_cast<long long>(spectra.size());
    put("<mzML xmlns=\"http://psi.hupo.org/ms/mzml\" version=\"1.1.0\">\n"
        "<cvList count=\"1\"><cv id=\"MS\" fullName=\"PSI-MS\"/></cvList>\n" +
        parts.head + "<run id=\"test\"" + (parts.runAttributes.empty() ? "" : " ") +
        parts.runAttributes + ">\n<spectrumList count=\"" + std::to_string(count) + "\">\n");
    std::vector<std::uint64_t> offsets;
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        offsets.push_back(written);
        put(SpectrumElement(spectra[i], i, options,
                            i < parts.configRefs.size() ? parts.configRefs[i] : std::string()));
    }
    put("</spectrumList>\n</run>\n</mzML>\n");
    if (!options.bIndexed) return;
    const std::uint64_t listOffset = written;
    std::string index = "<indexList count=\"1\">\n<index name=\"spectrum\">\n";
    for (std::size_t i = 0; i < spectra.size() && i < parts.indexEntries; ++i) {
        index +=
            "<offset idRef=\"" + spectra[i].id + "\">" + std::to_string(offsets[i]) + "</offset>\n";
    }
    index += "</index>\n</indexList>\n<indexListOffset>" + std::to_string(listOffset) +
             "</indexListOffset>\n</indexedmzML>\n";
    put(index);
}

inline std::string MzmlText(const std::vector<MzmlSpectrumData>& spectra,
                            const MzmlWriteOptions& options = {}, const MzmlRunParts& parts = {}) {
    std::string text;
    WriteMzml(
        spectra, options, [&](const std::string& piece) { text += piece; }, parts);
    return text;
}

}  // namespace quarvex::test

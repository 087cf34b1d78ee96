// SPDX-License-Identifier: MIT
#include "io/mzml.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "engine/numbers.h"
#include "io/centroid.h"

namespace quarvex::io {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;  // bytes fed to expat at a time
constexpr long long kMaxArrayLength = 50'000'000;     // values of one binary array
constexpr std::size_t kMaxIndexBytes = std::size_t{256} << 20;
constexpr std::size_t kMaxGroups = 1000;  // referenceable param groups

// ---- Sources --------------------------------------------------------------------------

class FileSource final : public ByteSource {
  public:
    explicit FileSource(int fd, std::uint64_t size) : m_nFd(fd), m_nSize(size) {}
    ~FileSource() override { close(m_nFd); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    std::uint64_t Size() const override { return m_nSize; }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got =
                pread(m_nFd, buffer + done, count - done, static_cast<off_t>(offset + done));
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

  private:
    int m_nFd;
    std::uint64_t m_nSize;
};

class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
        if (offset >= m_bytes.size()) return 0;
        const std::size_t n = std::min<std::size_t>(count, m_bytes.size() - offset);
        std::memcpy(buffer, m_bytes.data() + offset, n);
        return n;
    }

  private:
    std::string_view m_bytes;
};

// ---- Binary arrays --------------------------------------------------------------------

enum class Compression { None, Zlib, Numpress };
enum class ArrayKind { Other, Mz, Intensity };

struct ArrayParams {
    int bits = 0;  // 32 or 64; 0 not stated
    Compression compression = Compression::None;
    std::string numpressName;
    ArrayKind kind = ArrayKind::Other;
};

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// base64 (blanks and line ends already removed by the capture) into bytes.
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

// zlib stream into exactly `expected` bytes; false when it is broken or holds more or less.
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

struct SpectrumInfo {
    long long index = -1;
    std::string id;
    long long length = -1;  // defaultArrayLength
    int msLevel = 0;        // 0 not stated
    int polarity = 0;
    int profile = -1;  // 1 profile, 0 centroid, -1 not stated
    double rtMinutes = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> mz, intensity;
    bool hasMz = false, hasIntensity = false;
};

bool TokenInId(std::string_view id, std::string_view token) {
    std::size_t at = 0;
    while ((at = id.find(token, at)) != std::string_view::npos) {
        const std::size_t after = at + token.size();
        if ((at == 0 || id[at - 1] == ' ') && (after == id.size() || id[after] == ' ')) return true;
        at = after;
    }
    return false;
}

// ---- The parser -----------------------------------------------------------------------

// The handlers of one expat run over a whole file or one spectrum's element.
class MzmlReader {
  public:
    MzmlReader(std::string_view name, const SpectrumChoice& choice, MeasuredSpectrum& out)
        : m_name(name), m_choice(choice), m_out(out) {}

    std::string m_error;       // first failure; stops the parse
    bool m_bDone = false;      // the chosen spectrum was read
    long long m_nSpectra = 0;  // spectrum elements seen
    bool m_bRootChecked = false;
    bool m_bHeaderOnly = false;  // stop at <run> (groups read before a seek)
    bool m_bFragment = false;    // parsing one <spectrum> found through the index
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_groups;

    // RtRange
    std::vector<MeasuredPeak> m_pooled;
    int m_nSummed = 0;
    int m_nOtherPolarity = 0;
    int m_nPolarity = 0;
    double m_firstRt = 0, m_lastRt = 0;

    XML_Parser m_parser = nullptr;

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        static_cast<MzmlReader*>(data)->Start(name, attributes);
    }
    static void XMLCALL OnEnd(void* data, const XML_Char* name) {
        static_cast<MzmlReader*>(data)->End(name);
    }
    static void XMLCALL OnText(void* data, const XML_Char* text, int length) {
        static_cast<MzmlReader*>(data)->Text(text, length);
    }

    // "spectrum index=3 (id "scan=4")", for messages and the description.
    std::string SpectrumName(const SpectrumInfo& s) const {
        std::string text = "spectrum index=" + std::to_string(s.index);
        if (!s.id.empty()) text += " (id \"" + s.id.substr(0, 200) + "\")";
        return text;
    }

  private:
    static const char* Attribute(const XML_Char** attributes, const char* key) {
        for (int i = 0; attributes[i] != nullptr; i += 2) {
            if (std::strcmp(attributes[i], key) == 0) return attributes[i + 1];
        }
        return nullptr;
    }

    static bool ToLong(const char* text, long long& value) {
        if (text == nullptr) return false;
        const char* last = text + std::strlen(text);
        const auto [end, ec] = std::from_chars(text, last, value);
        return ec == std::errc() && end == last;
    }

    void Fail(const std::string& what) {
        if (m_error.empty()) {
            if (m_bInSpectrum) {
                m_error = std::string(m_name) + ": " + SpectrumName(m_spectrum) + ": " + what;
            } else {
                m_error = std::string(m_name) + ": line " +
                          std::to_string(XML_GetCurrentLineNumber(m_parser)) + ": " + what;
            }
        }
        XML_StopParser(m_parser, XML_FALSE);
    }

    void Stop() { XML_StopParser(m_parser, XML_FALSE); }

    bool Chosen(const SpectrumInfo& s) const {
        switch (m_choice.kind) {
            case SpectrumChoice::Kind::Only:
                return true;
            case SpectrumChoice::Kind::Index:
                return s.index == m_choice.number;
            case SpectrumChoice::Kind::Scan:
                return TokenInId(s.id, "scan=" + std::to_string(m_choice.number));
            case SpectrumChoice::Kind::Id:
                return s.id == m_choice.id;
            case SpectrumChoice::Kind::RtRange:
                return true;  // decided when its parameters are known
        }
        return false;
    }

    void CvParam(const char* accession, const char* value, const char* unitAccession,
                 const char* unitName) {
        const std::string_view a = accession ? accession : "";
        if (m_bInArray) {
            if (a == "MS:1000521")
                m_array.bits = 32;
            else if (a == "MS:1000523")
                m_array.bits = 64;
            else if (a == "MS:1000574")
                m_array.compression = Compression::Zlib;
            else if (a == "MS:1000576")
                m_array.compression = Compression::None;
            else if (a == "MS:1000514")
                m_array.kind = ArrayKind::Mz;
            else if (a == "MS:1000515")
                m_array.kind = ArrayKind::Intensity;
            else if (a == "MS:1002312" || a == "MS:1002313" || a == "MS:1002314" ||
                     a == "MS:1002746" || a == "MS:1002747" || a == "MS:1002748") {
                m_array.compression = Compression::Numpress;
                m_array.numpressName = std::string(a);
            }
            return;
        }
        if (!m_bInSpectrum) return;
        if (a == "MS:1000511") {
            long long level = 0;
            if (ToLong(value, level) && level > 0 && level < 100) m_spectrum.msLevel = int(level);
        } else if (a == "MS:1000130") {
            m_spectrum.polarity = 1;
        } else if (a == "MS:1000129") {
            m_spectrum.polarity = -1;
        } else if (a == "MS:1000128") {
            m_spectrum.profile = 1;
        } else if (a == "MS:1000127") {
            m_spectrum.profile = 0;
        } else if (a == "MS:1000016" && value != nullptr) {
            double time = 0;
            const char* last = value + std::strlen(value);
            const auto [end, ec] = std::from_chars(value, last, time);
            if (ec == std::errc() && end == last && std::isfinite(time)) {
                const std::string_view unit = unitAccession ? unitAccession : "";
                const std::string_view unitText = unitName ? unitName : "";
                const bool seconds = unit == "UO:0000010" || unitText == "second";
                m_spectrum.rtMinutes = seconds ? time / 60.0 : time;
            }
        }
    }

    void Start(const XML_Char* name, const XML_Char** attributes) {
        const std::string_view element = name;
        if (!m_bRootChecked) {
            m_bRootChecked = true;
            const bool ok =
                m_bFragment ? element == "spectrum" : element == "mzML" || element == "indexedmzML";
            if (!ok) {
                Fail("not mzML: the first element is <" + std::string(element.substr(0, 40)) + ">");
                return;
            }
        }
        if (element == "referenceableParamGroup") {
            const char* id = Attribute(attributes, "id");
            m_strGroup = id ? id : "";
            m_bInGroup = true;
            if (m_groups.size() >= kMaxGroups) Fail("too many referenceableParamGroup elements");
            return;
        }
        if (element == "cvParam") {
            const char* accession = Attribute(attributes, "accession");
            if (m_bInGroup) {
                const char* value = Attribute(attributes, "value");
                m_groups[m_strGroup].emplace_back(accession ? accession : "", value ? value : "");
                return;
            }
            CvParam(accession, Attribute(attributes, "value"),
                    Attribute(attributes, "unitAccession"), Attribute(attributes, "unitName"));
            return;
        }
        if (element == "referenceableParamGroupRef") {
            const char* ref = Attribute(attributes, "ref");
            const auto group = m_groups.find(ref ? ref : "");
            if (group == m_groups.end()) return;
            for (const auto& [accession, value] : group->second) {
                CvParam(accession.c_str(), value.c_str(), nullptr, nullptr);
            }
            return;
        }
        if ((element == "run" || element == "spectrumList") && m_bHeaderOnly) {
            Stop();
            return;
        }
        if (element == "spectrum") {
            ++m_nSpectra;
            if (m_choice.kind == SpectrumChoice::Kind::Only && m_nSpectra > 1) {
                Fail(
                    "the file holds more than one spectrum: choose one with --spectrum "
                    "index=N, scan=N or id=ID, or sum some with --rt FROM-TO");
                return;
            }
            m_spectrum = SpectrumInfo{};
            const char* index = Attribute(attributes, "index");
            if (!ToLong(index, m_spectrum.index)) m_spectrum.index = m_nSpectra - 1;
            const char* id = Attribute(attributes, "id");
            m_spectrum.id = id ? id : "";
            m_bInSpectrum = true;
            m_bCapture = Chosen(m_spectrum);
            if (m_bCapture) {
                const char* length = Attribute(attributes, "defaultArrayLength");
                if (!ToLong(length, m_spectrum.length) || m_spectrum.length < 0) {
                    Fail("defaultArrayLength is missing or not a count");
                } else if (m_spectrum.length > kMaxArrayLength) {
                    Fail("defaultArrayLength " + std::to_string(m_spectrum.length) +
                         " is beyond 50,000,000 values");
                }
            }
            return;
        }
        if (!m_bInSpectrum) return;
        if (element == "binaryDataArrayList" && m_choice.kind == SpectrumChoice::Kind::RtRange) {
            m_bCapture = InRtRange(m_spectrum);
            return;
        }
        if (element == "binaryDataArray") {
            m_bInArray = true;
            m_array = ArrayParams{};
            m_nArrayLength = m_spectrum.length;
            long long length = 0;
            if (const char* text = Attribute(attributes, "arrayLength")) {
                if (!ToLong(text, length) || length < 0 || length > kMaxArrayLength) {
                    if (m_bCapture)
                        Fail("arrayLength \"" + std::string(text).substr(0, 30) +
                             "\" is not a count up to 50,000,000");
                    return;
                }
                m_nArrayLength = length;
            }
            return;
        }
        if (element == "binary" && m_bInArray && m_bCapture) {
            m_bInBinary = true;
            m_binary.clear();
            // base64 of the array, compressed or not: at most the raw size plus zlib's slack.
            m_nBinaryLimit =
                (static_cast<std::size_t>(std::max<long long>(m_nArrayLength, 0)) * 8 + 1024) / 3 *
                    4 +
                8;
        }
    }

    bool InRtRange(const SpectrumInfo& s) {
        if (s.msLevel != 1 || !(s.rtMinutes >= m_choice.rtFrom && s.rtMinutes <= m_choice.rtTo)) {
            return false;
        }
        if (s.polarity != 0) {
            if (m_nPolarity == 0) m_nPolarity = s.polarity;
            if (s.polarity != m_nPolarity) {
                ++m_nOtherPolarity;
                return false;
            }
        }
        return true;
    }

    void Text(const XML_Char* text, int length) {
        if (!m_bInBinary) return;
        for (int i = 0; i < length; ++i) {
            const char c = text[i];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
            m_binary.push_back(c);
        }
        if (m_binary.size() > m_nBinaryLimit) {
            Fail("binary array longer than its " + std::to_string(m_nArrayLength) +
                 " values can be");
        }
    }

    void DecodeArray() {
        if (m_array.kind == ArrayKind::Other) return;
        const char* what = m_array.kind == ArrayKind::Mz ? "m/z array" : "intensity array";
        if (m_array.compression == Compression::Numpress) {
            Fail(std::string(what) + ": MS-Numpress compression (" + m_array.numpressName +
                 ") is not supported; convert the file without Numpress (msconvert: leave out "
                 "--numpressLinear, --numpressPic and --numpressSlof)");
            return;
        }
        if (m_array.bits == 0) {
            Fail(std::string(what) + ": no 32-bit or 64-bit float precision stated");
            return;
        }
        if (!DecodeBase64(m_binary, m_bytes)) {
            Fail(std::string(what) + ": the binary text is not base64");
            return;
        }
        const std::size_t size = static_cast<std::size_t>(m_array.bits / 8);
        const std::size_t expected = static_cast<std::size_t>(m_nArrayLength) * size;
        const std::string* raw = &m_bytes;
        if (m_array.compression == Compression::Zlib) {
            // deflate packs at most about 1032:1: a shorter stream cannot hold the values,
            // and is refused before memory for them is taken.
            if (expected / 1032 > m_bytes.size() + 64) {
                Fail(std::string(what) + ": the zlib data is too short to hold " +
                     std::to_string(m_nArrayLength) + " values");
                return;
            }
            if (!Inflate(m_bytes, expected, m_inflated)) {
                Fail(std::string(what) + ": the zlib data is broken or does not hold " +
                     std::to_string(m_nArrayLength) + " values");
                return;
            }
            raw = &m_inflated;
        }
        if (raw->size() != expected) {
            Fail(std::string(what) + " holds " + std::to_string(raw->size() / size) + " values (" +
                 std::to_string(raw->size()) + " bytes), the spectrum says " +
                 std::to_string(m_nArrayLength));
            return;
        }
        std::vector<double>& values =
            m_array.kind == ArrayKind::Mz ? m_spectrum.mz : m_spectrum.intensity;
        values.resize(static_cast<std::size_t>(m_nArrayLength));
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
        (m_array.kind == ArrayKind::Mz ? m_spectrum.hasMz : m_spectrum.hasIntensity) = true;
    }

    // The arrays of a chosen spectrum as peaks; false after a Fail.
    bool TakePeaks(std::vector<MeasuredPeak>& peaks) {
        if (!m_spectrum.hasMz || !m_spectrum.hasIntensity) {
            Fail(std::string("no ") + (m_spectrum.hasMz ? "intensity" : "m/z") + " array");
            return false;
        }
        if (m_spectrum.mz.size() != m_spectrum.intensity.size()) {
            Fail("the m/z array holds " + std::to_string(m_spectrum.mz.size()) +
                 " values, the intensity array " + std::to_string(m_spectrum.intensity.size()));
            return false;
        }
        peaks.clear();
        peaks.reserve(m_spectrum.mz.size());
        for (std::size_t i = 0; i < m_spectrum.mz.size(); ++i) {
            const double mz = m_spectrum.mz[i], y = m_spectrum.intensity[i];
            if (!std::isfinite(mz) || !(mz > 0) || mz > 1e7) {
                Fail("m/z value " + std::to_string(i) + " is not a positive m/z");
                return false;
            }
            if (!std::isfinite(y) || y < 0) {
                Fail("intensity value " + std::to_string(i) + " is negative or not finite");
                return false;
            }
            peaks.push_back(MeasuredPeak{mz, y});
        }
        SortPeaks(peaks);
        return true;
    }

    void End(const XML_Char* name) {
        const std::string_view element = name;
        if (element == "referenceableParamGroup") {
            m_bInGroup = false;
            return;
        }
        if (!m_bInSpectrum) return;
        if (element == "binary") {
            m_bInBinary = false;
            return;
        }
        if (element == "binaryDataArray") {
            if (m_bCapture) DecodeArray();
            m_bInArray = false;
            m_binary.clear();
            return;
        }
        if (element != "spectrum") return;
        if (m_bCapture) FinishSpectrum();
        m_bInSpectrum = false;
        m_bCapture = false;
    }

    void FinishSpectrum() {
        std::vector<MeasuredPeak> peaks;
        if (!TakePeaks(peaks)) return;
        if (m_choice.kind == SpectrumChoice::Kind::RtRange) {
            const std::vector<MeasuredPeak> centroids =
                m_spectrum.profile == 1 ? CentroidProfile(peaks) : peaks;
            m_pooled.insert(m_pooled.end(), centroids.begin(), centroids.end());
            if (m_nSummed == 0) m_firstRt = m_spectrum.rtMinutes;
            m_lastRt = m_spectrum.rtMinutes;
            ++m_nSummed;
            if (m_pooled.size() > kMaxPeaks) Fail("the summed spectra hold too many peaks");
            return;
        }
        m_out.peaks = std::move(peaks);
        m_out.bProfile = m_spectrum.profile == 1;
        m_out.polarity = m_spectrum.polarity;
        m_out.description = SpectrumName(m_spectrum);
        if (m_spectrum.msLevel > 1) {
            m_out.notes.push_back("the spectrum is MS" + std::to_string(m_spectrum.msLevel) +
                                  ": its peaks are fragments, not the isotope cluster of the "
                                  "molecule");
        }
        m_bDone = true;
        if (m_choice.kind != SpectrumChoice::Kind::Only || m_bFragment) Stop();
    }

    static constexpr std::size_t kMaxPeaks = 20'000'000;

    std::string_view m_name;
    const SpectrumChoice& m_choice;
    MeasuredSpectrum& m_out;
    SpectrumInfo m_spectrum;
    bool m_bInSpectrum = false, m_bInArray = false, m_bInBinary = false, m_bCapture = false;
    bool m_bInGroup = false;
    std::string m_strGroup;
    ArrayParams m_array;
    long long m_nArrayLength = 0;
    std::string m_binary, m_bytes, m_inflated;
    std::size_t m_nBinaryLimit = 0;
};

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Feeds bytes from `offset` to the reader until it stops, fails or the source ends. `lineBase`
// is not tracked for fragments: their messages name the spectrum.
bool Parse(ByteSource& source, std::uint64_t offset, MzmlReader& reader, std::string_view name,
           std::string& error) {
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser(
        XML_ParserCreate(nullptr));
    if (!parser) {
        error = std::string(name) + ": out of memory";
        return false;
    }
    reader.m_parser = parser.get();
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), &MzmlReader::OnStart, &MzmlReader::OnEnd);
    XML_SetCharacterDataHandler(parser.get(), &MzmlReader::OnText);
    const std::uint64_t size = source.Size();
    // Small sources (tests, fuzzing) get a buffer of their size, not 1 MB.
    const std::size_t chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(kChunk, (size > offset ? size - offset : 0) + 1));
    while (true) {
        void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(chunk));
        if (buffer == nullptr) {
            error = std::string(name) + ": out of memory";
            return false;
        }
        const std::size_t got =
            offset < size ? source.ReadAt(offset, static_cast<char*>(buffer), chunk) : 0;
        offset += got;
        const bool last = got == 0;
        const XML_Status status = XML_ParseBuffer(parser.get(), static_cast<int>(got), last);
        if (!reader.m_error.empty()) {
            error = reader.m_error;
            return false;
        }
        if (status == XML_STATUS_SUSPENDED) return true;
        if (status == XML_STATUS_ERROR) {
            const XML_Error code = XML_GetErrorCode(parser.get());
            if (code == XML_ERROR_ABORTED) return true;  // stopped by the reader
            std::string what = XML_ErrorString(code);
            if (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
                code == XML_ERROR_PARTIAL_CHAR) {
                what += " (the file is truncated?)";
            }
            error = std::string(name) + ": line " +
                    std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                    (reader.m_bFragment ? "in the spectrum found through the index: " : "") +
                    "not well-formed XML: " + what;
            return false;
        }
        if (last) return true;
    }
}

// ---- The index ------------------------------------------------------------------------

struct IndexEntry {
    std::string id;
    std::uint64_t offset = 0;
};

std::string UnescapeXml(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            static constexpr std::pair<std::string_view, char> kEntities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool replaced = false;
            for (const auto& [entity, c] : kEntities) {
                if (text.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size() - 1;
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        out += text[i];
    }
    return out;
}

// The spectrum offsets of an indexedmzML file; false when it has no usable index (the file
// is then streamed).
bool ReadSpectrumIndex(ByteSource& source, std::vector<IndexEntry>& entries) {
    const std::uint64_t size = source.Size();
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, 4096));
    std::string tail(tailSize, '\0');
    if (source.ReadAt(size - tailSize, tail.data(), tailSize) != tailSize) return false;
    const std::size_t open = tail.rfind("<indexListOffset>");
    if (open == std::string::npos) return false;
    const std::size_t start = open + std::strlen("<indexListOffset>");
    const std::size_t close = tail.find("</indexListOffset>", start);
    if (close == std::string::npos) return false;
    std::uint64_t listOffset = 0;
    const auto [end, ec] = std::from_chars(tail.data() + start, tail.data() + close, listOffset);
    if (ec != std::errc() || end != tail.data() + close || listOffset >= size) return false;
    const std::uint64_t listSize = size - listOffset;
    if (listSize > kMaxIndexBytes) return false;
    std::string list(static_cast<std::size_t>(listSize), '\0');
    if (source.ReadAt(listOffset, list.data(), list.size()) != list.size()) return false;
    if (list.compare(0, 10, "<indexList") != 0) return false;
    std::size_t at = list.find("<index name=\"spectrum\"");
    if (at == std::string::npos) return false;
    const std::size_t indexEnd = list.find("</index>", at);
    if (indexEnd == std::string::npos) return false;
    while (true) {
        at = list.find("<offset", at);
        if (at == std::string::npos || at > indexEnd) break;
        const std::size_t tagEnd = list.find('>', at);
        const std::size_t valueEnd = list.find("</offset>", at);
        if (tagEnd == std::string::npos || valueEnd == std::string::npos || tagEnd > valueEnd) {
            return false;
        }
        const std::string_view tag(list.data() + at, tagEnd - at);
        const std::size_t idAt = tag.find("idRef=\"");
        if (idAt == std::string_view::npos) return false;
        const std::size_t idEnd = tag.find('"', idAt + 7);
        if (idEnd == std::string_view::npos) return false;
        IndexEntry entry;
        entry.id = UnescapeXml(tag.substr(idAt + 7, idEnd - idAt - 7));
        const char* first = list.data() + tagEnd + 1;
        const char* last = list.data() + valueEnd;
        const auto [valueStop, valueEc] = std::from_chars(first, last, entry.offset);
        if (valueEc != std::errc() || valueStop != last || entry.offset >= size) return false;
        entries.push_back(std::move(entry));
        at = valueEnd;
    }
    return !entries.empty();
}

std::string ChoiceText(const SpectrumChoice& choice) {
    switch (choice.kind) {
        case SpectrumChoice::Kind::Index:
            return "index=" + std::to_string(choice.number);
        case SpectrumChoice::Kind::Scan:
            return "scan=" + std::to_string(choice.number);
        case SpectrumChoice::Kind::Id:
            return "id=" + choice.id.substr(0, 200);
        default:
            return "";
    }
}

// The chosen spectrum through the index; `handled` false when the index cannot serve (no
// index, an offset that does not point at a spectrum): the caller streams the file.
bool ReadThroughIndex(ByteSource& source, std::string_view name, const SpectrumChoice& choice,
                      MeasuredSpectrum& out, std::string& error, bool& handled) {
    handled = false;
    std::vector<IndexEntry> entries;
    if (!ReadSpectrumIndex(source, entries)) return false;
    std::size_t found = entries.size();
    std::size_t matches = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bool match = false;
        switch (choice.kind) {
            case SpectrumChoice::Kind::Index:
                match = choice.number >= 0 && static_cast<long long>(i) == choice.number;
                break;
            case SpectrumChoice::Kind::Scan:
                match = TokenInId(entries[i].id, "scan=" + std::to_string(choice.number));
                break;
            case SpectrumChoice::Kind::Id:
                match = entries[i].id == choice.id;
                break;
            case SpectrumChoice::Kind::Only:
                match = entries.size() == 1;
                break;
            case SpectrumChoice::Kind::RtRange:
                return false;
        }
        if (match) {
            if (matches == 0) found = i;
            ++matches;
        }
    }
    if (choice.kind == SpectrumChoice::Kind::Only && entries.size() > 1) {
        handled = true;
        error = std::string(name) + ": the file holds " + std::to_string(entries.size()) +
                " spectra: choose one with --spectrum index=N, scan=N or id=ID, or sum some "
                "with --rt FROM-TO";
        return false;
    }
    if (found == entries.size()) {
        handled = true;
        error = std::string(name) + ": no spectrum with " + ChoiceText(choice) +
                " (the file holds " + std::to_string(entries.size()) + " spectra)";
        return false;
    }
    // Is the offset right? It must point at "<spectrum".
    char probe[16] = {};
    if (source.ReadAt(entries[found].offset, probe, 9) != 9 ||
        std::string_view(probe, 9) != "<spectrum") {
        return false;
    }
    // The param groups that spectra may refer to live at the start of the file.
    SpectrumChoice exact = choice;
    exact.kind = SpectrumChoice::Kind::Only;
    MzmlReader header(name, exact, out);
    header.m_bHeaderOnly = true;
    if (!Parse(source, 0, header, name, error)) {
        handled = true;
        return false;
    }
    MzmlReader reader(name, exact, out);
    reader.m_bFragment = true;
    reader.m_groups = std::move(header.m_groups);
    if (!Parse(source, entries[found].offset, reader, name, error)) {
        handled = true;
        return false;
    }
    handled = true;
    if (!reader.m_bDone) {
        error = std::string(name) + ": " + ChoiceText(choice) + ": the spectrum is incomplete";
        return false;
    }
    if (choice.kind == SpectrumChoice::Kind::Scan && matches > 1) {
        out.notes.push_back(std::to_string(matches) +
                            " spectra have scan=" + std::to_string(choice.number) +
                            " (scan numbers repeat across functions); taken: the first, id \"" +
                            entries[found].id + "\"");
    }
    return true;
}

}  // namespace

bool ParseSpectrumChoice(std::string_view text, SpectrumChoice& choice, std::string& error) {
    const auto number = [&](std::string_view digits, long long& value) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size() &&
               value >= 0;
    };
    if (text.substr(0, 6) == "index=") {
        choice.kind = SpectrumChoice::Kind::Index;
        if (number(text.substr(6), choice.number)) return true;
    } else if (text.substr(0, 5) == "scan=") {
        choice.kind = SpectrumChoice::Kind::Scan;
        if (number(text.substr(5), choice.number)) return true;
    } else if (text.substr(0, 3) == "id=" && text.size() > 3) {
        choice.kind = SpectrumChoice::Kind::Id;
        choice.id = std::string(text.substr(3));
        return true;
    }
    error = "\"" + std::string(text.substr(0, 60)) +
            "\" is not index=N, scan=N or id=NATIVEID (N a whole number from 0)";
    return false;
}

bool ParseRtRange(std::string_view text, SpectrumChoice& choice, std::string& error) {
    const std::size_t dash = text.find('-', 1);
    double from = 0, to = 0;
    const auto read = [](std::string_view part, double& value) {
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        return !part.empty() && ec == std::errc() && end == part.data() + part.size() &&
               std::isfinite(value) && value >= 0;
    };
    if (dash == std::string_view::npos || !read(text.substr(0, dash), from) ||
        !read(text.substr(dash + 1), to) || to < from) {
        error = "\"" + std::string(text.substr(0, 60)) +
                "\" is not FROM-TO in minutes, FROM <= TO (e.g. 1.2-1.5)";
        return false;
    }
    choice.kind = SpectrumChoice::Kind::RtRange;
    choice.rtFrom = from;
    choice.rtTo = to;
    return true;
}

bool LooksLikeMzml(std::string_view head) {
    return head.find("<mzML") != std::string_view::npos ||
           head.find("<indexedmzML") != std::string_view::npos;
}

bool ReadMzml(ByteSource& source, std::string_view name, const SpectrumChoice& choice,
              MeasuredSpectrum& out, std::string& error) {
    out = MeasuredSpectrum{};
    if (choice.kind != SpectrumChoice::Kind::RtRange) {
        bool handled = false;
        const bool ok = ReadThroughIndex(source, name, choice, out, error, handled);
        if (handled) {
            if (!ok) out = MeasuredSpectrum{};
            return ok;
        }
        out = MeasuredSpectrum{};
    }
    MzmlReader reader(name, choice, out);
    if (!Parse(source, 0, reader, name, error)) {
        out = MeasuredSpectrum{};
        return false;
    }
    if (!reader.m_bRootChecked) {
        error = std::string(name) + ": empty file";
        return false;
    }
    if (choice.kind == SpectrumChoice::Kind::RtRange) {
        if (reader.m_nSummed == 0) {
            error = std::string(name) + ": no MS1 spectrum with a scan start time from " +
                    std::to_string(choice.rtFrom) + " to " + std::to_string(choice.rtTo) + " min";
            out = MeasuredSpectrum{};
            return false;
        }
        out.peaks = MergeCentroids(std::move(reader.m_pooled), choice.mergePpm);
        out.polarity = reader.m_nPolarity;
        out.description = "sum of " + std::to_string(reader.m_nSummed) + " MS1 spectra" +
                          (reader.m_nPolarity > 0   ? " (positive)"
                           : reader.m_nPolarity < 0 ? " (negative)"
                                                    : "") +
                          " from " + FormatNumber("%.4g", reader.m_firstRt) + " to " +
                          FormatNumber("%.4g", reader.m_lastRt) + " min";
        if (reader.m_nOtherPolarity > 0) {
            out.notes.push_back("left out " + std::to_string(reader.m_nOtherPolarity) +
                                " MS1 spectra of the other polarity");
        }
        return true;
    }
    if (!reader.m_bDone) {
        out = MeasuredSpectrum{};
        error = choice.kind == SpectrumChoice::Kind::Only
                    ? std::string(name) + ": no spectrum in the file"
                    : std::string(name) + ": no spectrum with " + ChoiceText(choice) +
                          " (the file holds " + std::to_string(reader.m_nSpectra) + " spectra)";
        return false;
    }
    if (choice.kind == SpectrumChoice::Kind::Scan) {
        out.notes.push_back("taken: the first spectrum with scan=" + std::to_string(choice.number) +
                            " (" + out.description +
                            "); the file has no index, later ones were not searched");
    }
    return true;
}

bool ReadMzmlFile(const std::string& path, const SpectrumChoice& choice, MeasuredSpectrum& out,
                  std::string& error) {
    out = MeasuredSpectrum{};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = path + ": not a regular file";
        return false;
    }
    FileSource source(fd, static_cast<std::uint64_t>(info.st_size));
    return ReadMzml(source, path, choice, out, error);
}

bool ReadMzmlBytes(std::string_view bytes, std::string_view name, const SpectrumChoice& choice,
                   MeasuredSpectrum& out, std::string& error) {
    MemorySource source(bytes);
    return ReadMzml(source, name, choice, out, error);
}

}  // namespace quarvex::io

// SPDX-License-Identifier: MIT
#include "io/mzml/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>

#include "io/centroid.h"
#include "io/psi_ms_terms.h"

namespace quarvex::io::mzml {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;  // bytes fed to expat at a time
constexpr long long kMaxArrayLength = 50'000'000;     // values of one binary array
constexpr std::size_t kMaxGroups = 1000;              // referenceable param groups
constexpr std::size_t kMaxConfigs = 1000;             // instrument configurations

// The analyzers with a resolving-power model, as an <analyzer>'s cvParam names them.
struct AnalyzerTerm {
    std::string_view accession;
    Instrument instrument;
    std::string_view name;
};
constexpr AnalyzerTerm kAnalyzerTerms[] = {
    {psi_ms::kOrbitrap, Instrument::Orbitrap, "orbitrap"},
    {psi_ms::kFtIcr, Instrument::FtIcr, "FT-ICR"},
    {psi_ms::kTimeOfFlight, Instrument::Tof, "time-of-flight"},
    {psi_ms::kAstralTimeOfFlight, Instrument::Tof, "asymmetric track lossless time-of-flight"},
};

const char* Attribute(const XML_Char** attributes, const char* key) {
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        if (std::strcmp(attributes[i], key) == 0) return attributes[i + 1];
    }
    return nullptr;
}

bool ToLong(const char* text, long long& value) {
    if (text == nullptr) return false;
    const char* last = text + std::strlen(text);
    const auto [end, ec] = std::from_chars(text, last, value);
    return ec == std::errc() && end == last;
}

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

bool TokenInId(std::string_view id, std::string_view token) {
    std::size_t at = 0;
    while ((at = id.find(token, at)) != std::string_view::npos) {
        const std::size_t after = at + token.size();
        if ((at == 0 || id[at - 1] == ' ') && (after == id.size() || id[after] == ' ')) return true;
        at = after;
    }
    return false;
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

void XMLCALL MzmlReader::OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    static_cast<MzmlReader*>(data)->Start(name, attributes);
}
void XMLCALL MzmlReader::OnEnd(void* data, const XML_Char* name) {
    static_cast<MzmlReader*>(data)->End(name);
}
void XMLCALL MzmlReader::OnText(void* data, const XML_Char* text, int length) {
    static_cast<MzmlReader*>(data)->Text(text, length);
}

// "spectrum index=3 (id "scan=4")", for messages and the description.
std::string MzmlReader::SpectrumName(const SpectrumInfo& s) const {
    std::string text = "spectrum index=" + std::to_string(s.index);
    if (!s.id.empty()) text += " (id \"" + s.id.substr(0, 200) + "\")";
    return text;
}

void MzmlReader::Fail(const std::string& what) {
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

void MzmlReader::Trouble(const std::string& what) {
    if (m_pVisit == nullptr || !m_bInSpectrum) {
        Fail(what);
        return;
    }
    if (m_spectrum.problem.empty()) m_spectrum.problem = what;
    m_bCapture = false;
    m_bInBinary = false;
    m_binary.clear();
}

void MzmlReader::Stop() { XML_StopParser(m_parser, XML_FALSE); }

bool MzmlReader::Chosen(const SpectrumInfo& s) const {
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

void MzmlReader::CvParam(const char* accession, const char* value, const char* unitAccession,
                         const char* unitName) {
    const std::string_view a = accession ? accession : "";
    if (m_bInArray) {
        ArrayEncoding& encoding = m_array.encoding;
        if (a == psi_ms::k32BitFloat) {
            encoding.bits = 32;
        } else if (a == psi_ms::k64BitFloat) {
            encoding.bits = 64;
        } else if (a == psi_ms::kZlibCompression) {
            encoding.compression = Compression::Zlib;
        } else if (a == psi_ms::kNoCompression) {
            encoding.compression = Compression::None;
        } else if (a == psi_ms::kMzArray) {
            m_array.kind = ArrayKind::Mz;
        } else if (a == psi_ms::kIntensityArray) {
            m_array.kind = ArrayKind::Intensity;
        } else if (std::find(std::begin(psi_ms::kNumpressTerms), std::end(psi_ms::kNumpressTerms),
                             a) != std::end(psi_ms::kNumpressTerms)) {
            encoding.compression = Compression::Numpress;
            encoding.numpressName = std::string(a);
        }
        return;
    }
    if (m_bInAnalyzer) {
        for (const AnalyzerTerm& term : kAnalyzerTerms) {
            if (a == term.accession) {
                m_analyzer.instrument = term.instrument;
                m_analyzer.term = std::string(term.name) + " (" + std::string(a) + ")";
            }
        }
        return;
    }
    if (!m_bInSpectrum) return;
    if (a == psi_ms::kMsLevel) {
        long long level = 0;
        if (ToLong(value, level) && level > 0 && level < 100) m_spectrum.msLevel = int(level);
    } else if (a == psi_ms::kPositiveScan) {
        m_spectrum.polarity = 1;
    } else if (a == psi_ms::kNegativeScan) {
        m_spectrum.polarity = -1;
    } else if (a == psi_ms::kProfileSpectrum) {
        m_spectrum.profile = 1;
    } else if (a == psi_ms::kCentroidSpectrum) {
        m_spectrum.profile = 0;
    } else if (a == psi_ms::kScanStartTime && value != nullptr) {
        double time = 0;
        const char* last = value + std::strlen(value);
        const auto [end, ec] = std::from_chars(value, last, time);
        if (ec == std::errc() && end == last && std::isfinite(time)) {
            const std::string_view unit = unitAccession ? unitAccession : "";
            const std::string_view unitText = unitName ? unitName : "";
            const bool seconds = unit == psi_ms::kUnitSecond || unitText == "second";
            m_spectrum.rtMinutes = seconds ? time / 60.0 : time;
        }
    }
}

void MzmlReader::Start(const XML_Char* name, const XML_Char** attributes) {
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
        CvParam(accession, Attribute(attributes, "value"), Attribute(attributes, "unitAccession"),
                Attribute(attributes, "unitName"));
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
    if (element == "instrumentConfiguration") {
        const char* id = Attribute(attributes, "id");
        m_strConfig = id ? id : "";
        if (m_configs.size() >= kMaxConfigs) Fail("too many instrumentConfiguration elements");
        return;
    }
    if (element == "analyzer" && !m_strConfig.empty()) {
        m_bInAnalyzer = true;
        m_analyzer = ConfigAnalyzer{};
        // Components are numbered in the ions' order; without a number, the file's order.
        const auto known = m_configs.find(m_strConfig);
        const long long last = known == m_configs.end() ? 0 : known->second.order;
        if (!ToLong(Attribute(attributes, "order"), m_analyzer.order)) {
            m_analyzer.order = last == std::numeric_limits<long long>::min() ? 0 : last + 1;
        }
        return;
    }
    if (element == "run") {
        const char* ref = Attribute(attributes, "defaultInstrumentConfigurationRef");
        m_strDefaultConfig = ref ? ref : "";
        return;
    }
    if (element == "spectrumList") {
        if (!ToLong(Attribute(attributes, "count"), m_nListedCount)) m_nListedCount = -1;
        if (m_bHeaderOnly) Stop();
        return;
    }
    if (m_bHeaderOnly && (element == "chromatogramList" || element == "spectrum")) {
        Stop();
        return;
    }
    if (element == "spectrum") {
        StartSpectrum(attributes);
        return;
    }
    if (!m_bInSpectrum) return;
    if (element == "scan") {
        const char* ref = Attribute(attributes, "instrumentConfigurationRef");
        if (ref != nullptr && m_spectrum.configRef.empty()) m_spectrum.configRef = ref;
        return;
    }
    if (element == "binaryDataArrayList" && m_choice.kind == SpectrumChoice::Kind::RtRange &&
        m_pVisit == nullptr) {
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
                    Trouble("arrayLength \"" + std::string(text).substr(0, 30) +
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
            (static_cast<std::size_t>(std::max<long long>(m_nArrayLength, 0)) * 8 + 1024) / 3 * 4 +
            8;
    }
}

void MzmlReader::StartSpectrum(const XML_Char** attributes) {
    ++m_nSpectra;
    if (m_choice.kind == SpectrumChoice::Kind::Only && m_nSpectra > 1 && m_pVisit == nullptr &&
        !m_bProbe) {
        Fail("the file holds more than one spectrum: " + std::string(kChooseSpectrum));
        return;
    }
    m_spectrum = SpectrumInfo{};
    const char* index = Attribute(attributes, "index");
    if (!ToLong(index, m_spectrum.index)) m_spectrum.index = m_nSpectra - 1;
    const char* id = Attribute(attributes, "id");
    m_spectrum.id = id ? id : "";
    m_bInSpectrum = true;
    m_bCapture = m_pVisit != nullptr || (!m_bProbe && Chosen(m_spectrum));
    if (!m_bCapture) return;
    const char* length = Attribute(attributes, "defaultArrayLength");
    if (!ToLong(length, m_spectrum.length) || m_spectrum.length < 0) {
        Trouble("defaultArrayLength is missing or not a count");
    } else if (m_spectrum.length > kMaxArrayLength) {
        Trouble("defaultArrayLength " + std::to_string(m_spectrum.length) +
                " is beyond 50,000,000 values");
    }
}

bool MzmlReader::InRtRange(const SpectrumInfo& s) {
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

void MzmlReader::Text(const XML_Char* text, int length) {
    if (!m_bInBinary) return;
    // Runs between blanks and line ends appended whole.
    int i = 0;
    while (i < length) {
        int run = i;
        while (run < length && text[run] != ' ' && text[run] != '\n' && text[run] != '\r' &&
               text[run] != '\t') {
            ++run;
        }
        m_binary.append(text + i, static_cast<std::size_t>(run - i));
        i = run + 1;
    }
    if (m_binary.size() > m_nBinaryLimit) {
        Trouble("binary array longer than its " + std::to_string(m_nArrayLength) +
                " values can be");
    }
}

void MzmlReader::DecodeArray() {
    if (m_array.kind == ArrayKind::Other) return;
    const char* what = m_array.kind == ArrayKind::Mz ? "m/z array" : "intensity array";
    std::vector<double>& values =
        m_array.kind == ArrayKind::Mz ? m_spectrum.mz : m_spectrum.intensity;
    std::string error;
    if (!mzml::DecodeArray(m_binary, m_array.encoding, m_nArrayLength, what, m_buffers, values,
                           error)) {
        Trouble(error);
        return;
    }
    (m_array.kind == ArrayKind::Mz ? m_spectrum.hasMz : m_spectrum.hasIntensity) = true;
}

bool MzmlReader::TakePeaks(std::vector<MeasuredPeak>& peaks) {
    if (!m_spectrum.hasMz || !m_spectrum.hasIntensity) {
        Trouble(std::string("no ") + (m_spectrum.hasMz ? "intensity" : "m/z") + " array");
        return false;
    }
    if (m_spectrum.mz.size() != m_spectrum.intensity.size()) {
        Trouble("the m/z array holds " + std::to_string(m_spectrum.mz.size()) +
                " values, the intensity array " + std::to_string(m_spectrum.intensity.size()));
        return false;
    }
    peaks.clear();
    peaks.reserve(m_spectrum.mz.size());
    for (std::size_t i = 0; i < m_spectrum.mz.size(); ++i) {
        const double mz = m_spectrum.mz[i], y = m_spectrum.intensity[i];
        if (!std::isfinite(mz) || !(mz > 0) || mz > 1e7) {
            Trouble("m/z value " + std::to_string(i) + " is not a positive m/z");
            return false;
        }
        if (!std::isfinite(y) || y < 0) {
            Trouble("intensity value " + std::to_string(i) + " is negative or not finite");
            return false;
        }
        peaks.push_back(MeasuredPeak{mz, y});
    }
    SortPeaks(peaks);
    return true;
}

void MzmlReader::End(const XML_Char* name) {
    const std::string_view element = name;
    if (element == "referenceableParamGroup") {
        m_bInGroup = false;
        return;
    }
    if (element == "instrumentConfiguration") {
        m_strConfig.clear();
        return;
    }
    if (element == "analyzer" && m_bInAnalyzer) {
        m_bInAnalyzer = false;
        ConfigAnalyzer& config = m_configs[m_strConfig];
        if (m_analyzer.order >= config.order) config = m_analyzer;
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
    if (m_bProbe) {
        m_nProbeEnd = m_nParseOffset +
                      static_cast<std::uint64_t>(XML_GetCurrentByteIndex(m_parser)) +
                      static_cast<std::uint64_t>(XML_GetCurrentByteCount(m_parser));
        m_probed = std::move(m_spectrum);
        m_bInSpectrum = false;
        Stop();
        return;
    }
    if (m_pVisit != nullptr) {
        ListSpectrum();
    } else if (m_bCapture) {
        FinishSpectrum();
    }
    m_bInSpectrum = false;
    m_bCapture = false;
}

const ConfigAnalyzer* MzmlReader::AnalyzerOf(const SpectrumInfo& s, std::string& configId) const {
    configId = !s.configRef.empty() ? s.configRef : m_strDefaultConfig;
    if (configId.empty() && m_configs.size() == 1) configId = m_configs.begin()->first;
    const auto config = m_configs.find(configId);
    return config == m_configs.end() ? nullptr : &config->second;
}

void MzmlReader::Describe(const SpectrumInfo& s, MeasuredSpectrum& out) const {
    out.bProfile = s.profile == 1;
    out.polarity = s.polarity;
    out.description = SpectrumName(s);
    out.id = s.id;
    out.index = s.index;
    out.msLevel = s.msLevel;
    out.rtMinutes = s.rtMinutes;
    std::string configId;
    const ConfigAnalyzer* analyzer = AnalyzerOf(s, configId);
    if (analyzer != nullptr && analyzer->instrument) {
        out.instrumentClass = analyzer->instrument;
        out.instrumentSource = "analyzer " + analyzer->term + " of instrument configuration " +
                               configId.substr(0, 100);
    }
}

void MzmlReader::ListSpectrum() {
    MeasuredSpectrum spectrum;
    Describe(m_spectrum, spectrum);
    if (m_bCapture) TakePeaks(spectrum.peaks);  // a fault becomes the spectrum's problem
    SpectrumSummary summary;
    if (m_spectrum.problem.empty()) {
        summary = SummarizeSpectrum(spectrum);
    } else {
        spectrum.peaks.clear();
        summary = SummarizeSpectrum(spectrum);
        summary.problem = m_spectrum.problem;
    }
    if (!(*m_pVisit)(summary)) Stop();
}

void MzmlReader::FinishSpectrum() {
    std::vector<MeasuredPeak> peaks;
    if (!TakePeaks(peaks)) return;
    if (m_choice.kind == SpectrumChoice::Kind::RtRange) {
        const std::vector<MeasuredPeak> centroids =
            m_spectrum.profile == 1 ? CentroidProfile(peaks) : peaks;
        m_pooled.insert(m_pooled.end(), centroids.begin(), centroids.end());
        if (m_nSummed == 0) m_firstRt = m_spectrum.rtMinutes;
        m_lastRt = m_spectrum.rtMinutes;
        ++m_nSummed;
        // The sum's analyzer class: the summed spectra's, when they share one.
        MeasuredSpectrum described;
        Describe(m_spectrum, described);
        if (!m_bSummedClass) {
            m_bSummedClass = true;
            m_out.instrumentClass = described.instrumentClass;
            m_out.instrumentSource = described.instrumentSource;
        } else if (described.instrumentClass != m_out.instrumentClass) {
            m_bMixedAnalyzers = true;
        }
        if (m_pooled.size() > kMaxPeaks) Fail("the summed spectra hold too many peaks");
        return;
    }
    Describe(m_spectrum, m_out);
    m_out.peaks = std::move(peaks);
    if (m_spectrum.msLevel > 1) {
        m_out.notes.push_back("the spectrum is MS" + std::to_string(m_spectrum.msLevel) +
                              ": its peaks are fragments, not the isotope cluster of the "
                              "molecule");
    }
    m_bDone = true;
    if (m_choice.kind != SpectrumChoice::Kind::Only || m_bFragment) Stop();
}

bool Parse(ByteSource& source, std::uint64_t offset, MzmlReader& reader, std::string_view name,
           std::string& error) {
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser(
        XML_ParserCreate(nullptr));
    if (!parser) {
        error = std::string(name) + ": out of memory";
        return false;
    }
    reader.m_parser = parser.get();
    reader.m_nParseOffset = offset;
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

}  // namespace quarvex::io::mzml

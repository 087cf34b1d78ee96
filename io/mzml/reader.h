// SPDX-License-Identifier: MIT
// The mzML reader proper: expat's handlers over a whole file or one spectrum's element, which
// pick the chosen spectrum (or sum a retention-time range, or list every spectrum) and decode
// its arrays.
#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/byte_source.h"
#include "io/measured_spectrum.h"
#include "io/mzml.h"
#include "io/mzml/binary_array.h"
#include "io/spectrum_summary.h"

namespace quarvex::io::mzml {

// What to do when a file holds several spectra and none was chosen.
inline constexpr std::string_view kChooseSpectrum =
    "choose one with --spectrum index=N, scan=N or id=ID, or sum some with --rt FROM-TO";

// True when `token` ("scan=4") is one of the blank-separated words of the native id `id`
// ("controllerType=0 controllerNumber=1 scan=4"); "scan=4" is not in "scan=41".
bool TokenInId(std::string_view id, std::string_view token);

// "index=3", "scan=4", "id=..." (the first 200 characters): the choice as typed, for messages;
// "" for the other kinds.
std::string ChoiceText(const SpectrumChoice& choice);

// One spectrum element as read so far.
struct SpectrumInfo {
    long long index = -1;
    std::string id;
    long long length = -1;  // defaultArrayLength
    int msLevel = 0;        // 0 not stated
    int polarity = 0;
    int profile = -1;  // 1 profile, 0 centroid, -1 not stated
    double rtMinutes = std::numeric_limits<double>::quiet_NaN();
    std::string configRef;  // its scan's instrumentConfigurationRef, "" when none
    std::vector<double> mz, intensity;
    bool hasMz = false, hasIntensity = false;
    std::string problem;  // listing: why its peaks were not read
};

// The analyzer that records an instrument configuration's spectra: its last (highest order),
// and the class of resolving power it has (none for a quadrupole or an ion trap).
struct ConfigAnalyzer {
    std::optional<Instrument> instrument;
    std::string term;  // "orbitrap (MS:1000484)"
    long long order = std::numeric_limits<long long>::min();
};

// The handlers of one expat run over a whole file or one spectrum's element. Modes: the chosen
// spectrum into `out` (or the sum of a retention-time range), every spectrum's summary to a
// visitor (m_pVisit set), or a probe of one spectrum's element found through the index
// (m_bProbe: where it ends, nothing decoded).
class MzmlReader {
  public:
    MzmlReader(std::string_view name, const SpectrumChoice& choice, MeasuredSpectrum& out)
        : m_name(name), m_choice(choice), m_out(out) {}

    std::string m_error;       // first failure; stops the parse
    bool m_bDone = false;      // the chosen spectrum was read
    long long m_nSpectra = 0;  // spectrum elements seen
    bool m_bRootChecked = false;
    bool m_bHeaderOnly = false;                // stop at <spectrumList> (groups read before a seek)
    bool m_bFragment = false;                  // parsing one <spectrum> found through the index
    bool m_bProbe = false;                     // ... only to see where it ends (m_nProbeEnd)
    const SummaryVisitor* m_pVisit = nullptr;  // listing: called once per spectrum
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_groups;
    std::map<std::string, ConfigAnalyzer> m_configs;  // by instrumentConfiguration id
    std::string m_strDefaultConfig;                   // the run's defaultInstrumentConfigurationRef
    long long m_nListedCount = -1;     // the spectrumList's count attribute, -1 when none
    std::uint64_t m_nParseOffset = 0;  // where in the source this parse began
    std::uint64_t m_nProbeEnd = 0;     // probe: the byte after the spectrum's end tag
    SpectrumInfo m_probed;             // probe: the spectrum's attributes

    // RtRange
    std::vector<MeasuredPeak> m_pooled;
    int m_nSummed = 0;
    int m_nOtherPolarity = 0;
    int m_nPolarity = 0;
    double m_firstRt = 0, m_lastRt = 0;
    bool m_bMixedAnalyzers = false;  // the summed spectra come from analyzers of other classes

    XML_Parser m_parser = nullptr;

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL OnEnd(void* data, const XML_Char* name);
    static void XMLCALL OnText(void* data, const XML_Char* text, int length);

    // "spectrum index=3 (id "scan=4")", for messages and the description.
    std::string SpectrumName(const SpectrumInfo& s) const;

  private:
    enum class ArrayKind { Other, Mz, Intensity };
    struct ArrayParams {
        ArrayEncoding encoding;
        ArrayKind kind = ArrayKind::Other;
    };

    void Fail(const std::string& what);
    // A fault of the spectrum's data: when listing, the spectrum's problem (the listing goes
    // on); else a Fail.
    void Trouble(const std::string& what);
    void Stop();
    bool Chosen(const SpectrumInfo& s) const;
    void CvParam(const char* accession, const char* value, const char* unitAccession,
                 const char* unitName);
    void Start(const XML_Char* name, const XML_Char** attributes);
    void StartSpectrum(const XML_Char** attributes);
    bool InRtRange(const SpectrumInfo& s);
    void Text(const XML_Char* text, int length);
    void DecodeArray();
    // The arrays of a chosen spectrum as peaks; false after a Trouble.
    bool TakePeaks(std::vector<MeasuredPeak>& peaks);
    void End(const XML_Char* name);
    void FinishSpectrum();
    void ListSpectrum();
    // The spectrum's attributes and its analyzer's class into `out` (not the peaks).
    void Describe(const SpectrumInfo& s, MeasuredSpectrum& out) const;
    const ConfigAnalyzer* AnalyzerOf(const SpectrumInfo& s, std::string& configId) const;

    static constexpr std::size_t kMaxPeaks = 20'000'000;

    std::string_view m_name;
    const SpectrumChoice& m_choice;
    MeasuredSpectrum& m_out;
    SpectrumInfo m_spectrum;
    bool m_bInSpectrum = false, m_bInArray = false, m_bInBinary = false, m_bCapture = false;
    bool m_bInGroup = false;
    std::string m_strGroup;
    std::string m_strConfig;  // the instrumentConfiguration being read, "" outside one
    bool m_bInAnalyzer = false;
    ConfigAnalyzer m_analyzer;    // the analyzer being read
    bool m_bSummedClass = false;  // RtRange: the first summed spectrum's class is in m_out
    ArrayParams m_array;
    long long m_nArrayLength = 0;
    std::string m_binary;
    ArrayBuffers m_buffers;
    std::size_t m_nBinaryLimit = 0;
};

// Feeds bytes from `offset` to the reader until it stops, fails or the source ends; false
// with a message ("NAME: line N: not well-formed XML: ...", or the reader's own) in `error`.
// Fragments (one spectrum found through the index) are not tracked by line: their messages
// name the spectrum.
bool Parse(ByteSource& source, std::uint64_t offset, MzmlReader& reader, std::string_view name,
           std::string& error);

}  // namespace quarvex::io::mzml

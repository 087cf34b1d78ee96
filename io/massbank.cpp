// SPDX-License-Identifier: MIT
#include "io/massbank.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "io/text_lines.h"

namespace quarvex::io {

namespace {

// The next blank-separated word of `text`, removed from it.
std::string_view NextWord(std::string_view& text) {
    text = TrimBlanks(text);
    std::size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

bool ParseWord(std::string_view word, double& value) {
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    if (word.empty()) return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// An FT-ICR by its name: an ICR cell ("FT-ICR", "FTICR", "ICR"), Thermo's LTQ FT or Bruker's
// APEX, solariX and scimaX; any case. Not "microTOF" (an "icr" inside a word).
bool NamesFtIcr(std::string_view instrument) {
    const std::string name = Upper(instrument);
    const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto wordAt = [&](std::string_view word, bool afterFt) {
        for (std::size_t at = name.find(word); at != std::string::npos;
             at = name.find(word, at + 1)) {
            const bool before = at == 0 || !letter(name[at - 1]) ||
                                (afterFt && at >= 2 && name.compare(at - 2, 2, "FT") == 0);
            const std::size_t end = at + word.size();
            if (before && (word != "ICR" || end == name.size() || !letter(name[end]))) return true;
        }
        return false;
    };
    return wordAt("ICR", true) || wordAt("LTQ FT", false) || wordAt("LTQ-FT", false) ||
           wordAt("APEX", false) || wordAt("SOLARIX", false) || wordAt("SCIMAX", false);
}

// "5.6 min", "5.6 min.", "5.6min", "336 sec", "336 s" in minutes; NaN for a number without
// a unit ("17.9": minutes or seconds?) and anything else.
double RetentionMinutes(std::string_view text) {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    text = TrimBlanks(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value) || value < 0) return kNone;
    std::string unit = Upper(TrimBlanks(text.substr(static_cast<std::size_t>(end - text.data()))));
    if (!unit.empty() && unit.back() == '.') unit.pop_back();
    if (unit == "MIN" || unit == "MINUTES") return value;
    if (unit == "SEC" || unit == "S" || unit == "SECONDS") return value / 60;
    return kNone;
}

}  // namespace

std::optional<Instrument> InstrumentFromMassBankType(std::string_view type,
                                                     std::string_view instrument) {
    type = TrimBlanks(type);
    const std::size_t dash = type.rfind('-');
    const std::string last = Upper(type.substr(dash == std::string_view::npos ? 0 : dash + 1));
    const auto endsWith = [&](std::string_view tail) {
        return last.size() >= tail.size() &&
               last.compare(last.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith("TOF")) return Instrument::Tof;
    if (endsWith("ICR")) return Instrument::FtIcr;
    if (endsWith("FT") || endsWith("FTMS") || endsWith("ORBITRAP")) {
        return NamesFtIcr(instrument) ? Instrument::FtIcr : Instrument::Orbitrap;
    }
    return std::nullopt;
}

bool LooksLikeMassBank(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text.substr(0, 10) == "ACCESSION:" || text.find("\nPK$PEAK:") != std::string_view::npos;
}

bool ReadMassBankRecord(std::string_view text, std::string_view source, MeasuredSpectrum& out,
                        std::string& error) {
    out = MeasuredSpectrum{};
    if (text.size() > kMaxTextBytes) {
        error = std::string(source) + ": too large for a MassBank record (more than 256 MB)";
        return false;
    }
    std::string lineError;
    bool inPeaks = false;
    bool sawPeakBlock = false;
    bool sawEnd = false;
    std::size_t peakBlockLine = 0;
    long long declaredPeaks = -1;
    std::string msType;
    std::string instrumentName;  // AC$INSTRUMENT
    ForEachLine(text, [&](std::string_view line, std::size_t number) {
        const auto fail = [&](const std::string& what) {
            lineError = std::string(source) + ": line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (line.substr(0, 2) == "//") {
            sawEnd = true;
            return false;
        }
        if (inPeaks && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            std::string_view rest = line;
            const std::string_view mzWord = NextWord(rest);
            const std::string_view intensityWord = NextWord(rest);
            if (mzWord.empty()) return true;
            MeasuredPeak peak;
            if (mzWord == "N/A") return true;  // "PK$PEAK: N/A" style placeholders
            if (!ParseWord(mzWord, peak.mz) || !ParseWord(intensityWord, peak.intensity)) {
                return fail("peak \"" + std::string(TrimBlanks(line).substr(0, 40)) +
                            "\" is not m/z and intensity");
            }
            if (!std::isfinite(peak.mz) || !(peak.mz > 0) || peak.mz > kMaxMz) {
                return fail("m/z " + std::string(mzWord.substr(0, 40)) + " is not a positive m/z");
            }
            if (!std::isfinite(peak.intensity) || peak.intensity < 0) {
                return fail("intensity " + std::string(intensityWord.substr(0, 40)) +
                            " is negative or not finite");
            }
            if (out.peaks.size() >= kMaxPeaks) return fail("more than 20,000,000 peaks");
            out.peaks.push_back(peak);
            return true;
        }
        inPeaks = false;
        const std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos) return true;
        const std::string_view tag = line.substr(0, colon);
        std::string_view value = TrimBlanks(line.substr(colon + 2));
        if (tag == "ACCESSION") {
            out.id = std::string(value.substr(0, 200));
        } else if (tag == "AC$INSTRUMENT") {
            instrumentName = std::string(value.substr(0, 200));
        } else if (tag == "AC$CHROMATOGRAPHY") {
            if (NextWord(value) == "RETENTION_TIME") out.rtMinutes = RetentionMinutes(value);
        } else if (tag == "CH$FORMULA") {
            out.formulaHint = std::string(value.substr(0, 200));
        } else if (tag == "AC$INSTRUMENT_TYPE") {
            out.instrumentTypeHint = std::string(value.substr(0, 100));
        } else if (tag == "AC$MASS_SPECTROMETRY") {
            const std::string_view key = NextWord(value);
            const std::string_view word = NextWord(value);
            if (key == "MS_TYPE") msType = std::string(word.substr(0, 20));
            if (key == "ION_MODE") {
                out.polarity = word == "POSITIVE" ? 1 : word == "NEGATIVE" ? -1 : 0;
            }
        } else if (tag == "MS$FOCUSED_ION") {
            if (NextWord(value) == "PRECURSOR_TYPE") {
                out.precursorTypeHint = std::string(TrimBlanks(value).substr(0, 100));
            }
        } else if (tag == "PK$NUM_PEAK") {
            long long count = 0;
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), count);
            if (ec == std::errc() && end == value.data() + value.size() && count >= 0) {
                declaredPeaks = count;
            }
        } else if (tag == "PK$PEAK") {
            inPeaks = true;
            sawPeakBlock = true;
            peakBlockLine = number;
        }
        return true;
    });
    const auto failWith = [&](const std::string& what) {
        error = what;
        out = MeasuredSpectrum{};
        return false;
    };
    if (!lineError.empty()) return failWith(lineError);
    if (!sawPeakBlock) {
        return failWith(std::string(source) + ": no PK$PEAK block (not a MassBank record?)");
    }
    if (declaredPeaks >= 0 && static_cast<std::size_t>(declaredPeaks) != out.peaks.size()) {
        return failWith(std::string(source) + ": line " + std::to_string(peakBlockLine) +
                        ": PK$NUM_PEAK says " + std::to_string(declaredPeaks) +
                        " peaks, PK$PEAK lists " + std::to_string(out.peaks.size()) +
                        (sawEnd ? "" : " (the record is truncated: no \"//\" line)"));
    }
    if (out.peaks.empty()) return failWith(std::string(source) + ": PK$PEAK lists no peaks");
    if (msType == "MS" || msType == "MS1") {
        out.msLevel = 1;
    } else if (msType.size() == 3 && msType.compare(0, 2, "MS") == 0 && msType[2] >= '2' &&
               msType[2] <= '9') {
        out.msLevel = msType[2] - '0';
    }
    out.instrumentClass = InstrumentFromMassBankType(out.instrumentTypeHint, instrumentName);
    if (out.instrumentClass) {
        out.instrumentSource = "AC$INSTRUMENT_TYPE " + out.instrumentTypeHint;
        if (out.instrumentClass != InstrumentFromMassBankType(out.instrumentTypeHint, "")) {
            out.instrumentSource += ", AC$INSTRUMENT " + instrumentName;
        }
    }
    if (!msType.empty() && msType != "MS" && msType != "MS1") {
        out.notes.push_back("MS_TYPE is " + msType +
                            ": the peaks are fragments, not the isotope cluster of the molecule");
    }
    if (!sawEnd) out.notes.push_back("the record has no closing \"//\" line");
    SortPeaks(out.peaks);
    return true;
}

}  // namespace quarvex::io

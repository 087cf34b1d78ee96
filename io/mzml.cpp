// SPDX-License-Identifier: MIT
#include "io/mzml.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/numbers.h"
#include "io/centroid.h"
#include "io/mzml/offset_index.h"
#include "io/mzml/reader.h"

namespace quarvex::io {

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
    std::string indexProblem;  // why the file's index was not used, "" when it has none
    if (choice.kind != SpectrumChoice::Kind::RtRange) {
        bool handled = false;
        const bool ok =
            mzml::ReadThroughIndex(source, name, choice, out, error, handled, indexProblem);
        if (handled) {
            if (!ok) out = MeasuredSpectrum{};
            return ok;
        }
        out = MeasuredSpectrum{};
    }
    mzml::MzmlReader reader(name, choice, out);
    if (!mzml::Parse(source, 0, reader, name, error)) {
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
        out.index = -1;
        out.msLevel = 1;
        if (reader.m_bMixedAnalyzers) {
            out.instrumentClass.reset();
            out.instrumentSource.clear();
        }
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
                    : std::string(name) + ": no spectrum with " + mzml::ChoiceText(choice) +
                          " (the file holds " + std::to_string(reader.m_nSpectra) + " spectra)";
        return false;
    }
    if (!indexProblem.empty()) {
        out.notes.push_back("the offset index at the end of the file " + indexProblem +
                            ": the spectrum was found by reading the file from its start");
    }
    if (choice.kind == SpectrumChoice::Kind::Scan) {
        out.notes.push_back("taken: the first spectrum with scan=" + std::to_string(choice.number) +
                            " (" + out.description + "); " +
                            (indexProblem.empty() ? "the file has no index, later ones were "
                                                    "not searched"
                                                  : "later ones were not searched"));
    }
    return true;
}

bool ListMzml(ByteSource& source, std::string_view name, const SummaryVisitor& visit,
              std::string& error) {
    MeasuredSpectrum unused;
    const SpectrumChoice all;
    mzml::MzmlReader reader(name, all, unused);
    reader.m_pVisit = &visit;
    if (!mzml::Parse(source, 0, reader, name, error)) return false;
    if (!reader.m_bRootChecked) {
        error = std::string(name) + ": empty file";
        return false;
    }
    return true;
}

bool ListMzmlBytes(std::string_view bytes, std::string_view name, const SummaryVisitor& visit,
                   std::string& error) {
    MemorySource source(bytes);
    return ListMzml(source, name, visit, error);
}

bool ReadMzmlFile(const std::string& path, const SpectrumChoice& choice, MeasuredSpectrum& out,
                  std::string& error) {
    out = MeasuredSpectrum{};
    const std::unique_ptr<FileSource> source = FileSource::Open(path, error);
    if (!source) return false;
    return ReadMzml(*source, path, choice, out, error);
}

bool ReadMzmlBytes(std::string_view bytes, std::string_view name, const SpectrumChoice& choice,
                   MeasuredSpectrum& out, std::string& error) {
    MemorySource source(bytes);
    return ReadMzml(source, name, choice, out, error);
}

}  // namespace quarvex::io

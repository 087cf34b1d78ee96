// SPDX-License-Identifier: MIT
#include "cli/spectrum_output.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "cli/headless_dialog.h"
#include "cli/output.h"
#include "engine/numbers.h"
#include "io/measured_file.h"

namespace quarvex::cli {

namespace {

std::string Padded(std::string text, std::size_t width) {
    if (text.size() >= width) return text;
    return std::string(width - text.size(), ' ') + text;
}

const char* PolarityText(int polarity) { return polarity > 0 ? "+" : polarity < 0 ? "-" : ""; }

// A number for csv (empty when unknown).
void AppendCsvNumber(std::string& out, double value) {
    if (!std::isnan(value)) AppendShortest(out, value);
}

void AppendJsonOrNull(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "null";
    } else {
        AppendJsonNumber(out, value);
    }
}

constexpr const char* kListHeader =
    "Index   Scan  MS  Pol.  RT (min)    Peaks         Base m/z  Base intensity  Id\n";
constexpr const char* kListCsvHeader =
    "index,id,scan,ms_level,polarity,rt_minutes,profile,points,peaks,base_peak_mz,"
    "base_peak_intensity,problem\n";

// One row of the listing. Table: fixed columns, the id last (ids vary in length), a spectrum
// that could not be read with its problem after the id.
void AppendSummaryRow(std::string& out, OutputFormat format, const io::SpectrumSummary& s) {
    const bool hasBase = !std::isnan(s.basePeakMz);
    switch (format) {
        case OutputFormat::Csv:
            out += std::to_string(s.index) + ',';
            AppendCsvField(out, s.id);
            out += ',';
            if (s.scan >= 0) out += std::to_string(s.scan);
            out += ',';
            if (s.msLevel > 0) out += std::to_string(s.msLevel);
            out += ',' + std::string(PolarityText(s.polarity)) + ',';
            AppendCsvNumber(out, s.rtMinutes);
            out += s.bProfile ? ",profile," : ",centroid,";
            out += std::to_string(s.nPoints) + ',' + std::to_string(s.nPeaks) + ',';
            AppendCsvNumber(out, s.basePeakMz);
            out += ',';
            AppendCsvNumber(out, s.basePeakIntensity);
            out += ',';
            AppendCsvField(out, s.problem);
            out += '\n';
            return;
        case OutputFormat::Json:
            out += "{\"index\":" + std::to_string(s.index) + ",\"id\":";
            AppendJsonString(out, s.id);
            out += ",\"scan\":" + (s.scan >= 0 ? std::to_string(s.scan) : "null");
            out += ",\"ms_level\":" + (s.msLevel > 0 ? std::to_string(s.msLevel) : "null");
            out += ",\"polarity\":" + (s.polarity != 0 ? std::to_string(s.polarity) : "null");
            out += ",\"rt_minutes\":";
            AppendJsonOrNull(out, s.rtMinutes);
            out += s.bProfile ? ",\"profile\":true" : ",\"profile\":false";
            out += ",\"points\":" + std::to_string(s.nPoints) +
                   ",\"peaks\":" + std::to_string(s.nPeaks) + ",\"base_peak_mz\":";
            AppendJsonOrNull(out, s.basePeakMz);
            out += ",\"base_peak_intensity\":";
            AppendJsonOrNull(out, s.basePeakIntensity);
            if (!s.problem.empty()) {
                out += ",\"problem\":";
                AppendJsonString(out, s.problem);
            }
            out += "}\n";
            return;
        case OutputFormat::Table:
        case OutputFormat::Summary:  // refused before the run, as msp and mgf
        case OutputFormat::Msp:
        case OutputFormat::Mgf:
        case OutputFormat::Report:
            break;
    }
    out += Padded(std::to_string(s.index), 5) + "  " +
           Padded(s.scan >= 0 ? std::to_string(s.scan) : "-", 5) + "  " +
           Padded(s.msLevel > 0 ? std::to_string(s.msLevel) : "-", 2) + "  " +
           Padded(s.polarity != 0 ? PolarityText(s.polarity) : "-", 4) + "  " +
           Padded(std::isnan(s.rtMinutes) ? "-" : FixedText(s.rtMinutes, 4), 8) + "  " +
           Padded(std::to_string(s.nPeaks) + (s.bProfile ? "p" : " "), 8) + "  " +
           Padded(hasBase ? FixedText(s.basePeakMz, 5) : "-", 14) + "  " +
           Padded(hasBase ? FormatNumber("%.6g", s.basePeakIntensity) : "-", 14) + "  " + s.id;
    if (!s.problem.empty()) out += "  (" + s.problem + ")";
    out += '\n';
}

}  // namespace

Outcome RunListSpectra(const CliOptions& options, std::istream& /*in*/, std::ostream& out,
                       std::ostream& err) {
    OutputSink sink(out, options.output);
    if (!sink.Open(err)) return Outcome::OutputFailed;
    // The header comes with the first row, so that a file that cannot be read writes nothing.
    bool header = false;
    const auto writeHeader = [&] {
        if (header) return;
        header = true;
        if (options.format == OutputFormat::Csv) sink.Buffer() += kListCsvHeader;
        if (options.format == OutputFormat::Table) sink.Buffer() += kListHeader;
    };
    bool problems = false;
    const auto visit = [&](const io::SpectrumSummary& summary) {
        writeHeader();
        AppendSummaryRow(sink.Buffer(), options.format, summary);
        if (!summary.problem.empty()) {
            problems = true;
            err << options.spectrumFile << ": spectrum index=" << summary.index << ": "
                << summary.problem << '\n';
        }
        sink.FlushIfFull();
        return true;
    };
    io::MeasuredFormat format = io::MeasuredFormat::PeakList;
    std::string error;
    const bool read = io::ListMeasuredFile(options.spectrumFile, visit, format, error);
    if (!read) err << kProgram << ": " << error << '\n';
    if (read) writeHeader();
    if (!sink.Finish(err) || !read) return Outcome::OutputFailed;
    return problems ? Outcome::CalculationFailed : Outcome::Success;
}

Outcome RunShowSpectrum(const CliOptions& options, std::istream& /*in*/, std::ostream& out,
                        std::ostream& err) {
    OutputSink sink(out, options.output);
    if (!sink.Open(err)) return Outcome::OutputFailed;
    io::MeasuredSpectrum spectrum;
    io::SpectrumSummary summary;
    io::MeasuredFormat format = io::MeasuredFormat::PeakList;
    std::string error;
    if (!io::ReadSpectrumPeaks(options.spectrumFile, options.comparison.choice, spectrum, summary,
                               format, error)) {
        err << kProgram << ": " << error << '\n';
        return Outcome::OutputFailed;
    }
    if (!options.bQuiet) {
        for (const std::string& note : spectrum.notes) {
            err << options.spectrumFile << ": note: " << note << '\n';
        }
    }
    double tallest = 0;
    for (const MeasuredPeak& p : spectrum.peaks) tallest = std::max(tallest, p.intensity);
    const auto percent = [&](double intensity) {
        return tallest > 0 ? intensity / tallest * 100 : 0.0;
    };
    std::string& text = sink.Buffer();
    switch (options.format) {
        case OutputFormat::Csv:
            text += "mz,intensity,percent\n";
            for (const MeasuredPeak& p : spectrum.peaks) {
                AppendShortest(text, p.mz);
                text += ',';
                AppendShortest(text, p.intensity);
                text += ',';
                AppendShortest(text, percent(p.intensity));
                text += '\n';
                sink.FlushIfFull();
            }
            break;
        case OutputFormat::Json: {
            text += "{\"file\":";
            AppendJsonString(text, options.spectrumFile);
            text += ",\"spectrum\":";
            AppendJsonString(text, spectrum.description);
            text += ",\"summary\":";
            AppendSummaryRow(text, OutputFormat::Json, summary);
            text.pop_back();  // the row's line end
            text += ",\"peaks\":[";
            bool first = true;
            for (const MeasuredPeak& p : spectrum.peaks) {
                if (!first) text += ',';
                first = false;
                text += "{\"mz\":";
                AppendJsonNumber(text, p.mz);
                text += ",\"intensity\":";
                AppendJsonNumber(text, p.intensity);
                text += '}';
                sink.FlushIfFull();
            }
            text += "]}\n";
            break;
        }
        case OutputFormat::Table:
        case OutputFormat::Summary:  // refused before the run, as msp and mgf
        case OutputFormat::Msp:
        case OutputFormat::Mgf:
        case OutputFormat::Report: {
            const std::string what =
                spectrum.description.empty() ? std::string() : ", " + spectrum.description;
            text += "Spectrum: " + options.spectrumFile + what + ", " +
                    std::to_string(spectrum.peaks.size()) +
                    (summary.bProfile
                         ? " centroids of " + std::to_string(summary.nPoints) + " profile points"
                         : " peaks") +
                    '\n';
            text += "           m/z       Intensity        %\n";
            for (const MeasuredPeak& p : spectrum.peaks) {
                text += Padded(FixedText(p.mz, 5), 14) + "  " +
                        Padded(FormatNumber("%.6g", p.intensity), 14) + "  " +
                        Padded(FixedText(percent(p.intensity), 2), 7) + '\n';
                sink.FlushIfFull();
            }
            break;
        }
    }
    return sink.Finish(err) ? Outcome::Success : Outcome::OutputFailed;
}

}  // namespace quarvex::cli

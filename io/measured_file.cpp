// SPDX-License-Identifier: MIT
#include "io/measured_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "io/centroid.h"
#include "io/massbank.h"
#include "io/peak_list_text.h"
#include "io/text_lines.h"

namespace quarvex::io {

namespace {

// Opens `path` and tells its kind: mzML (the text is left unread), else the whole text of a
// MassBank record or peak list in `text`. False with a message naming the file.
bool OpenMeasuredFile(const std::string& path, MeasuredFormat& format, std::string& text,
                      std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": " + (errno != 0 ? std::strerror(errno) : "cannot be opened");
        return false;
    }
    std::string head(4096, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    if (head.size() >= 2 && head[0] == '\x1F' && head[1] == '\x8B') {
        error = path + ": the file is gzip-compressed; unpack it first (gunzip)";
        return false;
    }
    if (LooksLikeMzml(head)) {
        format = MeasuredFormat::Mzml;
        return true;
    }
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::size_t>(size) > kMaxTextBytes) {
        error = path + ": too large for a peak list or MassBank record (more than 256 MB)";
        return false;
    }
    text.assign(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    file.read(text.data(), size);
    if (file.gcount() != size) {
        error = path + ": could not be read";
        return false;
    }
    format = LooksLikeMassBank(text) ? MeasuredFormat::MassBank : MeasuredFormat::PeakList;
    return true;
}

}  // namespace

bool ReadMeasuredText(std::string_view text, std::string_view source, MeasuredSpectrum& out,
                      std::string& error) {
    if (LooksLikeMassBank(text)) return ReadMassBankRecord(text, source, out, error);
    return ReadPeakListText(text, source, out, error);
}

bool ReadMeasuredFile(const std::string& path, const SpectrumChoice& choice, MeasuredSpectrum& out,
                      MeasuredFormat& format, std::string& error) {
    out = MeasuredSpectrum{};
    std::string text;
    MeasuredFormat kind = MeasuredFormat::PeakList;
    if (!OpenMeasuredFile(path, kind, text, error)) return false;
    if (kind == MeasuredFormat::Mzml) {
        format = kind;
        return ReadMzmlFile(path, choice, out, error);
    }
    if (choice.kind != SpectrumChoice::Kind::Only) {
        error = path +
                ": --spectrum and --rt choose among the spectra of an mzML file; this "
                "file is not mzML";
        return false;
    }
    format = kind;
    return ReadMeasuredText(text, path, out, error);
}

bool ListMeasuredFile(const std::string& path, const SummaryVisitor& visit, MeasuredFormat& format,
                      std::string& error) {
    std::string text;
    if (!OpenMeasuredFile(path, format, text, error)) return false;
    if (format == MeasuredFormat::Mzml) {
        const std::unique_ptr<FileSource> source = FileSource::Open(path, error);
        return source && ListMzml(*source, path, visit, error);
    }
    MeasuredSpectrum spectrum;
    if (!ReadMeasuredText(text, path, spectrum, error)) return false;
    visit(SummarizeSpectrum(spectrum));
    return true;
}

bool ReadSpectrumPeaks(const std::string& path, const SpectrumChoice& choice, MeasuredSpectrum& out,
                       SpectrumSummary& summary, MeasuredFormat& format, std::string& error) {
    if (!ReadMeasuredFile(path, choice, out, format, error)) return false;
    summary = SummarizeSpectrum(out);
    if (out.bProfile) {
        out.peaks = CentroidProfile(out.peaks);
        out.bProfile = false;
    }
    return true;
}

}  // namespace quarvex::io

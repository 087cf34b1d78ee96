// SPDX-License-Identifier: MIT
#include "io/mzml/offset_index.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "io/mzml/reader.h"

namespace quarvex::io::mzml {

namespace {

constexpr std::size_t kMaxIndexBytes = std::size_t{256} << 20;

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

}  // namespace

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

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Does a <spectrum> element (not <spectrumList>) start at `at`?
bool StartsSpectrum(ByteSource& source, std::uint64_t at) {
    char head[16] = {};
    return source.ReadAt(at, head, 10) == 10 && std::string_view(head, 9) == "<spectrum" &&
           IsBlank(head[9]);
}

// The <spectrum> element at `at`, read without decoding through its end: its attributes and
// the byte after it into `probe`. False when none starts there, or its element is broken.
bool ProbeSpectrum(ByteSource& source, std::string_view name, std::uint64_t at, MzmlReader& probe) {
    if (!StartsSpectrum(source, at)) return false;
    probe.m_bFragment = true;
    probe.m_bProbe = true;
    std::string error;
    return Parse(source, at, probe, name, error) && probe.m_nProbeEnd > at;
}

// Blanks, then "</spectrumList" from `at`?
bool SpectrumListEndsAt(ByteSource& source, std::uint64_t at) {
    char text[256];
    const std::size_t got = source.ReadAt(at, text, sizeof text);
    std::size_t i = 0;
    while (i < got && IsBlank(text[i])) ++i;
    return std::string_view(text + i, got - i).substr(0, 14) == "</spectrumList";
}

std::string Quoted(std::string_view id) { return "\"" + std::string(id.substr(0, 200)) + "\""; }

}  // namespace

bool ReadThroughIndex(ByteSource& source, std::string_view name, const SpectrumChoice& choice,
                      MeasuredSpectrum& out, std::string& error, bool& handled,
                      std::string& problem) {
    handled = false;
    problem.clear();
    if (choice.kind == SpectrumChoice::Kind::RtRange) return false;
    std::vector<IndexEntry> entries;
    if (!ReadSpectrumIndex(source, entries)) return false;
    const long long n = static_cast<long long>(entries.size());

    // The head of the file: the param groups and instrument configurations that spectra refer
    // to, the spectrumList's count.
    SpectrumChoice exact = choice;
    exact.kind = SpectrumChoice::Kind::Only;
    MzmlReader header(name, exact, out);
    header.m_bHeaderOnly = true;
    if (!Parse(source, 0, header, name, error)) {
        handled = true;
        return false;
    }

    // Does the index cover every spectrum? Its count, and its last entry: the last spectrum.
    const std::string lists = "lists " + std::to_string(n) + " spectra";
    if (header.m_nListedCount >= 0 && header.m_nListedCount != n) {
        problem =
            lists + ", the spectrumList's count says " + std::to_string(header.m_nListedCount);
        return false;
    }
    MeasuredSpectrum unused;
    MzmlReader last(name, exact, unused);
    if (!ProbeSpectrum(source, name, entries.back().offset, last)) {
        problem = "points " + Quoted(entries.back().id) + " at byte " +
                  std::to_string(entries.back().offset) + ", where no spectrum starts";
        return false;
    }
    if (last.m_probed.id != entries.back().id || last.m_probed.index != n - 1) {
        problem = lists + "; its last, " + Quoted(entries.back().id) +
                  ", points at spectrum index=" + std::to_string(last.m_probed.index) + " (id " +
                  Quoted(last.m_probed.id) + ")";
        return false;
    }
    if (!SpectrumListEndsAt(source, last.m_nProbeEnd)) {
        problem = lists + ", and more follow its last, " + Quoted(entries.back().id);
        return false;
    }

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
                " spectra: " + std::string(kChooseSpectrum);
        return false;
    }
    if (found == entries.size()) {
        handled = true;
        error = std::string(name) + ": no spectrum with " + ChoiceText(choice) +
                " (the file holds " + std::to_string(entries.size()) + " spectra)";
        return false;
    }
    // Is the offset right? It must point at "<spectrum", and at the spectrum it names.
    const IndexEntry& entry = entries[found];
    if (!StartsSpectrum(source, entry.offset)) {
        problem = "points " + Quoted(entry.id) + " at byte " + std::to_string(entry.offset) +
                  ", where no spectrum starts";
        return false;
    }
    MzmlReader reader(name, exact, out);
    reader.m_bFragment = true;
    reader.m_groups = std::move(header.m_groups);
    reader.m_configs = std::move(header.m_configs);
    reader.m_strDefaultConfig = std::move(header.m_strDefaultConfig);
    if (!Parse(source, entry.offset, reader, name, error)) {
        handled = true;
        return false;
    }
    if (!reader.m_bDone) {
        handled = true;
        error = std::string(name) + ": " + ChoiceText(choice) + ": the spectrum is incomplete";
        return false;
    }
    if (out.id != entry.id ||
        (choice.kind == SpectrumChoice::Kind::Index && out.index != choice.number)) {
        problem = "points " + Quoted(entry.id) + " at spectrum index=" + std::to_string(out.index) +
                  " (id " + Quoted(out.id) + ")";
        out = MeasuredSpectrum{};
        return false;
    }
    handled = true;
    if (choice.kind == SpectrumChoice::Kind::Scan && matches > 1) {
        out.notes.push_back(
            std::to_string(matches) + " spectra have scan=" + std::to_string(choice.number) +
            " (scan numbers repeat across functions); taken: the first, id \"" + entry.id + "\"");
    }
    return true;
}

}  // namespace quarvex::io::mzml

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
                " spectra: " + std::string(kChooseSpectrum);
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

}  // namespace quarvex::io::mzml

// SPDX-License-Identifier: MIT
#include "engine/fine_structure.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "engine/fine/builder.h"
#include "engine/fine/element_models.h"
#include "engine/fine/listing.h"
#include "engine/fine/plan.h"
#include "engine/fine/special_functions.h"

namespace quarvex {

void FineStructure::AppendComposition(std::size_t index, std::string& out) const {
    AppendCompositionOf(m_codes[index], out);
}

char* FineStructure::WriteCompositionOf(std::uint64_t code, char* at) const {
    char* const start = at;
    for (const ElementPart& part : m_parts) {
        if (part.mask == 0 && part.texts[0].empty())
            continue;  // one composition, the most abundant
        const size_t i = static_cast<size_t>((code >> part.shift) & part.mask);
        const size_t length = part.texts[i].size();
        if (length == 0) continue;
        if (at != start) *at++ = ' ';
        // fixed-size pieces: no library call per text (a million rows have several each)
        const char* from = part.padded.data() + i * part.slot;
        for (size_t done = 0; done < length; done += 16) std::memcpy(at + done, from + done, 16);
        at += length;
    }
    return at;
}

void FineStructure::AppendCompositionOf(std::uint64_t code, std::string& out) const {
    bool first = true;
    for (const ElementPart& part : m_parts) {
        if (part.mask == 0 && part.texts[0].empty())
            continue;  // one composition, the most abundant
        const std::string& text = part.texts[static_cast<size_t>((code >> part.shift) & part.mask)];
        if (text.empty()) continue;
        if (!first) out += ' ';
        out += text;
        first = false;
    }
}

void FineStructure::IsotopeCounts(std::size_t index, std::vector<std::int32_t>& out) const {
    out.clear();
    const std::uint64_t code = m_codes[index];
    for (const ElementPart& part : m_parts) {
        const size_t i = static_cast<size_t>((code >> part.shift) & part.mask);
        const std::int32_t* c = &part.counts[i * static_cast<size_t>(part.isotopes)];
        out.insert(out.end(), c, c + part.isotopes);
    }
}

std::ptrdiff_t FineStructure::IndexOfCode(std::uint64_t code) const {
    if (code == kNoCode) return -1;
    const auto at = std::find(m_codes.begin(), m_codes.end(), code);
    return at == m_codes.end() ? -1 : at - m_codes.begin();
}

std::string FineStructure::Composition(std::size_t index) const {
    std::string text;
    AppendComposition(index, text);
    return text;
}

// The working memory of a structure used again (no pages to fault in, no allocations anew).
struct FineStructure::Work {
    fine::FinePlan plan;
    fine::Listing listing;
};

void FineStructure::WorkHolder::Drop(Work* work) { delete work; }

FineStructure::Work& FineStructure::WorkHolder::Get() {
    if (!m_p) m_p.reset(new Work);
    return *m_p;
}

namespace fine {

namespace {

std::function<bool(std::uint64_t)> ListingProgress(const WorkProgress& progress,
                                                   std::uint64_t total) {
    if (!progress) return {};
    return [&progress, total](std::uint64_t listed) {
        return progress(0.05 + 0.95 * static_cast<double>(listed) /
                                   static_cast<double>(std::max<std::uint64_t>(total, 1)));
    };
}

}  // namespace

void Builder::LayOut(const FinePlan& plan, FineStructure& out) {
    out.m_parts.resize(plan.models.size());
    out.m_nMaxComposition = 16;  // what the last 16-byte piece may overrun
    out.m_lightestMass = 0;
    out.m_monoisotopicMass = 0;
    out.m_lightestCode = 0;
    out.m_monoisotopicCode = 0;
    // The configuration of a marginal with every atom at isotope `isotope`, into `code`.
    const auto place = [](const Marginal& m, std::int64_t atoms, int isotope, std::uint64_t& code) {
        if (code == FineStructure::kNoCode) return;
        const size_t k = static_cast<size_t>(m.k);
        for (size_t i = 0; i < m.logp.size(); ++i) {
            if (m.counts[i * k + static_cast<size_t>(isotope)] == atoms) {
                code |= static_cast<std::uint64_t>(i) << m.shift;
                return;
            }
        }
        code = FineStructure::kNoCode;
    };
    for (size_t e = 0; e < plan.models.size(); ++e) {
        const Marginal& m = plan.marginals[e];
        FineStructure::ElementPart& part = out.m_parts[e];
        const ElementModel& model = plan.models[e];
        part.element = model.element;
        part.isotopes = m.k;
        const int lightest = static_cast<int>(
            std::min_element(model.mass.begin(), model.mass.end()) - model.mass.begin());
        out.m_lightestMass +=
            static_cast<double>(model.atoms) * model.mass[static_cast<size_t>(lightest)];
        out.m_monoisotopicMass +=
            static_cast<double>(model.atoms) * model.mass[static_cast<size_t>(model.major)];
        place(m, model.atoms, lightest, out.m_lightestCode);
        place(m, model.atoms, model.major, out.m_monoisotopicCode);
        part.shift = m.shift;
        part.mask = (std::uint64_t{1} << m.bits) - 1;
        part.counts = m.counts;
        const size_t n = m.logp.size();
        part.texts.resize(n);
        size_t longest = 0;
        for (size_t i = 0; i < n; ++i) {
            part.texts[i] = ConfigText(plan.models[e], &m.counts[i * static_cast<size_t>(m.k)]);
            longest = std::max(longest, part.texts[i].size());
        }
        part.slot = (longest / 16 + 1) * 16;
        part.padded.assign(n * part.slot, '\0');
        for (size_t i = 0; i < n; ++i)
            std::copy(part.texts[i].begin(), part.texts[i].end(),
                      part.padded.begin() + static_cast<std::ptrdiff_t>(i * part.slot));
        out.m_nMaxComposition += longest + 1;
    }
}

FineStructure::Work& Builder::Emptied(FineStructure& fine) {
    fine.m_peaks.clear();
    fine.m_codes.clear();
    fine.m_parts.clear();
    fine.m_total = 0;
    fine.m_lightestMass = fine.m_monoisotopicMass = 0;
    fine.m_lightestCode = fine.m_monoisotopicCode = FineStructure::kNoCode;
    return fine.m_work.Get();
}

HighResOutcome Builder::Compute(std::span<const ElementCount> counts, const FineLimit& limit,
                                FineStructure& out, std::string& error,
                                const WorkProgress& progress, size_t cap,
                                const IsotopeTable& table) {
    FineStructure::Work& work = Emptied(out);
    FinePlan& plan = work.plan;
    const HighResOutcome planned = PlanFine(counts, limit, cap, progress, plan, error, table);
    if (planned != HighResOutcome::Done) return planned;
    if (progress && !progress(0.05)) return HighResOutcome::Cancelled;
    out.m_peaks.reserve(static_cast<size_t>(plan.cut.count));
    out.m_codes.reserve(static_cast<size_t>(plan.cut.count));
    if (!ListPairs(plan.first, plan.second, plan.cut, FineOrder::ByMass, work.listing, &out.m_peaks,
                   &out.m_codes, {}, ListingProgress(progress, plan.cut.count))) {
        out = FineStructure{};
        return HighResOutcome::Cancelled;
    }
    for (const Isotopologue& p : out.m_peaks) out.m_total += p.probability;
    LayOut(plan, out);
    return HighResOutcome::Done;
}

HighResOutcome Builder::Stream(std::span<const ElementCount> counts, const FineLimit& limit,
                               FineStructure& layout, const FineSink& sink, std::string& error,
                               const WorkProgress& progress, FineOrder order,
                               const IsotopeTable& table) {
    FineStructure::Work& work = Emptied(layout);
    FinePlan& plan = work.plan;
    const HighResOutcome planned =
        PlanFine(counts, limit, kMaxIsotopologues, progress, plan, error, table);
    if (planned != HighResOutcome::Done) return planned;
    LayOut(plan, layout);
    layout.m_total = plan.cut.sum;
    if (progress && !progress(0.05)) return HighResOutcome::Cancelled;
    if (!ListPairs(plan.first, plan.second, plan.cut, order, work.listing, nullptr, nullptr, sink,
                   ListingProgress(progress, plan.cut.count))) {
        return HighResOutcome::Cancelled;
    }
    return HighResOutcome::Done;
}

}  // namespace fine

HighResOutcome ComputeFineStructure(std::span<const ElementCount> counts, const FineLimit& limit,
                                    FineStructure& out, std::string& error,
                                    const WorkProgress& progress, const IsotopeTable& table) {
    return fine::Builder::Compute(counts, limit, out, error, progress, kMaxIsotopologues, table);
}

HighResOutcome StreamFineStructure(std::span<const ElementCount> counts, const FineLimit& limit,
                                   FineStructure& layout, const FineSink& sink, std::string& error,
                                   const WorkProgress& progress, FineOrder order,
                                   const IsotopeTable& table) {
    return fine::Builder::Stream(counts, limit, layout, sink, error, progress, order, table);
}

double EstimateIsotopologues(std::span<const ElementCount> counts, const FineLimit& limit,
                             const IsotopeTable& table) {
    using namespace fine;
    std::vector<ElementModel> models;
    std::string error;
    if (!BuildModels(counts, models, error, table)) return 0;
    int dims = 0;
    double logRootDet = 0;
    GaussianShape(models, dims, logRootDet);
    return EstimateCount(dims, logRootDet, DeltaForLimit(dims, limit));
}

}  // namespace quarvex

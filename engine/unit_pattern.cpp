// SPDX-License-Identifier: MIT
#include "engine/unit_pattern.h"

#include <algorithm>
#include <new>
#include <utility>

namespace quarvex {

namespace {

constexpr std::string_view kMemoryCaption = "MEM Error";

}  // namespace

OutcomeMessage PatternOutcomeMessage(PatternOutcome outcome) {
    switch (outcome) {
        case PatternOutcome::Done:
        case PatternOutcome::Cancelled:
            break;
        case PatternOutcome::TooLarge:
            return {kFormulaTooLargeText, kFormulaErrorCaption};
        case PatternOutcome::TooManyPeaks:
            return {"Too many peaks for this intensity limit", kFormulaErrorCaption};
        case PatternOutcome::OutOfMemory:
            return {"Out of Memory!", kMemoryCaption};
    }
    return {};
}

PatternOutcome ComputeUnitPattern(std::span<const ElementCount> counts, float limit,
                                  PeakList& peaks, PeakList& scratch, int& nPeaks,
                                  const AtomProgress& progress, const IsotopeTable& table) {
    nPeaks = 0;
    long long totalAtoms = 0;
    for (const ElementCount& c : counts) totalAtoms += std::max(c.count, 0);
    if (totalAtoms > kMaxTotalAtoms) return PatternOutcome::TooLarge;

    if (!peaks) peaks.reset(new (std::nothrow) IsotopePeak[kPeakListCapacity]);
    if (!scratch) scratch.reset(new (std::nothrow) IsotopePeak[kPeakListCapacity]);
    if (!peaks || !scratch) return PatternOutcome::OutOfMemory;

    IsotopePeak* const lists[2] = {scratch.get(), peaks.get()};
    const ConvolutionResult result = ConvolveIsotopes(counts, limit, lists, progress, table);
    if (result.list == 0) std::swap(peaks, scratch);  // the finished list is kept
    switch (result.outcome) {
        case ConvolutionOutcome::Done:
            break;
        case ConvolutionOutcome::TooManyPeaks:
            return PatternOutcome::TooManyPeaks;
        case ConvolutionOutcome::OutOfMemory:
            return PatternOutcome::OutOfMemory;
        case ConvolutionOutcome::Cancelled:
            return PatternOutcome::Cancelled;
    }
    nPeaks = result.nPeaks;
    ScalePeaks(peaks.get(), nPeaks);
    return PatternOutcome::Done;
}

void ApplyCharge(IsotopePeak* peaks, int nPeaks, ChargeState charge) {
    if (charge == kNegative) {
        for (int i = 0; i < nPeaks; ++i) peaks[i].mass += kElectronMass;
    }
    if (charge == kPositive) {
        for (int i = 0; i < nPeaks; ++i) peaks[i].mass -= kElectronMass;
    }
}

bool UnitCalculator::Run(std::string_view formula, float limit, ChargeState charge,
                         UnitResult& result, const AtomProgress& progress,
                         std::string_view molecule, const Ion* ion) {
    result.charge = charge;
    result.z = 0;
    result.peaks.clear();
    result.weights.monoisotopic = 0;
    result.weights.average = 0;
    result.weights.percents.clear();
    result.messages.clear();
    result.bCancelled = false;
    result.bLabelled = false;
    m_nPeaks = 0;

    Formula& read = result.formula;
    read.Read(formula);
    result.dropped = read.Dropped();
    if (read.TooLong())
        result.messages.push_back({std::string(kFormulaTooLongText), kFormulaErrorCaption});
    if (!read.Ok()) {
        result.messages.push_back(
            {std::string(FormulaErrorText(read.Error())), kFormulaErrorCaption});
        return false;
    }
    std::span<const ElementCount> counts = read.Counts();
    const IsotopeTable* table = &IsotopeTable::BuiltIn();
    if (!m_labelling.Empty() || !m_table.IsBuiltIn()) {
        std::string error;
        const bool applied =
            ion ? result.labelled.ApplyToIon(m_table, m_labelling, molecule, *ion, counts, error)
                : result.labelled.Apply(m_table, m_labelling, counts, error);
        if (!applied) {
            result.messages.push_back({std::move(error), kLabelErrorCaption});
            return false;
        }
        result.bLabelled = true;
        counts = result.labelled.Counts();
        table = &result.labelled.Table();
    }
    const PatternOutcome outcome =
        ComputeUnitPattern(counts, limit, m_pPeaks, m_pScratch, m_nPeaks, progress, *table);
    const OutcomeMessage message = PatternOutcomeMessage(outcome);
    if (!message.text.empty())
        result.messages.push_back({std::string(message.text), message.caption});
    if (outcome == PatternOutcome::TooLarge) return false;  // refused as a formula: no weights
    if (outcome == PatternOutcome::Cancelled) result.bCancelled = true;
    ApplyCharge(m_pPeaks.get(), m_nPeaks, charge);
    if (result.bLabelled && !m_labelling.Empty()) {
        ComputeWeightFigures(counts, *table, charge, result.weights);
    } else {
        ComputeWeightFigures(read.Terms(), charge, result.weights, *table);
    }
    return true;
}

// By mass, as the window's rows stand after a calculation. Peaks lie at least the merge
// window apart, so their order by the double mass is their order by the six-decimal text
// the rows sort on.
void UnitCalculator::SortPeaks(UnitResult& result) {
    const IsotopePeak* peaks = m_pPeaks.get();
    m_order.resize(static_cast<size_t>(m_nPeaks));
    for (int i = 0; i < m_nPeaks; ++i) m_order[static_cast<size_t>(i)] = i;
    std::sort(m_order.begin(), m_order.end(), [peaks](int a, int b) {
        return peaks[a].mass < peaks[b].mass || (peaks[a].mass == peaks[b].mass && a < b);
    });
    result.peaks.reserve(m_order.size());
    for (const int i : m_order) result.peaks.push_back({peaks[i].mass, peaks[i].intensity});
}

bool UnitCalculator::Calculate(std::string_view formula, float limit, ChargeState charge,
                               UnitResult& result, const AtomProgress& progress) {
    if (!Run(formula, limit, charge, result, progress)) return false;
    SortPeaks(result);
    return result.Ok();
}

bool UnitCalculator::Calculate(std::string_view molecule, const Ion& ion, float limit,
                               UnitResult& result, const AtomProgress& progress) {
    std::string error;
    std::vector<std::string> dropped;
    if (!IonComposition(ion, molecule, m_strComposition, error, &dropped)) {
        result = UnitResult{};
        result.dropped = std::move(dropped);
        result.messages.push_back({std::move(error), kIonErrorCaption});
        return false;
    }
    const bool read = Run(m_strComposition, limit, kNeutral, result, progress, molecule, &ion);
    result.dropped = std::move(dropped);
    if (!read) return false;
    result.z = ion.charge;
    for (int i = 0; i < m_nPeaks; ++i)
        m_pPeaks[i].mass = MassToCharge(m_pPeaks[i].mass, ion.charge);
    result.weights.monoisotopic = MassToCharge(result.weights.monoisotopic, ion.charge);
    result.weights.average = MassToCharge(result.weights.average, ion.charge);
    SortPeaks(result);
    return result.Ok();
}

}  // namespace quarvex

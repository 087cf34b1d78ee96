// SPDX-License-Identifier: MIT
// Any sequence text, kind, ends and fixed modifications: a formula or a message, never a crash.
// A formula read back by the formula entry's term builder holds the counts returned, in Hill
// order, none of them 0.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "engine/sequence.h"
#include "engine/tables.h"
#include "engine/terms.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    using namespace quarvex;
    FuzzedDataProvider data(bytes, size);
    SequenceOptions options;
    options.kind =
        data.PickValueInArray({SequenceKind::Peptide, SequenceKind::Dna, SequenceKind::Rna});
    options.fivePrime = data.ConsumeBool() ? NucleicEnd::Phosphate : NucleicEnd::Hydroxyl;
    options.threePrime = data.ConsumeBool() ? NucleicEnd::Phosphate : NucleicEnd::Hydroxyl;
    for (int n = data.ConsumeIntegralInRange(0, 2); n > 0; --n) {
        options.fixedModifications.push_back(data.ConsumeRandomLengthString(40));
    }
    const std::string text = data.ConsumeRemainingBytesAsString();
    SequenceComposition composition;
    std::string error;
    if (!ParseSequence(text, options, composition, error)) {
        Check(!error.empty() && composition.formula.empty());
        return 0;
    }
    Check(composition.residues > 0 && !composition.counts.empty());
    TermList terms;
    terms.BuildTerms(composition.formula);
    Check(terms.Terms().size() == composition.counts.size());
    for (size_t i = 0; i < composition.counts.size(); ++i) {
        const ElementCount& count = composition.counts[i];
        Check(count.count > 0);
        Check(terms.Terms()[i].symbol == ElementAt(count.element).symbol);
        Check(terms.Terms()[i].count == count.count);
    }
    return 0;
}

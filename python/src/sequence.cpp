// SPDX-License-Identifier: MIT
// quarvex.Sequence: peptides, DNA and RNA read to a formula, and their patterns.
#include "engine/sequence.h"

#include "common.h"
#include "engine/tables.h"
#include "parts.h"
#include "unit.h"

namespace quarvex::python {

namespace {

struct SequenceData {
    std::string text;
    SequenceKind kind = SequenceKind::Peptide;
    SequenceComposition composition;
    WeightFigures weights;
};

const char* KindName(SequenceKind kind) {
    switch (kind) {
        case SequenceKind::Peptide:
            return "peptide";
        case SequenceKind::Dna:
            return "dna";
        case SequenceKind::Rna:
            return "rna";
    }
    return "peptide";
}

NucleicEnd ReadEnd(py::handle end, const char* argument) {
    const std::string_view text = TextView(end, argument);
    if (text == "hydroxyl") return NucleicEnd::Hydroxyl;
    if (text == "phosphate") return NucleicEnd::Phosphate;
    ThrowInput("an end is \"hydroxyl\" or \"phosphate\"", text, argument);
}

SequenceData ReadSequence(py::handle text, py::handle kind, py::handle fixed, py::handle fivePrime,
                          py::handle threePrime) {
    SequenceData data;
    const std::string_view given = TextView(text, "text");
    data.text = given;
    SequenceOptions options;
    const std::string_view kindText = TextView(kind, "kind");
    if (kindText == "peptide") {
        options.kind = SequenceKind::Peptide;
    } else if (kindText == "dna") {
        options.kind = SequenceKind::Dna;
    } else if (kindText == "rna") {
        options.kind = SequenceKind::Rna;
    } else {
        ThrowInput("kind is \"peptide\", \"dna\" or \"rna\"", kindText, "kind");
    }
    data.kind = options.kind;
    options.fivePrime = ReadEnd(fivePrime, "five_prime");
    options.threePrime = ReadEnd(threePrime, "three_prime");
    if (options.kind == SequenceKind::Peptide &&
        (options.fivePrime != NucleicEnd::Hydroxyl || options.threePrime != NucleicEnd::Hydroxyl)) {
        throw InputError("five_prime and three_prime are for DNA and RNA (kind=)");
    }
    if (PyUnicode_Check(fixed.ptr())) {
        options.fixedModifications.emplace_back(TextView(fixed, "fixed"));
    } else if (!fixed.is_none()) {
        for (py::handle item : fixed)
            options.fixedModifications.emplace_back(TextView(item, "fixed"));
    }
    std::string error;
    bool ok = false;
    {
        py::gil_scoped_release release;
        ok = ParseSequence(given, options, data.composition, error);
        if (ok) ComputeSequenceWeights(data.composition, data.weights);
    }
    if (!ok) ThrowInput(error, given, "text");
    return data;
}

// The pattern of the sequence's formula, moved by its mass modifications: by the delta for
// a molecule, by k x delta / |z| for an ion [kM...]z.
py::object SequencePattern(const SequenceData& s, py::handle ion, py::handle charge,
                           py::handle limit) {
    Ion parsed;
    const bool hasIon = ReadIon(ion, parsed, "ion");
    const ChargeState state = ReadCharge(charge, hasIon);
    const float intensityLimit = ReadLimit(limit);
    PatternResult result;
    Interrupts interrupts;
    bool done = false;
    {
        py::gil_scoped_release release;
        done = CalculatePattern(s.composition.formula, hasIon ? &parsed : nullptr, state,
                                intensityLimit, result, interrupts);
    }
    interrupts.ThrowIfInterrupted();
    if (!done) {
        result.formula = s.text;
        ThrowResultError(result, "formula");
    }
    const double shift = hasIon ? s.composition.massDelta * parsed.multiplier /
                                      std::abs(static_cast<double>(parsed.charge))
                                : s.composition.massDelta;
    if (shift != 0) {
        for (double& mz : result.mz) mz += shift;
        result.monoisotopic += shift;
        result.average += shift;
    }
    result.formula = s.text;
    return py::cast(std::move(result));
}

}  // namespace

void BindSequence(py::module_& m) {
    py::class_<SequenceData>(m, "Sequence", R"doc(A peptide, DNA or RNA sequence read to a formula.

What sequence() returns: the formula in Hill order, the sum of its mass modifications (a
modification given as a mass has no atoms: its delta moves every mass), the residues, and
the weights as the formula entry gives them, moved by the delta.
)doc")
        .def_readonly("text", &SequenceData::text, "The sequence as given.")
        .def_property_readonly(
            "kind", [](const SequenceData& s) { return KindName(s.kind); },
            "'peptide', 'dna' or 'rna'.")
        .def_property_readonly(
            "formula", [](const SequenceData& s) { return s.composition.formula; },
            "The composition in Hill order, 'C34H53N7O15'.")
        .def_property_readonly(
            "counts",
            [](const SequenceData& s) {
                py::dict counts;
                for (const ElementCount& c : s.composition.counts) {
                    counts[py::str(ElementAt(c.element).symbol)] = c.count;
                }
                return counts;
            },
            "Atoms per element, Hill order.")
        .def_property_readonly(
            "mass_delta", [](const SequenceData& s) { return s.composition.massDelta; },
            "The sum of the modifications given as masses, Da (0 without).")
        .def_property_readonly(
            "residues", [](const SequenceData& s) { return s.composition.residues; },
            "Amino acids or nucleotides.")
        .def_property_readonly(
            "monoisotopic_mass", [](const SequenceData& s) { return s.weights.monoisotopic; },
            "Monoisotopic mass, Da, with the mass delta.")
        .def_property_readonly(
            "average_mass", [](const SequenceData& s) { return s.weights.average; },
            "Average mass, Da, with the mass delta.")
        .def("pattern", &SequencePattern, py::arg("ion") = py::none(),
             py::arg("charge") = "neutral", py::arg("limit") = 1e-6,
             R"doc(pattern(ion=None, charge="neutral", limit=1e-6) -> Pattern

The unit-resolution pattern of the formula, as pattern() calculates it, every mass moved
by the mass delta (k x delta / |z| for an ion [kM...]z). Its .formula is the sequence.
)doc")
        .def("__repr__", [](const SequenceData& s) {
            return "<quarvex.Sequence " + std::string(KindName(s.kind)) + " " +
                   s.composition.formula + ">";
        });

    m.def("_sequence", &ReadSequence);
}

}  // namespace quarvex::python

// SPDX-License-Identifier: MIT
// The --find options as texts (m/z list, tolerance, ranges, rules, RDBE range, top, ions)
// through their parser; when they are good and the ranges small, a search with tight bounds
// whose every candidate must lie within the tolerance, inside the ranges, best first.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "cli/find_output.h"
#include "cli/options.h"
#include "engine/formula_finder.h"
#include "engine/ion.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace quarvex;

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    cli::FindTexts texts;
    texts.mz = data.ConsumeRandomLengthString(64);
    const bool mda = data.ConsumeBool();
    (mda ? texts.mda : texts.ppm) = data.ConsumeRandomLengthString(16);
    texts.given.push_back(mda ? "--mda" : "--ppm");
    texts.ranges = data.ConsumeRandomLengthString(96);
    if (data.ConsumeBool()) texts.given.push_back("--ranges");
    texts.rules = data.ConsumeRandomLengthString(40);
    if (data.ConsumeBool()) texts.given.push_back("--rules");
    texts.rdbe = data.ConsumeRandomLengthString(16);
    if (data.ConsumeBool()) texts.given.push_back("--rdbe");
    texts.top = data.ConsumeRandomLengthString(8);
    if (data.ConsumeBool()) texts.given.push_back("--top");
    texts.bNoRules = data.ConsumeBool() && data.ConsumeBool();
    texts.format = data.PickValueInArray({cli::OutputFormat::Table, cli::OutputFormat::Csv,
                                          cli::OutputFormat::Json, cli::OutputFormat::Report});
    const std::string ionText = data.ConsumeRandomLengthString(24);
    Ion ion;
    std::string error;
    if (!ionText.empty() && ParseIon(ionText, ion, error)) texts.ions.push_back(ion);

    cli::FindOptions options;
    const std::string problem = cli::CheckFindOptions(texts, options);
    if (!problem.empty()) return 0;
    // Searches over wide ranges are the benchmark's business: keep each run short.
    double compositions = 1;
    for (const ElementRange& range : options.finder.ranges) {
        compositions *= range.maxCount - range.minCount + 1.0;
    }
    if (compositions > 1e6 || options.targets.size() > 4) return 0;
    options.finder.maxCandidates = 2000;
    options.finder.maxSteps = 20000;
    FormulaFinder finder;
    Check(finder.Init(options.finder, error));
    for (const double target : options.targets) {
        for (const FinderIon& finderIon : options.ions) {
            std::vector<FinderCandidate> found;
            std::string message;
            if (finder.Find(target, finderIon, found, message) != FindOutcome::Done) continue;
            const double tolerance = finder.ToleranceAt(target);
            for (size_t i = 0; i < found.size(); ++i) {
                Check(std::fabs(found[i].mz - target) <= tolerance);
                if (i > 0) {
                    Check(std::fabs(found[i - 1].errorPpm) <= std::fabs(found[i].errorPpm));
                }
                for (const ElementCount& count : found[i].counts) {
                    bool inside = false;
                    for (const ElementRange& range : options.finder.ranges) {
                        if (range.element == count.element) {
                            inside = count.count >= range.minCount && count.count <= range.maxCount;
                        }
                    }
                    Check(inside);
                }
            }
        }
    }
    std::istringstream in;
    std::ostringstream out, err;
    cli::RunFind(options, in, out, err);
    return 0;
}

// SPDX-License-Identifier: MIT
// quarvex-cli at high resolution: --fine lists the isotopologues, --resolution the centroids
// at a resolving power, --profile the sampled curve.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "engine/fine_structure.h"
#include "engine/ion.h"
#include "engine/resolving_power.h"

namespace CLI {
class App;
}

namespace quarvex::cli {

class StderrMessageBoxes;

// The options as typed, read by the option parser.
struct HighResTexts {
    bool bFine = false;
    bool bProfile = false;
    std::string coverage;
    std::string threshold;
    std::string resolution;
    std::string instrument;
};

// What to calculate, once the texts are checked.
struct HighResRequest {
    enum class Mode { None, Fine, Centroids, Profile };
    Mode mode = Mode::None;
    FineLimit limit;
    ResolvingPower power;
};

void AddHighResOptions(CLI::App& app, HighResTexts& texts);

// Checks the high-resolution options and their combinations with the others; "" when they
// are fine (request filled), else the usage error naming the option.
std::string ReadHighResOptions(const CLI::App& app, const HighResTexts& texts,
                               HighResRequest& request);

// One run's formulas at high resolution, in one of the text formats ("report", "table",
// "csv", "json"). `flush` is called between rows so that a long listing is written out as it
// goes rather than held.
class HighResSession {
  public:
    // quiet: no notes about dropped symbols (as -q).
    HighResSession(const HighResRequest& request, const std::string& format,
                   const std::string& charge, bool ions, bool quiet, std::string& out,
                   std::ostream& err, std::function<void()> flush);
    ~HighResSession();
    HighResSession(const HighResSession&) = delete;
    HighResSession& operator=(const HighResSession&) = delete;

    // False when the formula failed (its message is then on standard error).
    bool Calculate(const std::string& formula, const Ion* ion);

  private:
    struct State;
    std::unique_ptr<State> m_pState;
};

}  // namespace quarvex::cli

// SPDX-License-Identifier: MIT
// Small-molecule formulas for throughput measurements: C5-40, H5-80, N0-6, O0-10, S0-2,
// from a fixed seed, the same on every platform (splitmix64, no standard distributions).
#pragma once

#include <cstdint>
#include <string>

namespace quarvex::bench {

class FormulaGenerator {
  public:
    explicit FormulaGenerator(std::uint64_t seed = 20240611) : m_state(seed) {}

    // "C23H41N2O5S1"; an element with count 0 is left out.
    std::string Next() {
        std::string formula;
        Append(formula, "C", Uniform(5, 40));
        Append(formula, "H", Uniform(5, 80));
        Append(formula, "N", Uniform(0, 6));
        Append(formula, "O", Uniform(0, 10));
        Append(formula, "S", Uniform(0, 2));
        return formula;
    }

    // `count` formulas, one a line.
    std::string Lines(int count) {
        std::string lines;
        for (int i = 0; i < count; ++i) {
            lines += Next();
            lines += '\n';
        }
        return lines;
    }

  private:
    static void Append(std::string& formula, const char* symbol, int count) {
        if (count == 0) return;
        formula += symbol;
        formula += std::to_string(count);
    }
    int Uniform(int low, int high) {
        const std::uint64_t span = static_cast<std::uint64_t>(high - low + 1);
        return low + static_cast<int>(NextRandom() % span);
    }
    std::uint64_t NextRandom() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t m_state;
};

}  // namespace quarvex::bench

// SPDX-License-Identifier: MIT
// quarvex-formulas [COUNT]: writes COUNT (default 10000) generated small-molecule formulas,
// one a line, the same on every run; input for timing quarvex-cli from standard input.
#include <cstdio>
#include <cstdlib>

#include "bench/formula_gen.h"

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    if (argc > 2 || count < 0 || count > 100000000) {
        std::fprintf(stderr, "usage: quarvex-formulas [COUNT]\n");
        return 2;
    }
    quarvex::bench::FormulaGenerator generator;
    for (long i = 0; i < count; ++i) std::printf("%s\n", generator.Next().c_str());
    return 0;
}

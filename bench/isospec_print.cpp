// SPDX-License-Identifier: MIT
// isospec-print FORMULA COVERAGE: IsoSpec's layered generator up to the coverage, one
// "mass,probability" line per isotopologue, numbers in the shortest form (std::to_chars)
// gathered in a buffer: the yardstick for quarvex-cli --fine --format csv.
#include <IsoSpec++/isoSpec++.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: isospec-print FORMULA COVERAGE\n");
        return 2;
    }
    const double coverage = std::strtod(argv[2], nullptr);
    IsoSpec::IsoLayeredGenerator generator(IsoSpec::Iso(argv[1]), 1000, 1000, true, coverage);
    std::string out;
    out.reserve(1 << 17);
    char number[32];
    double sum = 0;
    while (sum < coverage && generator.advanceToNextConfiguration()) {
        sum += generator.prob();
        out.append(number, std::to_chars(number, number + sizeof number, generator.mass()).ptr);
        out += ',';
        out.append(number, std::to_chars(number, number + sizeof number, generator.prob()).ptr);
        out += '\n';
        if (out.size() >= (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

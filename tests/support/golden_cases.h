// SPDX-License-Identifier: MIT
// The reference cases of tests/golden: cases.tsv and the expected texts of each case.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quarvex::testing {

struct GoldenCase {
    std::string name;
    std::string formula;
    std::string limit;
    std::string charge;  // "neutral", "positive" or "negative"
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The cases of `directory`/cases.tsv, in file order.
inline std::vector<GoldenCase> ReadGoldenCases(const std::string& directory) {
    std::istringstream in(ReadWholeFile(directory + "/cases.tsv"));
    std::vector<GoldenCase> cases;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        GoldenCase c;
        std::getline(fields, c.name, '\t');
        std::getline(fields, c.formula, '\t');
        std::getline(fields, c.limit, '\t');
        std::getline(fields, c.charge, '\t');
        cases.push_back(c);
    }
    return cases;
}

}  // namespace quarvex::testing

// SPDX-License-Identifier: MIT
// quarvex-cli in-process, and the standard output of a shell command (pdftotext, pdfinfo).
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/quarvex_cli.h"

namespace quarvex::testing {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Runs quarvex-cli with `args` and `input` on standard input. Test binaries built with
// QUARVEX_RENDER_MODULE_PATH load the rendering module from there.
inline CliRun RunCli(const std::vector<std::string>& args, const std::string& input = "") {
#ifdef QUARVEX_RENDER_MODULE_PATH
    setenv("QUARVEX_RENDER_MODULE", QUARVEX_RENDER_MODULE_PATH, 1);
#endif
    std::vector<const char*> argv{"quarvex-cli"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::RunQuarvexCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return {status, out.str(), err.str()};
}

// The lines of an output, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

inline std::string Shell(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
    return text;
}

}  // namespace quarvex::testing

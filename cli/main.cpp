// SPDX-License-Identifier: MIT
// quarvex-cli: the calculation of the window, without the window. See --help.
#include <iostream>

#include "cli/quarvex_cli.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return quarvex::cli::RunQuarvexCli(argc, argv, std::cin, std::cout, std::cerr);
}

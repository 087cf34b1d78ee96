# SPDX-License-Identifier: MIT
# Project-wide compile settings as INTERFACE targets.
add_library(quarvex_warnings INTERFACE)
add_library(quarvex::warnings ALIAS quarvex_warnings)
target_compile_options(quarvex_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  # GCC 12 reports std::string concatenations as overlapping memcpy at -O2 and above (a known
  # false positive of -Wrestrict).
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

# Results are exact to the last bit: every float and double operation must round
# as written, so no contraction into fused multiply-adds and no fast-math.
add_library(quarvex_fp INTERFACE)
add_library(quarvex::fp ALIAS quarvex_fp)
target_compile_options(quarvex_fp INTERFACE -ffp-contract=off -fno-fast-math)

if(QUARVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzzing: every library is instrumented for coverage and sanitizers; the fuzz targets add
# libFuzzer's main (fuzz/CMakeLists.txt).
if(QUARVEX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

// SPDX-License-Identifier: MIT
// Formula text pasted from documents, made readable for the term builder.
#pragma once

#include <string>
#include <string_view>

namespace quarvex {

// Reads UTF-8 formula text the way a chemist writes it and returns the ASCII form that the
// formula entry works with: the subscript digits U+2080 to U+2089 become "0" to "9", and the
// dots used for hydrates -- the middle dot U+00B7, the bullet U+2022 and the bullet operator
// U+2219 -- become the period. "C₆H₁₂O₆" -> "C6H12O6", "CuSO₄·5H₂O" -> "CuSO4.5H2O".
// Every other byte is kept as it is; the term builder skips what is not an ASCII letter or
// digit. The window's formula entry and quarvex-cli both call it on the text they get.
std::string NormalizeFormulaText(std::string_view utf8);

}  // namespace quarvex

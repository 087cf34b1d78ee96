// SPDX-License-Identifier: MIT
// Control numbers of the main dialog (the labels that a calculation writes are in
// app/calculation_display.h).
#pragma once

namespace quarvex {

inline constexpr int IDC_FORMULA = 1000;          // formula edit, up to 1024 characters
inline constexpr int IDC_INTENSITY_LIMIT = 1003;  // intensity-limit edit, up to 28 characters
inline constexpr int IDC_SUMMARY_LIST = 1067;     // the hidden summary list box
inline constexpr int IDC_RESULTS_LIST = 2029;     // the results table

inline constexpr int kFormulaMaxChars = 1024;
inline constexpr int kIntensityLimitMaxChars = 28;

}  // namespace quarvex

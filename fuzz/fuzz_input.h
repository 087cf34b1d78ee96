// SPDX-License-Identifier: MIT
// Splits a fuzz input into the texts a user can type: the formula (up to 1024 characters,
// the formula entry's size), the intensity limit (up to 28) and a charge choice.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "engine/isotope_pattern.h"

namespace quarvex::fuzz {

struct TypedInput {
    std::string formula;
    std::string limit;
    ChargeState charge = kNeutral;
};

inline TypedInput ReadTypedInput(FuzzedDataProvider& data) {
    TypedInput input;
    input.charge = data.PickValueInArray({kNeutral, kPositive, kNegative});
    input.limit = data.ConsumeRandomLengthString(28);
    input.formula = data.ConsumeRandomLengthString(1024);
    return input;
}

}  // namespace quarvex::fuzz

// SPDX-License-Identifier: MIT
// Long work: its progress reports (which can cancel it) and how the high-resolution work ends.
#pragma once

#include <functional>

namespace quarvex {

// Progress of long work: called every few milliseconds with the fraction done (0..1);
// return false to cancel. May be empty.
using WorkProgress = std::function<bool(double fractionDone)>;

// Done; TooMany: the request would pass a memory bound (with a message saying what to lower);
// Cancelled: the progress callback said stop; BadInput: with a message naming the problem.
enum class HighResOutcome { Done, TooMany, Cancelled, BadInput };

}  // namespace quarvex

// SPDX-License-Identifier: MIT
// High resolution, all of it: the fine structure, the resolving power, the profiles and the
// centroids. Kept for code written against it; include the header of what you use instead.
#pragma once

#include "engine/centroids.h"
#include "engine/fine_structure.h"
#include "engine/resolving_power.h"
#include "engine/work_progress.h"

// SPDX-License-Identifier: MIT
// Profiles: the sampled curve, the method chosen for each molecule size, and the requests
// refused at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/centroids.h"
#include "tests/support/high_res_cases.h"

namespace quarvex {
namespace {

using test::Counts;
using test::kCaffeine;
using test::kInsulin;

// The profile: m/z ascending, tallest point 100, several points per FWHM, and the large
// molecules done without listing their isotopologues.
TEST(Profile, SamplingAndMethods) {
    struct Case {
        const char* name;
        std::vector<ElementCount> counts;
        double r;
        ProfileMethod method;
    };
    const Case cases[] = {
        {"caffeine 60k", kCaffeine, 60000, ProfileMethod::Isotopologues},
        {"insulin 100k", kInsulin, 100000, ProfileMethod::Binned},
        {"assembly 10k",
         Counts({{"C", 50000}, {"H", 80000}, {"N", 14000}, {"O", 15000}, {"S", 400}}), 10000,
         ProfileMethod::Binned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HighResPattern pattern;
        ResolvingPower power;
        power.r = c.r;
        std::string error;
        ASSERT_EQ(ComputeHighResPattern(c.counts, 0, power, pattern, error), HighResOutcome::Done)
            << error;
        EXPECT_EQ(pattern.method, c.method);
        ASSERT_GT(pattern.profileMz.size(), 20u);
        ASSERT_EQ(pattern.profileMz.size(), pattern.profileIntensity.size());
        EXPECT_TRUE(std::is_sorted(pattern.profileMz.begin(), pattern.profileMz.end()));
        EXPECT_DOUBLE_EQ(
            *std::max_element(pattern.profileIntensity.begin(), pattern.profileIntensity.end()),
            100);
        // ten points per FWHM (at the lightest peak), or a jump over a stretch where the curve is
        // nil
        const double step = pattern.profileMz[1] - pattern.profileMz[0];
        const double fwhm = power.FwhmAt(pattern.centroids.front().mz);
        EXPECT_GT(step, 0.9 * fwhm / 10);
        EXPECT_LT(step, 1.0001 * fwhm / 10);
        for (size_t i = 1; i < pattern.profileMz.size(); ++i) {
            const double gap = pattern.profileMz[i] - pattern.profileMz[i - 1];
            EXPECT_TRUE(std::fabs(gap - step) < 1e-6 * step || gap > 5 * step) << i;
        }
        double tallest = 0;
        for (const Centroid& centroid : pattern.centroids)
            tallest = std::max(tallest, centroid.intensity);
        EXPECT_DOUBLE_EQ(tallest, 100);
    }
}

// The albumin at R = 1e8 would need millions of isotopologues or a million bins: refused at
// once, with a message, rather than worked on for minutes.
TEST(Profile, UnresolvableRequestsAreRefusedAtOnce) {
    HighResPattern pattern;
    ResolvingPower power;
    power.r = 1e8;
    std::string error;
    const auto albumin = Counts({{"C", 2934}, {"H", 4615}, {"N", 781}, {"O", 897}, {"S", 39}});
    EXPECT_EQ(ComputeHighResPattern(albumin, 0, power, pattern, error), HighResOutcome::TooMany);
    EXPECT_NE(error.find("lower it"), std::string::npos);
    EXPECT_TRUE(pattern.centroids.empty());
    power.r = -1;
    EXPECT_EQ(ComputeHighResPattern(kCaffeine, 0, power, pattern, error), HighResOutcome::BadInput);
}

}  // namespace
}  // namespace quarvex

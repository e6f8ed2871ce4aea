/*
 * Checks how a pair of link margins is judged and how the SDK's completion map becomes such a
 * pair. Judging clamps forward to 0..410 and reverse to 0..250, then asks for at least 150 and 90.
 * Reading a map first looks at its result code: 0 yields the margins, while a missing, null or
 * nonzero code throws a GmslMarginFailure.
 */
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_result.h"

#include <gtest/gtest.h>

#include "features/gmsl_link_margin/data/datasources/gmsl_margin_datasource.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_failures.h"

namespace zv {
namespace {

struct PassRuleCase {
    int forward;
    int reverse;
    // The margins after clamping, as the pass margin getters return them.
    int forwardShown;
    int reverseShown;
    bool forwardPasses;
    bool reversePasses;
};

TEST(GmslMarginResultTest, PassRuleClampsBeforeJudging) {
    const PassRuleCase cases[] = {
        {150, 90, 150, 90, true, true},    // both minimums pass
        {149, 90, 149, 90, false, true},   // one below the forward minimum
        {150, 89, 150, 89, true, false},   // one below the reverse minimum
        {500, 300, 410, 250, true, true},  // above the scales counts as their ends
        {-5, -5, 0, 0, false, false},      // negative counts as 0
        {410, 250, 410, 250, true, true},
    };
    for (const auto& c : cases) {
        const GmslMarginResult r{c.forward, c.reverse};
        SCOPED_TRACE(testing::Message() << c.forward << "/" << c.reverse);
        // For 500/300 the record still says 500 while forwardPassMargin() gives 410; clamping
        // happens on reading, not on storing.
        EXPECT_EQ(r.forward, c.forward) << "the record keeps the raw value";
        EXPECT_EQ(r.forwardPassMargin(), c.forwardShown);
        EXPECT_EQ(r.reversePassMargin(), c.reverseShown);
        EXPECT_EQ(r.forwardPasses(), c.forwardPasses);
        EXPECT_EQ(r.reversePasses(), c.reversePasses);
        // Both directions must pass: 149/90 fails overall although its reverse side is good.
        EXPECT_EQ(r.overallPasses(), c.forwardPasses && c.reversePasses);
    }
}

TEST(GmslMarginResultTest, CompletionMapIsReadIntoTheResultOrAFailure) {
    EXPECT_EQ(gmslMarginResultFromCompletion(EncodableMap{{"result", 0}, {"forward", 320}, {"reverse", 140}}),
              (GmslMarginResult{320, 140}));
    // Numbers may come as doubles or 64-bit integers; doubles are truncated.
    EXPECT_EQ(gmslMarginResultFromCompletion(
                  EncodableMap{{"result", int64_t{0}}, {"forward", 151.9}, {"reverse", int64_t{95}}}),
              (GmslMarginResult{151, 95}));
    // A missing or null margin reads as 0, so the result fails.
    const GmslMarginResult missing =
        gmslMarginResultFromCompletion(EncodableMap{{"result", 0}, {"reverse", EncodableValue()}});
    EXPECT_EQ(missing, (GmslMarginResult{0, 0}));
    EXPECT_FALSE(missing.overallPasses());

    // Turns either outcome into text, so a map that wrongly succeeds shows up as "no failure".
    // Other exception types are not caught and fail the test.
    const auto failureText = [](const EncodableMap& completion) -> QString {
        try {
            gmslMarginResultFromCompletion(completion);
        } catch (const GmslMarginFailure& f) {
            return f.toText();
        }
        return QStringLiteral("no failure");
    };
    // Without a result code, margins as good as 300/200 must not count as a pass; the code reads
    // as -1.
    EXPECT_EQ(failureText(EncodableMap{{"forward", 300}, {"reverse", 200}}),
              "Failed to run GMSL link margin test. (code: -1)");
    EXPECT_EQ(failureText(EncodableMap{{"result", EncodableValue()}}),
              "Failed to run GMSL link margin test. (code: -1)");
    // A code that is present goes into the text unchanged, and the margins beside it are ignored.
    EXPECT_EQ(failureText(EncodableMap{{"result", -3}, {"forward", 300}, {"reverse", 200}}),
              "Failed to run GMSL link margin test. (code: -3)");
}

}  // namespace
}  // namespace zv

/*
 * Checks what SharpgaugePlugin adds around its entry point, using a fake function in place of the
 * real one. A test puts a number in g_answer, calls evaluateFrame, and then looks at the score,
 * the exception or the arguments that fakeEvaluate stored in g_seen. Both globals keep their
 * values from one test to the next, so each test sets the answer it depends on before it calls the
 * plugin.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sharpgauge/sharpgauge.h"

using namespace zv;

namespace {

// What the fake entry point answers and what it was given.
struct Seen {
    // Only the address is kept, for comparison; the bytes belong to the test that made the call.
    const std::uint8_t* frame = nullptr;
    // The algorithm starts at -1 because 0 is a real code, so an untouched record cannot pass for
    // tenengrad.
    std::int32_t size = 0, width = 0, height = 0, format = 0, algorithm = -1, trailing = 0;
    double x = -1, y = -1, w = -1, h = -1;
};
double g_answer = 0;
Seen g_seen;

double fakeEvaluate(const std::uint8_t* frame, std::int32_t size, std::int32_t width, std::int32_t height,
                    std::int32_t format, std::int32_t algorithm, double x, double y, double w, double h,
                    std::int32_t trailing) {
    // The braces fill Seen in declaration order, where trailing comes before x although it is the
    // last parameter. Moving a member of Seen means moving its value here too.
    g_seen = {frame, size, width, height, format, algorithm, trailing, x, y, w, h};
    return g_answer;
}

}  // namespace

TEST(SharpgaugeBridgeTest, PassesEveryArgumentInOrder) {
    const std::uint8_t frame[4] = {1, 2, 3, 4};
    g_answer = 12.5;
    SharpgaugePlugin plugin(&fakeEvaluate);
    const auto result = plugin.evaluateFrame(SharpgaugeAlgorithm::laplacian, frame, 4, 2, 1, 1,
                                             SharpgaugeRoi{0.1, 0.2, 0.3, 0.4});
    EXPECT_DOUBLE_EQ(result.score, 12.5);
    // The fake may return within one clock tick, so an elapsed time of 0 has to be accepted.
    EXPECT_GE(result.elapsed.count(), 0);
    EXPECT_EQ(g_seen.frame, frame);
    EXPECT_EQ(g_seen.size, 4);
    EXPECT_EQ(g_seen.width, 2);
    EXPECT_EQ(g_seen.height, 1);
    EXPECT_EQ(g_seen.format, 1);
    EXPECT_EQ(g_seen.algorithm, 2);
    EXPECT_DOUBLE_EQ(g_seen.x, 0.1);
    EXPECT_DOUBLE_EQ(g_seen.y, 0.2);
    EXPECT_DOUBLE_EQ(g_seen.w, 0.3);
    EXPECT_DOUBLE_EQ(g_seen.h, 0.4);
    // evaluateFrame takes seven arguments and the entry point eleven: the region spreads into
    // four, and this last one is supplied by the wrapper itself.
    EXPECT_EQ(g_seen.trailing, 2);
}

TEST(SharpgaugeBridgeTest, AlgorithmCodesAndDebugTexts) {
    g_answer = 1;
    SharpgaugePlugin plugin(&fakeEvaluate);
    const std::uint8_t frame[1] = {0};
    // The row's position is the code expected at the entry point, so the order matters: tenengrad
    // 0, brenner 1, laplacian 2.
    const std::vector<std::pair<SharpgaugeAlgorithm, const char*>> rows{
        {SharpgaugeAlgorithm::tenengrad, "SharpgaugeAlgorithm.tenengrad"},
        {SharpgaugeAlgorithm::brenner, "SharpgaugeAlgorithm.brenner"},
        {SharpgaugeAlgorithm::laplacian, "SharpgaugeAlgorithm.laplacian"},
    };
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        plugin.evaluateFrame(rows[i].first, frame, 1, 1, 1, 9, {});
        EXPECT_EQ(g_seen.algorithm, i);
        EXPECT_EQ(debugText(rows[i].first), QString::fromLatin1(rows[i].second));
    }
}

TEST(SharpgaugeBridgeTest, NegativeAnswersRaiseTheirMessages) {
    struct Row {
        double answer;
        int code;
        const char* message;
    };
    // The sign is judged on the double, and the code is the answer cut toward zero: -3.7 gives -3,
    // while -0.5 gives code 0 and is still an error. Minus infinity has no int value and a plain
    // cast would be undefined, so the lowest int is expected.
    const std::vector<Row> rows{
        {-1.0, -1, "Focus assist received invalid frame parameters."},
        {-2.0, -2, "Focus assist does not support this frame format yet."},
        {-3.0, -3, "Focus assist could not resolve a valid ROI."},
        {-4.0, -4, "Focus assist does not support the selected algorithm."},
        {-5.0, -5, "Focus assist could not decode this MJPG frame."},
        {-6.0, -6, "Focus assist failed to evaluate this frame."},
        {-0.5, 0, "Focus assist failed to evaluate this frame."},
        {-3.7, -3, "Focus assist could not resolve a valid ROI."},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<int>::min(),
         "Focus assist failed to evaluate this frame."},
    };
    SharpgaugePlugin plugin(&fakeEvaluate);
    const std::uint8_t frame[1] = {0};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        g_answer = row.answer;
        try {
            plugin.evaluateFrame(SharpgaugeAlgorithm::tenengrad, frame, 1, 1, 1, 9, {});
            // Reached only when nothing was thrown. It does not end the test, so the remaining
            // rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const SharpgaugePluginException& e) {
            EXPECT_EQ(e.code(), row.code);
            EXPECT_EQ(e.message(), QString::fromLatin1(row.message));
            EXPECT_EQ(errorText(e), QString::fromLatin1(row.message) + QStringLiteral(" (code: ") +
                                        QString::number(row.code) + QStringLiteral(")"));
        }
    }
}

TEST(SharpgaugeBridgeTest, ZeroIsAScoreAndNotANumberIsAnErrorOfItsOwn) {
    SharpgaugePlugin plugin(&fakeEvaluate);
    const std::uint8_t frame[1] = {0};
    // Zero is the boundary: the lowest answer that still counts as a score.
    g_answer = 0.0;
    EXPECT_DOUBLE_EQ(plugin.evaluateFrame(SharpgaugeAlgorithm::brenner, frame, 1, 1, 1, 9, {}).score, 0.0);
    // NaN is not less than zero, so a check for negative answers alone would let it through as a
    // score.
    g_answer = std::nan("");
    EXPECT_THROW(plugin.evaluateFrame(SharpgaugeAlgorithm::brenner, frame, 1, 1, 1, 9, {}), StateError);
}

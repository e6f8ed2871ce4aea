#pragma once

#include <algorithm>

namespace zv {

// One link-margin measurement in millivolts, kept as the SDK reported it. Every judgement clamps
// first: a negative margin counts as 0, one above the scale as the scale's end.
struct GmslMarginResult {
    static constexpr int kForwardScaleMax = 410;
    static constexpr int kForwardMinimum = 150;
    static constexpr int kReverseScaleMax = 250;
    static constexpr int kReverseMinimum = 90;

    // Shown as "Streaming Quality (DES)".
    int forward = 0;
    // Shown as "Communication Quality (SER)".
    int reverse = 0;

    int forwardPassMargin() const { return std::clamp(forward, 0, kForwardScaleMax); }
    bool forwardPasses() const { return forwardPassMargin() >= kForwardMinimum; }
    int reversePassMargin() const { return std::clamp(reverse, 0, kReverseScaleMax); }
    bool reversePasses() const { return reversePassMargin() >= kReverseMinimum; }
    bool overallPasses() const { return forwardPasses() && reversePasses(); }

    friend bool operator==(const GmslMarginResult&, const GmslMarginResult&) = default;
};

}  // namespace zv

/*
 * Lays out a result as two display cards, taking margins, limits and verdicts from the result
 * without judging them again.
 */
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_metric_card_view_model.h"

namespace zv {

std::array<GmslMarginMetricCardViewModel, 2> GmslMarginMetricCardViewModel::cardsOf(
    const GmslMarginResult& result) {
    // Values are matched to fields by position. Max and threshold are both int, so swapping them
    // would still compile.
    return {{
        {QStringLiteral("Communication Quality (SER)"), result.reversePassMargin(),
         GmslMarginResult::kReverseScaleMax, GmslMarginResult::kReverseMinimum, result.reversePasses()},
        {QStringLiteral("Streaming Quality (DES)"), result.forwardPassMargin(),
         GmslMarginResult::kForwardScaleMax, GmslMarginResult::kForwardMinimum, result.forwardPasses()},
    }};
}

}  // namespace zv

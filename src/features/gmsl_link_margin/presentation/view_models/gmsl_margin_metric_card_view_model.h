#pragma once

#include <array>

#include <QString>

#include "features/gmsl_link_margin/domain/entities/gmsl_margin_result.h"

namespace zv {

// What one metric card shows: the clamped margin on its scale against the minimum required margin.
struct GmslMarginMetricCardViewModel {
    QString title;
    int value = 0;
    int max = 0;
    int threshold = 0;
    bool passes = false;

    // The two cards of a result in display order: SER (reverse) above DES (forward).
    static std::array<GmslMarginMetricCardViewModel, 2> cardsOf(const GmslMarginResult& result);

    friend bool operator==(const GmslMarginMetricCardViewModel&,
                           const GmslMarginMetricCardViewModel&) = default;
};

}  // namespace zv

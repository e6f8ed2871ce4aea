/*
 * Holds the choice as plain indexes and a flag, and makes changed copies of it without checking
 * them against a catalog.
 */
#pragma once

#include <optional>

namespace zv {

// The user's driver choice by position in the loaded catalog. The dialog starts from (0, 0, 0, off).
struct OnlineDriverSelection {
    int selectedCategoryIndex = 0;
    // Counts within the chosen category's models, as the option index below counts within the
    // chosen model's options.
    int selectedModelIndex = 0;
    int selectedDriverOptionIndex = 0;
    bool useRaspberryPiTwoLaneProfile = false;

    // An argument left out keeps its value: copyWith(2) on (0, 1, 3, off) gives (2, 1, 3, off).
    // The lower indexes are not reset, so they may not fit the new category until normalized.
    OnlineDriverSelection copyWith(std::optional<int> categoryIndex = std::nullopt,
                                   std::optional<int> modelIndex = std::nullopt,
                                   std::optional<int> driverOptionIndex = std::nullopt,
                                   std::optional<bool> twoLaneProfile = std::nullopt) const {
        return {categoryIndex.value_or(selectedCategoryIndex), modelIndex.value_or(selectedModelIndex),
                driverOptionIndex.value_or(selectedDriverOptionIndex),
                twoLaneProfile.value_or(useRaspberryPiTwoLaneProfile)};
    }
    bool operator==(const OnlineDriverSelection&) const = default;
};

}  // namespace zv

#pragma once

#include <optional>

#include <QSet>
#include <QString>
#include <QStringList>

namespace zv {

// What a ThemedDropdown shows. Immutable value.
struct DropdownConfig {
    static constexpr int kDefaultItemHeight = 45;

    QStringList items;
    QSet<int> disabledIndices;
    std::optional<int> selectedIndex;
    std::optional<QString> hintText;
    bool isLoading = false;
    bool isDisabled = false;
    std::optional<int> width;
    std::optional<int> itemHeight;
    std::optional<int> maxMenuHeight;
    // Pixel size of the closed field's text, for a drop-down among smaller table text; 15 when absent.
    std::optional<int> fieldFontSize;

    bool isItemDisabled(int index) const { return disabledIndices.contains(index); }
    // The item at selectedIndex when it lies within the list.
    std::optional<QString> selectedText() const;
    // selectedIndex when it lies within the list.
    std::optional<int> effectiveSelectedIndex() const;
    int effectiveItemHeight() const { return itemHeight.value_or(kDefaultItemHeight); }
    int effectiveMaxMenuHeight() const { return maxMenuHeight.value_or(4 * effectiveItemHeight()); }
    // An omitted argument keeps its value.
    DropdownConfig copyWith(std::optional<QString> hintText = std::nullopt,
                            std::optional<int> width = std::nullopt) const;

    bool operator==(const DropdownConfig&) const = default;
};

}  // namespace zv

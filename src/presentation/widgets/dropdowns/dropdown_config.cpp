/*
 * Guards the selected index against the item list, so an out-of-range value such as 3 with three
 * items reads as no selection.
 */
#include "presentation/widgets/dropdowns/dropdown_config.h"

namespace zv {

std::optional<int> DropdownConfig::effectiveSelectedIndex() const {
    if (selectedIndex && *selectedIndex >= 0 && *selectedIndex < items.size()) return selectedIndex;
    return std::nullopt;
}

std::optional<QString> DropdownConfig::selectedText() const {
    if (auto i = effectiveSelectedIndex()) return items.at(*i);
    return std::nullopt;
}

DropdownConfig DropdownConfig::copyWith(std::optional<QString> newHintText,
                                        std::optional<int> newWidth) const {
    DropdownConfig c = *this;
    // Because none means keep, a copy cannot clear the hint or width.
    if (newHintText) c.hintText = std::move(newHintText);
    if (newWidth) c.width = newWidth;
    return c;
}

}  // namespace zv

#pragma once

#include <functional>

#include <QPushButton>

#include "presentation/navigation/tab_type.h"
#include "presentation/theme/theme.h"

namespace zv {

// Label styles of a tab button by interaction state; fixed, independent of the colour theme.
struct TabButtonTheme {
    static const QColor orange;
    static const QColor darkBlue;
    static TextStyle normalStyle();
    static TextStyle hoveredStyle();
    static TextStyle pressedStyle();
    static TextStyle selectedStyle();
};

// A flat 150 x 33 text button for one tab.
class SingleTabButton : public QPushButton {
    Q_OBJECT
public:
    SingleTabButton(TabType tab, bool selected, std::function<void()> onPressed, QWidget* parent = nullptr);

    TabType tab() const { return tab_; }
    bool isSelectedTab() const { return selected_; }
    void setSelectedTab(bool selected);
    // Background and label colour for the given interaction state.
    static std::pair<QColor, QColor> colorsFor(bool selected, bool hoveredOrPressed);

private:
    void applyColors();

    TabType tab_;
    bool selected_;
};

}  // namespace zv

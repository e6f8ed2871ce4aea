/*
 * A button that works out its background, elevation and enabled state on demand from the callback,
 * the pointer state and its own colours.
 */
#pragma once

#include <functional>

#include <QColor>
#include <QString>

#include "presentation/widgets/buttons/kit_button_base.h"

namespace zv {

// A full-width raised button with an icon before its label. Made by ButtonFactory.
class LabeledToolButton : public KitButtonBase {
    Q_OBJECT
public:
    struct Icon {
        QString glyph;
        QString svgName;  // wins over glyph
        int size = 26;
    };

    LabeledToolButton(Icon icon, std::function<void()> onPressed, const QString& label,
                      const ThemeColors& colors, QWidget* parent = nullptr);

    bool isEffectivelyDisabled() const { return !onPressed_; }
    QColor currentBackgroundColor() const;
    // Shadow depth: 0 pressed, 6 hovered, otherwise 3, also while disabled.
    int currentElevation() const;
    const ThemeColors& colors() const { return colors_; }
    void setColors(const ThemeColors& colors);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void onPointerStateChanged() override;

private:
    void updateShadow();

    Icon icon_;
    std::function<void()> onPressed_;
    // A copy, so later changes to the caller's object do not show; call setColors with the new
    // colours.
    ThemeColors colors_;
};

}  // namespace zv

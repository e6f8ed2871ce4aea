/*
 * Declares a themed text button whose look and action come from one params struct. Optional fields
 * left empty mean a default, so only deviations need setting, and setParams takes the new struct
 * as a whole instead of merging it with the old one.
 */
#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QMargins>
#include <QString>

#include "presentation/widgets/buttons/kit_button_base.h"

namespace zv {

struct ThemedTextButtonParams {
    QString text;
    std::function<void()> onPressed;  // absent: disabled
    std::optional<QMargins> padding;  // 12 horizontal, 0 vertical when absent
    std::optional<double> borderRadius;
    QString leadingIcon;  // glyph name; empty for none
    // Takes effect only when height is set too.
    std::optional<int> width;
    std::optional<int> height;
    std::optional<Qt::Alignment> alignment;
    std::optional<int> fontWeight;  // 400 when absent
    std::optional<int> fontSize;    // 12 when absent
    // Setting it also gives the button its frame, see hasFrame.
    std::optional<QColor> backgroundfillColor;
    std::optional<QColor> hoverBackgroundColor;
    std::optional<QColor> pressedBackgroundColor;
    std::optional<QColor> disabledBackgroundColor;
    std::optional<QColor> foregroundColor;
    bool isInitiallyHovered = false;
    // Applies at rest only; the pressed, hover and disabled colours come first.
    bool isBackgroundTransparent = false;
};

// A text button in the colours of the current theme. Build it through ButtonFactory.
class ThemedTextButton : public KitButtonBase {
    Q_OBJECT
public:
    explicit ThemedTextButton(ThemedTextButtonParams params, QWidget* parent = nullptr);

    const ThemedTextButtonParams& params() const { return params_; }
    void setParams(ThemedTextButtonParams params);

    bool isEffectivelyDisabled() const { return !params_.onPressed; }
    QColor currentBackgroundColor() const;
    QColor currentForegroundColor() const;
    bool hasFrame() const { return params_.backgroundfillColor.has_value(); }
    QFont labelFont() const;

    QSize sizeHint() const override;
    // Equal to the size hint, which keeps a layout from squeezing the button below its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyParams();
    QMargins padding() const;

    ThemedTextButtonParams params_;
};

}  // namespace zv

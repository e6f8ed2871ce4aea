#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QString>

#include "presentation/widgets/buttons/kit_button_base.h"
#include "presentation/widgets/buttons/shared/button_styles.h"

namespace zv {

struct ActionButtonParams {
    QString icon;                     // glyph name
    QString svgName;                  // asset name; wins over icon
    std::function<void()> onPressed;  // absent: the button is disabled
    int iconSize = 24;
    QColor iconColor = Qt::white;
    bool isDisabled = false;
    bool isBackgroundTransparent = false;
    bool useIconColorStates = false;
    bool isCircular = false;
    std::optional<int> width;
    std::optional<int> height;
};

// An icon button with hover and pressed colour states. Build it through ButtonFactory.
class ActionButton : public KitButtonBase {
    Q_OBJECT
public:
    explicit ActionButton(ActionButtonParams params, QWidget* parent = nullptr);

    const ActionButtonParams& params() const { return params_; }
    // Replaces the parameters, as a rebuild by the owner would.
    void setParams(ActionButtonParams params);

    bool isEffectivelyDisabled() const;
    QColor currentIconColor() const;
    ButtonStyle currentStyle() const;
    QColor currentBackgroundColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void onThemeChanged() override;

private:
    void applyParams();
    QRectF buttonRect() const;

    ActionButtonParams params_;
};

}  // namespace zv

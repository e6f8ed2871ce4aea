#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QString>

#include "presentation/widgets/buttons/kit_button_base.h"

namespace zv {

struct InteractiveButtonParams {
    std::optional<std::pair<QString, QString>> icons;     // glyphs (normal, selected)
    std::optional<std::pair<QString, QString>> svgNames;  // assets (normal, selected); win over icons
    std::function<void(bool hovered)> onHovered;
    std::function<void(bool selected)> onPressed;  // the new selected state after a toggle
    int iconSize = 40;
    bool isDisabled = false;
    bool isSelected = false;  // what the owner wants
};

// A two-state icon button. It keeps its own toggled state until the owner brings a different
// isSelected through setParams.
class InteractiveButton : public KitButtonBase {
    Q_OBJECT
public:
    explicit InteractiveButton(InteractiveButtonParams params, QWidget* parent = nullptr);

    const InteractiveButtonParams& params() const { return params_; }
    void setParams(InteractiveButtonParams params);

    bool isSelectedState() const { return selected_; }
    QColor currentIconColor() const;
    // The glyph or asset name now shown.
    QString currentIconName() const;

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyParams();
    void toggle();

    InteractiveButtonParams params_;
    bool selected_ = false;
};

}  // namespace zv

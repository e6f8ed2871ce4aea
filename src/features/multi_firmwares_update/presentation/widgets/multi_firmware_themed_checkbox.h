#pragma once

#include <functional>

#include <QColor>

#include "features/multi_firmwares_update/presentation/view_models/multi_firmwares_update_view_model.h"
#include "presentation/widgets/common/kit_tristate_checkbox.h"

namespace zv {

struct ThemeColors;

// The check box of the batch table: orange when checked or mixed, grey when disabled, the theme's
// panel colour when unchecked.
class MultiFirmwareThemedCheckbox : public KitTristateCheckbox {
    Q_OBJECT
public:
    explicit MultiFirmwareThemedCheckbox(std::function<void()> onTapped, QWidget* parent = nullptr);

    // The look for the current value, interaction and theme.
    QColor fillColor(const ThemeColors& theme) const;
    QColor borderColor(const ThemeColors& theme) const;
    int borderWidth() const;

protected:
    QColor currentFillColor() const override;
    QColor currentBorderColor() const override;
    int currentBorderWidth() const override { return borderWidth(); }
};

}  // namespace zv

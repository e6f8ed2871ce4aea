#pragma once

#include "presentation/widgets/common/kit_tristate_checkbox.h"

namespace zv {

// The check box of the GMSL device table, in the dialog's light palette: orange when checked or
// mixed, white when unchecked, pale grey when disabled; no hover overlay.
class GmslMarginCheckbox : public KitTristateCheckbox {
    Q_OBJECT
public:
    using KitTristateCheckbox::KitTristateCheckbox;

    QColor fillColor() const;
    QColor borderColor() const;
    int borderWidth() const;

protected:
    QColor currentFillColor() const override { return fillColor(); }
    QColor currentBorderColor() const override { return borderColor(); }
    int currentBorderWidth() const override { return borderWidth(); }
};

}  // namespace zv

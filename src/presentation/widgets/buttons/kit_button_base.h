#pragma once

#include <QAbstractButton>

#include "presentation/theme/theme_provider.h"

namespace zv {

// Pointer states shared by the kit's buttons: hovered between enter and leave, pressed between
// press and release (or until the press is cancelled). Restyles with the theme of its place.
class KitButtonBase : public QAbstractButton {
    Q_OBJECT
public:
    explicit KitButtonBase(QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    bool isPressedDown() const { return isDown(); }
    // The theme the button currently draws with.
    const ThemeColors& themeColors() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Called when hovered or pressed changes.
    virtual void onPointerStateChanged() { update(); }
    // Call last in the subclass constructor: restyles now and on every theme change.
    void bindToTheme();
    virtual void onThemeChanged() { update(); }

private:
    bool hovered_ = false;
    ThemeBinding* binding_ = nullptr;
};

}  // namespace zv

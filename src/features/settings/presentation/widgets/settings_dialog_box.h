#pragma once

#include <QColor>
#include <QWidget>

#include <qcoro/qcorofwd.h>

#include "presentation/widgets/dialogs/kit_dialog_frame.h"

namespace zv {

class ActionButton;

// The frame of the General and About dialogs: the window's one rounded dialog frame with a 3.5-wide
// outline in the colour the dialog gives it.
class SettingsDialogBox : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr qreal kBorderWidth = 3.5;

    explicit SettingsDialogBox(QWidget* parent = nullptr);
    void setBorderColor(const QColor& color);
    QColor borderColor() const { return border_; }
    void closeDialog();

private:
    QColor border_;
};

// The close control of these dialogs, the same as Customize Logo's.
ActionButton* settingsDialogCloseButton(SettingsDialogBox* dialog);

// How a settings dialog closes besides its own controls: Escape always; a press outside only where
// nothing is lost by it (General and About keep still, the theme selector closes).
enum class SettingsDialogOutsidePress { keepsOpen, closes };

// Pushes the dialog as a route that Escape closes, and a press outside it as asked; completes when
// it closes.
QCoro::Task<void> showSettingsDialogRoute(QWidget* dialog, QWidget* context,
                                          SettingsDialogOutsidePress outside);

}  // namespace zv

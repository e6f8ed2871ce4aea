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

// Pushes the dialog as a route that a press outside it and Escape close, as every settings dialog;
// completes when it closes.
QCoro::Task<void> showSettingsDialogRoute(QWidget* dialog, QWidget* context);

}  // namespace zv

#pragma once

#include <QColor>
#include <QWidget>

#include <qcoro/qcorofwd.h>

namespace zv {

class ActionButton;

// A white box with a square border, the frame of the General and About dialogs.
class SettingsDialogBox : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kBorderWidth = 3.5;

    explicit SettingsDialogBox(QWidget* parent = nullptr);
    void setBorderColor(const QColor& color);
    QColor borderColor() const { return border_; }
    void closeDialog();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor border_;
};

// The grey close control of these dialogs; its icon follows hover and press.
ActionButton* settingsDialogCloseButton(SettingsDialogBox* dialog);

// Pushes the dialog as a route that a press outside does not close; completes when it closes.
QCoro::Task<void> showSettingsDialogRoute(QWidget* dialog, QWidget* context, bool dismissOnPressOutside);

}  // namespace zv

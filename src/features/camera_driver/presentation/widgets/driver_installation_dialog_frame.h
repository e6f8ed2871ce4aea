#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace zv {

class ActionButton;
class ThemedTextButton;

// Colours with a meaning on the driver screens.
namespace DriverDialogColors {
inline const QColor passed{0x3F, 0xA2, 0x52};
inline const QColor failed{0xB3, 0x29, 0x22};
inline const QColor warning{0xF5, 0x63, 0x23};
inline const QColor plainValue{0x55, 0x60, 0x69};
}  // namespace DriverDialogColors

// The driver dialogs' text font ("Inter").
QFont driverDialogFont(int pixelSize, int weight = 400);
// A plain-text label: registry texts and installer output show as typed, never as markup.
QLabel* driverDialogLabel(const QString& text, int pixelSize, int weight, const QColor& color,
                          QWidget* parent);
// An action button of the driver dialogs (45 high, 15 px); no action: disabled.
ThemedTextButton* driverDialogButton(const QString& text, const QString& objectName,
                                     std::function<void()> onPressed, QWidget* parent = nullptr);
// A new label and action for a driver dialog button, as a rebuild would give it.
void setDriverDialogButton(ThemedTextButton* button, const QString& text, std::function<void()> onPressed);
// An SVG asset drawn in the theme's primary colour (or in a fixed colour), contained in its box.
class DriverDialogIcon : public QWidget {
    Q_OBJECT
public:
    DriverDialogIcon(QString svgName, int size, std::optional<QColor> color = std::nullopt,
                     QWidget* parent = nullptr);
    const QString& svgName() const { return svgName_; }
    void setIcon(QString svgName, std::optional<QColor> color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString svgName_;
    std::optional<QColor> color_;
};

// The title row of a driver dialog: its icon, the title and a close button that is disabled while the
// dialog is busy.
class DriverInstallationDialogTitle : public QWidget {
    Q_OBJECT
public:
    // closeObjectName names the close button (tests and the tour find it by it).
    DriverInstallationDialogTitle(const QString& title, const QString& iconName, bool busy,
                                  std::function<void()> onClose, const QString& closeObjectName,
                                  QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    QLabel* titleLabel() const { return title_; }
    ActionButton* closeButton() const { return close_; }
    DriverDialogIcon* icon() const { return icon_; }

private:
    bool busy_ = false;
    std::function<void()> onClose_;
    DriverDialogIcon* icon_ = nullptr;
    QLabel* title_ = nullptr;
    ActionButton* close_ = nullptr;
};

// How tall the frame lets its content grow before it scrolls.
struct DriverDialogContentSize {
    explicit DriverDialogContentSize(int width, std::optional<double> maxHeightShare = std::nullopt,
                                     std::optional<int> maxHeight = std::nullopt, bool fillHeight = false)
        : width(width), maxHeightShare(maxHeightShare), maxHeight(maxHeight), fillHeight(fillHeight) {}
    int width;
    // Share of the window's height the content may take; none: its own height.
    std::optional<double> maxHeightShare;
    std::optional<int> maxHeight;
    // Takes the whole allowed height even when the content is shorter.
    bool fillHeight;
};

// The driver dialogs' frame: a white modal panel with a rounded accent outline, the title row, the
// scrolling content and the actions at its end. A route of the root navigator that neither a press
// outside nor Escape removes.
class DriverInstallationDialogFrame : public KitDialogFrame {
    Q_OBJECT
public:
    DriverInstallationDialogFrame(DriverInstallationDialogTitle* title, QWidget* content,
                                  DriverDialogContentSize size, QList<QWidget*> actions = {},
                                  QWidget* parent = nullptr);

    DriverInstallationDialogTitle* title() const { return title_; }
    QWidget* content() const { return content_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Replaces the action row (the old buttons are deleted).
    void setActions(QList<QWidget*> actions);
    QList<QWidget*> actions() const { return actions_; }
    // Removes the dialog's route.
    void closeDialog();

    // Pushes dialog over context's window; completes when it is closed (at once without a window).
    static QCoro::Task<void> push(QWidget* context, DriverInstallationDialogFrame* dialog);
    static RouteOptions routeOptions(DriverInstallationDialogFrame* dialog);

    QSize sizeHint() const override;

private:
    int contentHeightLimit() const;

    DriverInstallationDialogTitle* title_;
    QWidget* content_;
    DriverDialogContentSize size_;
    QScrollArea* scroll_ = nullptr;
    QHBoxLayout* actionRow_ = nullptr;
    QWidget* actionBox_ = nullptr;
    QList<QWidget*> actions_;
};

}  // namespace zv

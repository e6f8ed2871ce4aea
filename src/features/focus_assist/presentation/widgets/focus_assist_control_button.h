#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

namespace zv {

class ActionButton;
class FocusAssistPopover;
class FocusMonitorNotifier;
class PreviewOverlayStreamStatusNotifier;
class ProviderContainer;

// The popover's place in the window: a transparent layer over the whole window with the popover on
// it; a press on the layer outside the popover closes it.
class FocusAssistPopoverLayer : public QWidget {
    Q_OBJECT
public:
    FocusAssistPopoverLayer(ProviderContainer& container, QWidget* window);
    FocusAssistPopover* popover() const { return popover_; }

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    FocusAssistPopover* popover_ = nullptr;
};

// Opens and closes focus assist's popover. Enabled only while the preview streams a local camera;
// when that ends it closes the popover and switches focus assist off.
class FocusAssistControlButton : public QWidget {
    Q_OBJECT
public:
    explicit FocusAssistControlButton(ProviderContainer& container, QWidget* parent = nullptr);
    ~FocusAssistControlButton() override;

    ActionButton* button() const { return button_; }
    bool isAvailable() const;
    // The open popover's layer; none while closed.
    FocusAssistPopoverLayer* popoverLayer() const { return layer_; }
    void openPopover();
    void closePopover();

private:
    void refresh();
    void onAvailabilityChanged();

    ProviderContainer& container_;
    FocusMonitorNotifier& monitor_;
    PreviewOverlayStreamStatusNotifier& status_;
    ActionButton* button_ = nullptr;
    QPointer<FocusAssistPopoverLayer> layer_;
    bool lastAvailable_ = false;
    bool lastEnabled_ = false;
};

}  // namespace zv

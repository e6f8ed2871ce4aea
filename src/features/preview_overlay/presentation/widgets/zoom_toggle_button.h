#pragma once

#include <memory>

#include <QWidget>

namespace zv {

class InteractiveButton;
class PreviewOverlayStreamStatusNotifier;
class ProviderContainer;
class ZoomIndicatorHoverNotifier;
class ZoomNotifier;

// Switches digital zoom; selected while zoom is on, disabled while the preview does not stream.
// While zoom is on, resting the pointer on it shows the zoom bar and navigator.
class ZoomToggleButton : public QWidget {
    Q_OBJECT
public:
    explicit ZoomToggleButton(ProviderContainer& container, QWidget* parent = nullptr);

    InteractiveButton* button() const { return button_; }

private:
    void refresh();

    ZoomNotifier& zoom_;
    ZoomIndicatorHoverNotifier& hover_;
    PreviewOverlayStreamStatusNotifier& status_;
    InteractiveButton* button_ = nullptr;
};

}  // namespace zv

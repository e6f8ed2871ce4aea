#pragma once

#include <memory>

#include <QWidget>

namespace zv {

class GridNotifier;
class InteractiveButton;
class PreviewOverlayStreamStatusNotifier;
class ProviderContainer;

// Switches the composition grid; selected while the grid is on, disabled while the preview does
// not stream.
class GridToggleButton : public QWidget {
    Q_OBJECT
public:
    explicit GridToggleButton(ProviderContainer& container, QWidget* parent = nullptr);

    InteractiveButton* button() const { return button_; }

private:
    void refresh();

    GridNotifier& grid_;
    PreviewOverlayStreamStatusNotifier& status_;
    InteractiveButton* button_ = nullptr;
};

}  // namespace zv

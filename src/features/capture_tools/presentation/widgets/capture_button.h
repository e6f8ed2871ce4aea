#pragma once

#include <QWidget>

namespace zv {

class ActionButton;
class ProviderContainer;

// Takes a snapshot of the main preview: a camera in a circle, an hourglass while one is taken.
class CaptureButton : public QWidget {
    Q_OBJECT
public:
    explicit CaptureButton(ProviderContainer& container, QWidget* parent = nullptr);

    ActionButton* button() const { return button_; }

private:
    void rebuild();

    ProviderContainer& container_;
    ActionButton* button_;
};

}  // namespace zv

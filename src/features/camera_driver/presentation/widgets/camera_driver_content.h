#pragma once

#include <QWidget>

namespace zv {

class LabeledToolButton;
class ProviderContainer;

// The Labs panel "Camera Driver (beta)": a line on what it is for and the button that opens the
// installer dialog.
class CameraDriverContent : public QWidget {
    Q_OBJECT
public:
    explicit CameraDriverContent(ProviderContainer& container, QWidget* parent = nullptr);

    LabeledToolButton* installerButton() const { return button_; }

private:
    ProviderContainer& container_;
    LabeledToolButton* button_ = nullptr;
};

}  // namespace zv

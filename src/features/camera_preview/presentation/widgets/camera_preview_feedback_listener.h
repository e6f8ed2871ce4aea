#pragma once

#include <QWidget>

namespace zv {

class ProviderContainer;

// The outermost element of the preview section: shows each preview event as a snack bar, green
// for a command that succeeded, red for one that failed.
class CameraPreviewFeedbackListener : public QWidget {
    Q_OBJECT
public:
    CameraPreviewFeedbackListener(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }

private:
    QWidget* child_;
};

}  // namespace zv

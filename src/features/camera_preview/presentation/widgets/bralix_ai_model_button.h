#pragma once

#include <QToolButton>

namespace zv {

class ProviderContainer;

// The AI model button of the Settings control row, shown only for a Bralix target: an outlined
// robot in white, a filled one in orange while models load on streaming. Asks for the camera's
// model list (not awaited) and opens the AI model dialog.
class BralixAiModelButton : public QToolButton {
    Q_OBJECT
public:
    explicit BralixAiModelButton(ProviderContainer& container, QWidget* parent = nullptr);

    // The icon as drawn now: "robot_filled" or "robot_outlined".
    const QString& iconName() const { return iconName_; }

private:
    void refresh();
    void openDialog();

    ProviderContainer& container_;
    QString iconName_;
};

}  // namespace zv

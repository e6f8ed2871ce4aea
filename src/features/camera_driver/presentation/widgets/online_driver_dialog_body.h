#pragma once

#include <functional>

#include <QWidget>

#include "features/camera_driver/presentation/view_models/online_driver_dialog_view_model.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class KitCheckBox;
class ThemedDropdown;

// What the body's controls ask of the dialog's controller.
struct OnlineDriverDialogBodyActions {
    std::function<void(int)> selectCategory;
    std::function<void(int)> selectModel;
    std::function<void(int)> selectDriverOption;
    std::function<void(bool)> setRaspberryPiTwoLaneProfile;
    std::function<void()> toggleRaspberryPiAdvancedOptions;
};

// The online driver dialog's body, drawn from its view model: the loading line, the failure, or the
// family's section with the error above it. Rebuilt when the body's view model changes; registry
// texts show as typed.
class OnlineDriverDialogBody : public QWidget {
    Q_OBJECT
public:
    explicit OnlineDriverDialogBody(OnlineDriverDialogBodyActions actions, QWidget* parent = nullptr);

    void setViewModel(const OnlineDriverDialogBodyViewModel& body);
    const OnlineDriverDialogBodyViewModel& viewModel() const { return body_; }
    int rebuildCount() const { return rebuilds_; }

private:
    void rebuild();

    OnlineDriverDialogBodyActions actions_;
    OnlineDriverDialogBodyViewModel body_;
    bool built_ = false;
    int rebuilds_ = 0;
    QVBoxLayout* column_ = nullptr;
};

// A labelled drop-down of the shared kit, 420 wide, that cannot be opened while disabled; with no
// items the label and "No options available" in red.
class OnlineDriverDropdownField : public QWidget {
    Q_OBJECT
public:
    OnlineDriverDropdownField(const OnlineDriverDropdownViewModel& field, std::function<void(int)> onChosen,
                              const QString& objectName, QWidget* parent = nullptr);
    ThemedDropdown* dropdown() const { return dropdown_; }

private:
    ThemedDropdown* dropdown_ = nullptr;
};

// The two-lane choice of a Raspberry Pi 5 under "Advanced options".
class OnlineDriverAdvancedOptions : public QWidget {
    Q_OBJECT
public:
    OnlineDriverAdvancedOptions(const OnlineDriverAdvancedOptionsViewModel& options,
                                std::function<void()> onToggle, const std::function<void(bool)>& onTwoLane,
                                QWidget* parent = nullptr);
    QWidget* header() const { return header_; }
    QWidget* twoLaneRow() const { return twoLane_; }
    KitCheckBox* twoLaneCheckBox() const { return checkBox_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* header_ = nullptr;
    QWidget* twoLane_ = nullptr;
    KitCheckBox* checkBox_ = nullptr;
};

}  // namespace zv

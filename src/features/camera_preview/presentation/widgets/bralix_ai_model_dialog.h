#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorofwd.h>

#include "features/bralix/presentation/state/bralix_state.h"
#include "features/camera_preview/domain/entities/camera_preview_target.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class BralixModelControls;
class ProviderContainer;
class SwitchButton;

// The switch "Load AI model on streaming": enabled only for a known camera; flipping it stores the
// setting and puts it into effect for that camera.
class BralixLoadAiModelOnStreamingSwitch : public QWidget {
    Q_OBJECT
public:
    explicit BralixLoadAiModelOnStreamingSwitch(ProviderContainer& container, QWidget* parent = nullptr);

    // The camera's address, or none without device state.
    void setIp(std::optional<QString> ip);
    SwitchButton* switchButton() const { return switch_; }
    QLabel* label() const { return label_; }

private:
    void render();

    ProviderContainer& container_;
    std::optional<QString> ip_;
    SwitchButton* switch_ = nullptr;
    QLabel* label_ = nullptr;
};

// The AI model dialog of a Bralix preview target: title and close button, the load switch, then
// the model controls of the camera or "No Bralix device selected" when the camera is not known.
// A route of the root navigator.
class BralixAiModelDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 640;
    static constexpr int kContentMaxHeight = 520;

    BralixAiModelDialog(ProviderContainer& container, BralixPreviewTarget target, QWidget* parent = nullptr);
    ~BralixAiModelDialog() override;

    // Shows the dialog over context's window and completes when it is closed.
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context, BralixPreviewTarget target);
    // Pushes the dialog and answers it at once (none without a window to show it in).
    static BralixAiModelDialog* open(ProviderContainer& container, QWidget* context,
                                     BralixPreviewTarget target);

    const BralixPreviewTarget& target() const { return target_; }
    BralixLoadAiModelOnStreamingSwitch* loadSwitch() const { return switch_; }
    // Null while the camera is not known.
    BralixModelControls* modelControls() const;
    QLabel* noDeviceLabel() const { return noDevice_; }
    void closeDialog();

protected:
private:
    void showDeviceState(const BralixDeviceStates::Entry& entry);

    ProviderContainer& container_;
    BralixPreviewTarget target_;
    QVBoxLayout* content_ = nullptr;
    BralixLoadAiModelOnStreamingSwitch* switch_ = nullptr;
    QPointer<BralixModelControls> controls_;
    QLabel* noDevice_ = nullptr;
};

// The AI model button's action: opens the dialog for the target and returns when it is closed.
QCoro::Task<void> showBralixAiModelDialog(ProviderContainer& container, QWidget* context,
                                          BralixPreviewTarget target);

}  // namespace zv

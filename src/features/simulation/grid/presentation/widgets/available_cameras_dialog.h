#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>

#include "features/simulation/grid/presentation/view_models/available_cameras_dialog_model.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class ProviderContainer;
class RadioOptionCardBase;
class SettingsCheckboxOption;
class SimulationCameraSelectionNotifier;
class SimulationMatchingCameraActionNotifier;
class SimulationProfileSelectionNotifier;
class SimulationSlotEditorController;
class ThemedDropdown;
class ThemedTextButton;

// Everything the dialog shows at one moment.
struct AvailableCamerasDialogModel {
    SimulationSlotEditorState editor{};
    SimulationCameraDropdownViewModel cameras{};
    SimulationMatchingCameraActionViewModel matching{};
    // The chosen camera's profiles while the type is profile and the camera is known; none otherwise.
    std::optional<SimulationAsyncValue<SimulationProfileDropdownViewModel>> profiles{};
    // The last list shown, kept through a reload.
    std::optional<SimulationProfileDropdownViewModel> previousProfiles{};
    // The id of the camera the slot holds now.
    std::optional<QString> slotCameraId{};
    bool applyToMatching = false;
};

// The user's moves inside the dialog.
struct AvailableCamerasDialogCallbacks {
    std::function<void(std::optional<int>)> selectCamera{};
    std::function<void(SimulationConfigType)> selectConfigType{};
    std::function<void(std::optional<int>)> selectProfileIndex{};
    std::function<void(bool)> setApplyToMatching{};
    std::function<void()> confirm{};
    std::function<void()> close{};
};

// The camera assignment dialog's content, drawn from a model: camera list, replacement warning,
// configuration choice with the profile list, the matching-cameras option and the confirm button.
class AvailableCamerasDialogBody : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 600;
    static constexpr int kOptionWidth = 292;

    AvailableCamerasDialogBody(int slotIndex, SimulationSlotCameraDialogMode mode,
                               AvailableCamerasDialogCallbacks callbacks, QWidget* parent = nullptr);

    void setModel(const AvailableCamerasDialogModel& model);
    const AvailableCamerasDialogModel& model() const { return model_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* errorText() const { return error_; }
    QLabel* replacementWarning() const { return warning_; }
    ThemedDropdown* cameraDropdown() const { return cameraDropdown_; }
    ThemedDropdown* profileDropdown() const { return profileDropdown_; }
    RadioOptionCardBase* configOption(SimulationConfigType type) const;
    bool isConfigOptionEnabled(SimulationConfigType type) const;
    // The hover text of the on-sensor option; null while it has none.
    CustomHoverTooltip* ospTooltip() const { return ospTooltip_; }
    QWidget* matchingOption() const { return matching_; }
    QLabel* matchingDescription() const { return matchingDescription_; }
    CustomHoverTooltip* matchingInfo() const { return matchingInfo_; }
    ThemedTextButton* confirmButton() const { return confirm_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setCallbacks(AvailableCamerasDialogCallbacks callbacks) { callbacks_ = std::move(callbacks); }

private:
    void render();
    void renderConfigOptions();
    void renderProfiles();
    void renderMatching();

    int slotIndex_;
    SimulationSlotCameraDialogMode mode_;
    AvailableCamerasDialogCallbacks callbacks_;
    AvailableCamerasDialogModel model_;

    QLabel* title_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* errorGap_ = nullptr;
    ThemedDropdown* cameraDropdown_ = nullptr;
    QLabel* warning_ = nullptr;
    QWidget* warningGap_ = nullptr;
    QList<RadioOptionCardBase*> options_;
    QList<QLabel*> optionTitles_;
    QWidget* ospSlot_ = nullptr;
    QPointer<CustomHoverTooltip> ospTooltip_;
    QLabel* ospSpinner_ = nullptr;
    ThemedDropdown* profileDropdown_ = nullptr;
    QWidget* matching_ = nullptr;
    SettingsCheckboxOption* matchingCheckbox_ = nullptr;
    QLabel* matchingDescription_ = nullptr;
    CustomHoverTooltip* matchingInfo_ = nullptr;
    ThemedTextButton* confirm_ = nullptr;
};

// The modal dialog in which the user puts a camera into a slot or changes a slot's camera or
// configuration. It follows the slot's editor, camera list, matching-cameras action and profile
// list; a valid confirmation closes it and hands the choice on without waiting for the grid.
class AvailableCamerasDialog : public AvailableCamerasDialogBody {
    Q_OBJECT
public:
    using Submit = std::function<void(const AvailableCamerasSubmission&)>;

    AvailableCamerasDialog(ProviderContainer& container, int slotIndex, SimulationSlotCameraDialogMode mode,
                           Submit submit, QWidget* parent = nullptr);
    ~AvailableCamerasDialog() override;

    // Opens the dialog over context's window as a route that a press outside closes; the choice goes
    // to the grid's notifier. Answers the dialog (none without a window to show it in).
    static AvailableCamerasDialog* show(ProviderContainer& container, QWidget* context, int slotIndex,
                                        SimulationSlotCameraDialogMode mode);

    SimulationSlotEditorController& editor() const { return *editor_; }
    void pressConfirm();
    void closeDialog();

private:
    void refresh();
    void followProfiles();

    ProviderContainer& container_;
    int slot_;
    SimulationSlotCameraDialogMode dialogMode_;
    Submit submit_;
    bool applyToMatching_ = false;
    // shared: auto-dispose handles held while the dialog is open.
    std::shared_ptr<SimulationSlotEditorController> editor_;
    std::shared_ptr<SimulationCameraSelectionNotifier> cameras_;
    std::shared_ptr<SimulationMatchingCameraActionNotifier> matchingAction_;
    std::shared_ptr<SimulationProfileSelectionNotifier> profiles_;
    std::optional<std::optional<QString>> profilesKey_;
    QMetaObject::Connection profilesConnection_;
    std::optional<SimulationProfileDropdownViewModel> lastProfiles_;
    // The device name lastProfiles_ belongs to.
    std::optional<std::optional<QString>> lastProfilesFor_;
};

}  // namespace zv

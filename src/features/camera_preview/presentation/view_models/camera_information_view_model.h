#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QList>
#include <QString>

#include "core/di/auto_dispose_family.h"
#include "core/di/watch_token.h"
#include "core/state/state_notifier.h"
#include "features/cross_feature_camera/domain/entities/cross_feature_camera_option.h"
#include "features/main_camera/domain/entities/main_camera_state.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class CameraInformationNotifier;
class CrossFeatureCameraOptionsLoadingNotifier;
class CrossFeatureCameraOptionsNotifier;
class ProviderContainer;

struct CameraInformationFieldViewModel {
    QString label;
    QString value;

    friend bool operator==(const CameraInformationFieldViewModel&,
                           const CameraInformationFieldViewModel&) = default;
};

// The facts of the selected camera, split into two columns: the first half (rounded up) left.
struct CameraInformationDetailsViewModel {
    QString title = QStringLiteral("Camera Status");
    QList<CameraInformationFieldViewModel> leftFields;
    QList<CameraInformationFieldViewModel> rightFields;

    friend bool operator==(const CameraInformationDetailsViewModel&,
                           const CameraInformationDetailsViewModel&) = default;
};

// Everything the camera information panel shows, derived from the main camera state, the camera
// options and whether the local scan is loading.
struct CameraInformationViewModel {
    QList<CrossFeatureCameraOption> options;
    // None when nothing is selected or the selected camera is not among the options.
    std::optional<QString> selectedCameraId;
    bool isBusy = false;
    bool isSelecting = false;
    QString hintText;
    std::optional<QString> errorMessage;
    std::optional<CameraInformationDetailsViewModel> details;

    bool hasOptions() const { return !options.isEmpty(); }
    bool isDropdownDisabled() const { return isBusy || !hasOptions(); }
    // The position of the selected camera among the options.
    std::optional<int> selectedIndex() const;
    QStringList itemTexts() const;

    static CameraInformationViewModel from(const MainCameraState& state,
                                           const QList<CrossFeatureCameraOption>& options, bool isLoading);

    friend bool operator==(const CameraInformationViewModel&, const CameraInformationViewModel&) = default;
};

// Rebuilt from its three sources on every change of one of them. While it lives it keeps the
// camera options and the loading flag watched, so the local scan runs.
class CameraInformationViewModelNotifier : public StateNotifier<CameraInformationViewModel> {
public:
    CameraInformationViewModelNotifier(CameraInformationNotifier& camera,
                                       CrossFeatureCameraOptionsNotifier& options,
                                       CrossFeatureCameraOptionsLoadingNotifier& loading);

    CameraInformationNotifier& camera() const { return camera_; }

private:
    CameraInformationViewModel compute() const;

    CameraInformationNotifier& camera_;
    CrossFeatureCameraOptionsNotifier& options_;
    CrossFeatureCameraOptionsLoadingNotifier& loading_;
    WatchToken optionsWatch_;
    WatchToken loadingWatch_;
};

// One per container while some panel watches it: cameraInformationViewModelProvider.watch(c, {}).
extern const AutoDisposeFamily<CameraInformationViewModelNotifier, std::monostate>
    cameraInformationViewModelProvider;

}  // namespace zv

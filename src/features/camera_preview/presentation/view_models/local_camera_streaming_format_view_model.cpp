/*
 * Derives the format, resolution and frame rate choices for the local camera from its format
 * entries and its current selection. The notifier picks the camera to describe, then combines it
 * with the format notifier's state and the main camera state. It does so once when built and again
 * on each change of either notifier.
 */
#include "features/camera_preview/presentation/view_models/local_camera_streaming_format_view_model.h"

#include "features/camera_preview/presentation/providers/local_camera_streaming_format_notifier.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/local_camera/domain/services/local_camera_streaming_format_selector.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"

namespace zv {

namespace {

// Turns the list's -1 for "not found" into none, so a selected value missing from the choices
// marks no row. For example, the second entry of a list gives 1.
template <class T, class List>
std::optional<int> streamingFormatIndexOrNull(const std::optional<T>& value, const List& list) {
    if (!value) return std::nullopt;
    const auto at = list.indexOf(*value);
    return at < 0 ? std::nullopt : std::optional<int>(static_cast<int>(at));
}

}  // namespace

std::optional<int> LocalCameraStreamingFormatViewModel::selectedFormatIndex() const {
    return streamingFormatIndexOrNull(selectedFormat, formats);
}

std::optional<int> LocalCameraStreamingFormatViewModel::selectedResolutionIndex() const {
    return streamingFormatIndexOrNull(selectedResolution, resolutions);
}

std::optional<int> LocalCameraStreamingFormatViewModel::selectedFramerateIndex() const {
    return streamingFormatIndexOrNull(selectedFramerate, framerates);
}

// Fills the model in stages and returns early: without a camera only the busy flag and error are
// set, and without a selected format only the list of formats is added.
LocalCameraStreamingFormatViewModel LocalCameraStreamingFormatViewModel::from(
    const LocalCameraStreamingFormatState& state, const MainCameraState& mainCamera,
    const PreparedLocalCamera* camera) {
    const LocalCameraStreamingFormatSelector selector;
    LocalCameraStreamingFormatViewModel vm;
    vm.isBusy = state.isApplying || mainCamera.status == MainCameraSelectionStatus::selecting;
    // The format notifier's own error wins; the main camera's error shows only when there is none.
    vm.errorMessage = state.errorMessage ? state.errorMessage : mainCamera.errorMessage;
    if (!camera) return vm;

    const QList<LocalCameraFormatEntity>& entries = camera->formats();
    vm.formats = selector.availableFormats(entries);
    // Set before the check for a selected format, so a camera with formats but no selection can
    // still be given one.
    vm.canSelect = !vm.formats.isEmpty();
    const std::optional<LocalCameraFormatEntity> selected = camera->selectedFormat();
    if (!selected) return vm;
    vm.selectedFormat = selected->formatDisplayName();
    vm.selectedResolution = selected->resolutionString();
    vm.selectedFramerate = selected->framerate;
    // The lists narrow step by step: resolutions depend on the selected format, frame rates on
    // both format and resolution.
    vm.resolutions = selector.resolutionsForFormat(*vm.selectedFormat, entries);
    vm.framerates =
        selector.frameratesForFormatAndResolution(*vm.selectedFormat, entries, *vm.selectedResolution);
    return vm;
}

// The base starts with an empty model because compute() reads the reference members, which are not
// set until the base is built.
LocalCameraStreamingFormatViewModelNotifier::LocalCameraStreamingFormatViewModelNotifier(
    LocalCameraStreamingFormatNotifier& formats, CameraInformationNotifier& camera,
    const LocalCameraMainSessionStore& store)
    : StateNotifier(LocalCameraStreamingFormatViewModel{}),
      formats_(formats),
      camera_(camera),
      store_(store) {
    setState(compute());
    // Only the two notifiers trigger a new model. The session store is just read, so a session put
    // there or removed shows up with the next change of either one.
    connect(&formats_, &NotifierBase::changed, this, [this] { setState(compute()); });
    connect(&camera_, &NotifierBase::changed, this, [this] { setState(compute()); });
}

LocalCameraStreamingFormatViewModel LocalCameraStreamingFormatViewModelNotifier::compute() const {
    const MainCameraState& main = camera_.state();
    const PreparedLocalCamera* camera = nullptr;
    // The camera of the main local session takes precedence over the one in the main camera state.
    // The raw pointer is used only within this call and takes no ownership; with neither camera it
    // stays null.
    if (store_.mainLocalSession) {
        camera = &store_.mainLocalSession->camera();
    } else if (main.localCamera) {
        camera = main.localCamera.get();
    }
    return LocalCameraStreamingFormatViewModel::from(formats_.state(), main, camera);
}

const Provider<LocalCameraStreamingFormatViewModelNotifier> localCameraStreamingFormatViewModelProvider{
    [](ProviderContainer& c) {
        return std::make_unique<LocalCameraStreamingFormatViewModelNotifier>(
            c.read(localCameraStreamingFormatProvider), c.read(cameraInformationNotifierProvider),
            c.read(localCameraMainSessionStoreProvider));
    },
    "localCameraStreamingFormatViewModelProvider"};

}  // namespace zv

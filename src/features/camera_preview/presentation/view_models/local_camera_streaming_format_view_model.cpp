#include "features/camera_preview/presentation/view_models/local_camera_streaming_format_view_model.h"

#include "features/camera_preview/presentation/providers/local_camera_streaming_format_notifier.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/local_camera/domain/services/local_camera_streaming_format_selector.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"

namespace zv {

namespace {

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

LocalCameraStreamingFormatViewModel LocalCameraStreamingFormatViewModel::from(
    const LocalCameraStreamingFormatState& state, const MainCameraState& mainCamera,
    const PreparedLocalCamera* camera) {
    const LocalCameraStreamingFormatSelector selector;
    LocalCameraStreamingFormatViewModel vm;
    vm.isBusy = state.isApplying || mainCamera.status == MainCameraSelectionStatus::selecting;
    vm.errorMessage = state.errorMessage ? state.errorMessage : mainCamera.errorMessage;
    if (!camera) return vm;

    const QList<LocalCameraFormatEntity>& entries = camera->formats();
    vm.formats = selector.availableFormats(entries);
    vm.canSelect = !vm.formats.isEmpty();
    const std::optional<LocalCameraFormatEntity> selected = camera->selectedFormat();
    if (!selected) return vm;
    vm.selectedFormat = selected->formatDisplayName();
    vm.selectedResolution = selected->resolutionString();
    vm.selectedFramerate = selected->framerate;
    vm.resolutions = selector.resolutionsForFormat(*vm.selectedFormat, entries);
    vm.framerates =
        selector.frameratesForFormatAndResolution(*vm.selectedFormat, entries, *vm.selectedResolution);
    return vm;
}

LocalCameraStreamingFormatViewModelNotifier::LocalCameraStreamingFormatViewModelNotifier(
    std::shared_ptr<LocalCameraStreamingFormatNotifier> formats,
    std::shared_ptr<CameraInformationNotifier> camera, std::shared_ptr<LocalCameraMainSessionStore> store)
    : StateNotifier(LocalCameraStreamingFormatViewModel{}),
      formats_(std::move(formats)),
      camera_(std::move(camera)),
      store_(std::move(store)) {
    setState(compute());
    connect(formats_.get(), &NotifierBase::changed, this, [this] { setState(compute()); });
    connect(camera_.get(), &NotifierBase::changed, this, [this] { setState(compute()); });
}

LocalCameraStreamingFormatViewModel LocalCameraStreamingFormatViewModelNotifier::compute() const {
    const MainCameraState& main = camera_->state();
    const PreparedLocalCamera* camera = nullptr;
    if (store_->mainLocalSession) {
        camera = &store_->mainLocalSession->camera();
    } else if (main.localCamera) {
        camera = main.localCamera.get();
    }
    return LocalCameraStreamingFormatViewModel::from(formats_->state(), main, camera);
}

std::shared_ptr<LocalCameraStreamingFormatViewModelNotifier> createLocalCameraStreamingFormatViewModel(
    ProviderContainer& container) {
    return std::make_shared<LocalCameraStreamingFormatViewModelNotifier>(
        container.readShared(localCameraStreamingFormatProvider),
        container.readShared(cameraInformationNotifierProvider),
        container.readShared(localCameraMainSessionStoreProvider));
}

}  // namespace zv

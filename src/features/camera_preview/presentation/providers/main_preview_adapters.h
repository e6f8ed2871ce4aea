#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/camera_preview/domain/entities/camera_preview_target.h"

namespace zv {

// A read-only value recomputed whenever one of the notifiers it watches changes; its listeners
// hear only of a value that differs.
template <class T>
class PreviewAdapterNotifier : public StateNotifier<T> {
public:
    explicit PreviewAdapterNotifier(std::function<T()> compute)
        : StateNotifier<T>(compute()), compute_(std::move(compute)) {}

    void watch(NotifierBase* source) {
        QObject::connect(source, &NotifierBase::changed, this, [this] { this->setState(compute_()); });
    }

private:
    std::function<T()> compute_;
};

struct MainPreviewLifecycleState {
    std::optional<CameraPreviewTarget> target{};
    bool isStreaming = false;
    friend bool operator==(const MainPreviewLifecycleState&, const MainPreviewLifecycleState&) = default;
};

using CurrentPreviewTargetNotifier = PreviewAdapterNotifier<std::optional<CameraPreviewTarget>>;
using PreviewStreamingStatusNotifier = PreviewAdapterNotifier<bool>;
using MainPreviewFpsNotifier = PreviewAdapterNotifier<std::optional<double>>;
using MainPreviewLifecycleNotifier = PreviewAdapterNotifier<MainPreviewLifecycleState>;

std::unique_ptr<CurrentPreviewTargetNotifier> createCurrentPreviewTarget(ProviderContainer& c);
std::unique_ptr<PreviewStreamingStatusNotifier> createPreviewStreamingStatus(ProviderContainer& c);
std::unique_ptr<MainPreviewFpsNotifier> createMainPreviewFps(ProviderContainer& c);
// shared: the application's stream status adapters take shares of it
std::shared_ptr<MainPreviewLifecycleNotifier> createMainPreviewLifecycle(ProviderContainer& c);

// The preview's target.
inline const Provider<CurrentPreviewTargetNotifier> currentPreviewTargetProvider{
    createCurrentPreviewTarget, "currentPreviewTargetProvider"};
// The preview streams its target and the stream is live: false as soon as a fatal stream error
// invalidates the liveness, before the preview's own stop has run.
inline const Provider<PreviewStreamingStatusNotifier> previewStreamingStatusProvider{
    createPreviewStreamingStatus, "previewStreamingStatusProvider"};
// The local stream's latest frame rate.
inline const Provider<MainPreviewFpsNotifier> mainPreviewFpsProvider{createMainPreviewFps,
                                                                     "mainPreviewFpsProvider"};
inline const Provider<MainPreviewLifecycleNotifier> mainPreviewLifecycleProvider{
    createMainPreviewLifecycle, "mainPreviewLifecycleProvider"};

}  // namespace zv

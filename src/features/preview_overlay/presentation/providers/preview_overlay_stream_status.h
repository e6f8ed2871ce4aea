#pragma once

#include <memory>
#include <utility>

#include <QString>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

namespace zv {

// What the overlays need to know of the main preview: whether it streams live, and whether its
// target is a local camera, with that camera's device path and display name (empty otherwise).
struct PreviewOverlayStreamStatus {
    bool isStreaming = false;
    bool isLocalTarget = false;
    QString devicePath{};
    QString displayName{};
    friend bool operator==(const PreviewOverlayStreamStatus&, const PreviewOverlayStreamStatus&) = default;
};

class PreviewOverlayStreamStatusNotifier : public StateNotifier<PreviewOverlayStreamStatus> {
public:
    explicit PreviewOverlayStreamStatusNotifier(PreviewOverlayStreamStatus initial = {})
        : StateNotifier(std::move(initial)) {}
    void setStatus(PreviewOverlayStreamStatus status) { setState(std::move(status)); }
};

// Never streaming on its own; the application feeds it from the main preview.
inline const Provider<PreviewOverlayStreamStatusNotifier> previewOverlayStreamStatusProvider{
    [](ProviderContainer&) { return std::make_shared<PreviewOverlayStreamStatusNotifier>(); },
    "previewOverlayStreamStatusProvider"};

// Runs switchOff (after the current event) each time the preview goes from streaming to not
// streaming, for as long as owner lives.
void switchOffWhenStreamingStops(PreviewOverlayStreamStatusNotifier& status, QObject* owner,
                                 std::function<void()> switchOff);

}  // namespace zv

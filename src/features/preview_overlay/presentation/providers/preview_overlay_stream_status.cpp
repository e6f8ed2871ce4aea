#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"

#include <QPointer>
#include <QTimer>

namespace zv {

void switchOffWhenStreamingStops(PreviewOverlayStreamStatusNotifier& status, QObject* owner,
                                 std::function<void()> switchOff) {
    status.listen(owner, [owner, switchOff = std::move(switchOff)](const PreviewOverlayStreamStatus& previous,
                                                                   const PreviewOverlayStreamStatus& next) {
        if (!previous.isStreaming || next.isStreaming) return;
        // After the current frame, so no view is mid-update when the state changes.
        QTimer::singleShot(0, owner, switchOff);
    });
}

}  // namespace zv

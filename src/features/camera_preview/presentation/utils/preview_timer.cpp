/*
 * Implements the preview timer on a single-shot QTimer that is connected once and calls whichever
 * callback was stored last.
 */
#include "features/camera_preview/presentation/utils/preview_timer.h"

#include <QTimer>

namespace zv {

namespace {

class QtPreviewTimer final : public PreviewTimer {
public:
    QtPreviewTimer() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onFire_) onFire_();
        });
    }
    void start(int intervalMs, std::function<void()> onFire) override {
        // Stored before the timer starts, so a restart replaces both the pending interval and the
        // callback.
        onFire_ = std::move(onFire);
        timer_.start(intervalMs);
    }
    // The callback stays stored but is not called until another start.
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
    std::function<void()> onFire_;
};

}  // namespace

std::unique_ptr<PreviewTimer> makeQtPreviewTimer() { return std::make_unique<QtPreviewTimer>(); }

}  // namespace zv

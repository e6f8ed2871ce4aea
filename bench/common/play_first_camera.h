#pragma once

// Plays the first camera in the real main window as a quick user would, for the benchmarks that
// start the program: a USB camera is chosen on the camera selection dialog's first card (the
// dialog the program shows a moment after start), a Bralix camera from the camera list once
// discovery lists it; then Play is pressed as soon as the button offers it. Notes the times.
#include <algorithm>
#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include "app/windowing/data/services/app_main_window.h"
#include "core/di/provider_container.h"
#include "embedder/texture_view.h"
#include "features/cross_feature_camera/domain/entities/camera_type.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"

namespace zv::bench {

inline double steadyMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class FirstCameraPlayer {
public:
    // Times are milliseconds on the steady clock; onFirstFrame runs once the first frame is drawn.
    FirstCameraPlayer(AppMainWindow& window, ProviderContainer& container, bool bralix,
                      std::function<void()> onFirstFrame = {})
        : window_(window), container_(container), bralix_(bralix), onFirstFrame_(std::move(onFirstFrame)) {
        poll_.setInterval(2);
        QObject::connect(&poll_, &QTimer::timeout, [this] { step(); });
        poll_.start();
    }

    double listedAt() const { return listedAt_; }
    double playedAt() const { return playedAt_; }
    double firstFrameAt() const { return firstFrameAt_; }

private:
    static void press(QWidget* w) {
        const QPointF centre = QRectF(w->rect()).center();
        const QPointF global = w->mapToGlobal(centre);
        QMouseEvent down(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(w, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
    }

    bool choose() {
        if (!bralix_) {
            for (QWidget* card : window_.findChildren<QWidget*>(QStringLiteral("camera-selection-button"))) {
                if (!card->isVisible() || !card->isEnabled()) continue;
                listedAt_ = steadyMs();
                press(card);
                return true;
            }
            return false;
        }
        const auto& options = container_.read(crossFeatureCameraOptionsProvider).state();
        const auto first = std::find_if(options.begin(), options.end(),
                                        [](const auto& o) { return o.cameraType == CameraType::bralix; });
        if (first == options.end()) return false;
        listedAt_ = steadyMs();
        auto selecting = container_.read(cameraInformationNotifierProvider).selectCamera(first->id);
        (void)selecting;  // its end shows as the Play button
        return true;
    }

    void step() {
        if (listedAt_ < 0) {
            choose();
            return;
        }
        if (playedAt_ < 0) {
            auto* button = window_.findChild<QToolButton*>(QStringLiteral("camera-preview-play-stop"));
            if (!button || !button->isVisible() || !button->isEnabled() || button->text() != "Play") return;
            playedAt_ = steadyMs();
            button->click();
            return;
        }
        for (const TextureView* view : window_.findChildren<TextureView*>()) {
            if (view->framesDrawn() > 0 && view->isVisible()) {
                firstFrameAt_ = steadyMs();
                poll_.stop();
                if (onFirstFrame_) onFirstFrame_();
                return;
            }
        }
    }

    AppMainWindow& window_;
    ProviderContainer& container_;
    const bool bralix_;
    std::function<void()> onFirstFrame_;
    QTimer poll_;
    double listedAt_ = -1;
    double playedAt_ = -1;
    double firstFrameAt_ = -1;
};

}  // namespace zv::bench

/*
 * Hands out one family's board environment, probing on demand and caching the answer. Changes to
 * the watched settings clear the cache and raise a generation number, which lets a probe still in
 * flight notice that its answer is outdated.
 */
#include "features/camera_driver/presentation/providers/online_driver_environment_provider.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/services/online_driver_environment_probe.h"
#include "features/camera_driver/presentation/providers/camera_driver_detection_provider.h"

namespace zv {

OnlineDriverEnvironmentSource::OnlineDriverEnvironmentSource(
    OnlineDriverFamily family, const OnlineDriverEnvironmentProbe& probe,
    CameraDriverDeveloperModeNotifier& developerMode,
    RaspberryPiDriverDemoBoardFamilyNotifier* demoBoardFamily)
    : family_(family), probe_(probe), developerMode_(developerMode), demoBoardFamily_(demoBoardFamily) {
    auto drop = [this] {
        // Raised even when nothing is cached, because a probe may be running with the old
        // settings.
        ++generation_;
        current_.reset();
        emit changed();
    };
    connect(&developerMode_, &NotifierBase::changed, this, drop);
    if (demoBoardFamily_ && family_ == OnlineDriverFamily::raspberryPi) {
        connect(demoBoardFamily_, &NotifierBase::changed, this, [this, drop] {
            // Outside developer mode a board change leaves the kept environment alone.
            if (developerMode_.state()) drop();
        });
    }
}

QCoro::Task<DriverEnvironment> OnlineDriverEnvironmentSource::environment() {
    if (current_) {
        DriverEnvironment kept = *current_;
        co_return kept;
    }
    // Example: a probe starts at generation 0, a switch makes it 1, and the comparison after the
    // await fails. Requests arriving meanwhile start their own probe, as the cache fills only on
    // completion.
    const int generation = generation_;
    // The source may be destroyed during the await, so members are reached through this pointer
    // afterwards.
    QPointer<OnlineDriverEnvironmentSource> self(this);
    const bool pi4 = demoBoardFamily_ && demoBoardFamily_->state() == RaspberryPiBoardFamily::pi4;
    auto probing =
        probe_.probe(family_, developerMode_.state(), pi4 ? QStringLiteral("pi4") : QStringLiteral("pi5"));
    DriverEnvironment probed = co_await std::move(probing);
    // An answer probed before developer mode was switched is handed out but not kept.
    if (self && self->generation_ == generation) {
        self->current_ = probed;
        emit self->changed();
    }
    co_return probed;
}

}  // namespace zv

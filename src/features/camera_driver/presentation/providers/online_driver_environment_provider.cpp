#include "features/camera_driver/presentation/providers/online_driver_environment_provider.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/services/online_driver_environment_probe.h"

namespace zv {

OnlineDriverEnvironmentSource::OnlineDriverEnvironmentSource(OnlineDriverFamily family,
                                                             const OnlineDriverEnvironmentProbe& probe,
                                                             CameraDriverDeveloperModeNotifier& developerMode)
    : family_(family), probe_(probe), developerMode_(developerMode) {
    connect(&developerMode_, &NotifierBase::changed, this, [this] {
        ++generation_;
        current_.reset();
        emit changed();
    });
}

QCoro::Task<DriverEnvironment> OnlineDriverEnvironmentSource::environment() {
    if (current_) {
        DriverEnvironment kept = *current_;
        co_return kept;
    }
    const int generation = generation_;
    QPointer<OnlineDriverEnvironmentSource> self(this);
    auto probing = probe_.probe(family_, developerMode_.state());
    DriverEnvironment probed = co_await std::move(probing);
    // An answer probed before developer mode was switched is handed out but not kept.
    if (self && self->generation_ == generation) {
        self->current_ = probed;
        emit self->changed();
    }
    co_return probed;
}

}  // namespace zv

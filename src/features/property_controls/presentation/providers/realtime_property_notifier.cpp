/*
 * Polls one live camera value, the current gain or the current exposure, while a streaming flag is
 * true. The provider at the end makes one notifier per key in a fixed order: construction,
 * configure(), then build(), which subscribes to the flag. Each flag change goes through
 * handleStreaming(), which starts or stops the timer; both it and the timer ticks call load(), the
 * coroutine that reads the repository and publishes the state. The flags isStreaming_, reading_
 * and disposed_ decide whether a reading may start and whether its result still counts.
 */
#include "features/property_controls/presentation/providers/realtime_property_notifier.h"

#include <exception>
#include <functional>

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/utils/app_logger.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/domain/repositories/property_repository.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"

namespace zv {

namespace {

const QString kRealtimeTag = QStringLiteral("RealtimePropertyNotifier");

// An id other than currentGain is read as the exposure. A failed reading leaves through co_await
// as an exception, which load() catches.
QCoro::Task<int> readLive(PropertyRepository* repository, RealtimePropertyId id,
                          PropertyOperationTarget target) {
    if (id == RealtimePropertyId::currentGain) {
        auto gain = repository->getCurrentGain(target);
        const int value = co_await std::move(gain);
        co_return value;
    }
    auto exposure = repository->getCurrentExposure(target);
    const int value = co_await std::move(exposure);
    co_return value;
}

}  // namespace

// Uses the same three fields as operator==, so equal keys hash alike. The shifts keep equal small
// numbers from cancelling out: id 1 and type 1 contribute 2 and 8.
std::size_t RealtimePropertyParamsHash::operator()(const RealtimePropertyParams& p) const noexcept {
    return qHash(p.target.cameraId) ^ (static_cast<std::size_t>(p.propertyId) << 1) ^
           (static_cast<std::size_t>(p.target.cameraType) << 3);
}

RealtimePropertyNotifier::RealtimePropertyNotifier(ControlTimerFactory timerFactory, int intervalMs)
    : StateNotifier<RealtimePropertyState>(RealtimePropertyState::initial()),
      timerFactory_(std::move(timerFactory)),
      intervalMs_(intervalMs) {}

RealtimePropertyNotifier::~RealtimePropertyNotifier() {
    disposed_ = true;
    if (timer_) timer_->stop();
    QObject::disconnect(listening_);
}

void RealtimePropertyNotifier::configure(const CameraPropertyControlTarget& target,
                                         RealtimePropertyId propertyId, PropertyRepository& repository,
                                         PropertyTargetStreamingNotifier& streaming) {
    // Converted first, so that an exception here leaves the members as they were.
    operationTarget_ = PropertyOperationTarget::fromPropertyTarget(target);
    target_ = target;
    propertyId_ = propertyId;
    repository_ = &repository;
    streaming_ = &streaming;
}

void RealtimePropertyNotifier::build() {
    listening_ = streaming_->listen(this, [this](bool, bool next) { handleStreaming(next); });
    // Passing this as the context drops the pending call if the notifier is destroyed before the
    // event loop runs it.
    QTimer::singleShot(0, this, [this] { handleStreaming(streaming_->state()); });
}

bool RealtimePropertyNotifier::isPolling() const { return timer_ && timer_->isActive(); }

void RealtimePropertyNotifier::handleStreaming(bool streaming) {
    if (disposed_) return;
    isStreaming_ = streaming;
    if (streaming) {
        if (timer_) timer_->stop();
        (void)load();
        if (!timer_) timer_ = timerFactory_();
        // At the default interval, readings are tried at 0, 2000, 4000 ms and so on. A repeated
        // true restarts that count.
        timer_->start(intervalMs_, true, [this] {
            if (!disposed_) (void)load();
        });
    } else {
        if (timer_) timer_->stop();
        setState(RealtimePropertyState::loaded(std::nullopt));
    }
}

QCoro::Task<> RealtimePropertyNotifier::load() {
    if (disposed_) co_return;
    if (!isStreaming_) {
        setState(RealtimePropertyState::loaded(std::nullopt));
        co_return;
    }
    // This call ends without waiting for the running reading or repeating it later.
    if (reading_) co_return;
    // Later polls skip the loading state, so the last value or error stays visible until the new
    // result arrives.
    if (state().kind == RealtimePropertyState::Kind::initial) setState(RealtimePropertyState::loading());
    reading_ = true;
    // Becomes null if the notifier is destroyed during the co_await; the coroutine frame outlives
    // it.
    QPointer<RealtimePropertyNotifier> self(this);
    std::optional<int> value;
    std::exception_ptr failure;
    try {
        auto read = readLive(repository_, propertyId_, operationTarget_);
        value = co_await std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    // self must be tested first, because disposed_ is itself a member of the object that may be
    // gone.
    if (!self || disposed_) co_return;
    // Cleared before the streaming check: a stop during a reading would otherwise block later
    // readings for good.
    reading_ = false;
    // A reading that ends after the preview stopped keeps the "no value" of the stop.
    if (!isStreaming_) co_return;
    if (value) {
        setState(RealtimePropertyState::loaded(*value));
        co_return;
    }
    const QString text = errorMapper_.map(failure);
    devLogWarning(QStringLiteral("Failed to load %1: %2").arg(propertyIdName(propertyId_), text),
                  kRealtimeTag);
    setState(RealtimePropertyState::error(text));
}

const AutoDisposeFamily<RealtimePropertyNotifier, RealtimePropertyParams, RealtimePropertyParamsHash>
    realtimePropertyNotifierProvider{
        [](ProviderContainer& c, const RealtimePropertyParams& key) {
            auto notifier = std::make_unique<RealtimePropertyNotifier>(c.read(controlTimerFactoryProvider));
            notifier->configure(key.target, key.propertyId, c.read(propertyRepositoryProvider),
                                c.read(isCurrentPropertyTargetStreamingProvider));
            notifier->build();
            return notifier;
        },
        "realtimePropertyNotifierProvider"};

}  // namespace zv

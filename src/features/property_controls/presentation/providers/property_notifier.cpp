/*
 * Keeps the state of one camera property in step with the camera. The family configures a
 * notifier, then builds it, which subscribes to the event bus and posts the first load. load()
 * reads through the get use case under a time limit; setValue() writes through the set use case
 * and, after a refusal, reads back what the camera holds. Events from the same use cases or from
 * elsewhere also reach onEvent(), so state can change while a coroutine is suspended. After each
 * wait the coroutines therefore check that the notifier still exists before touching it.
 */
#include "features/property_controls/presentation/providers/property_notifier.h"

#include <exception>
#include <functional>

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/di/core_providers.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/services/http_client.h"
#include "core/utils/app_logger.h"
#include "features/property_controls/di/property_usecase_providers.h"
#include "features/property_controls/domain/events/property_events.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/services/property_call_answer.h"
#include "features/property_controls/domain/usecases/get_property_usecase.h"
#include "features/property_controls/domain/usecases/set_property_value_usecase.h"

namespace zv {

namespace {

const QString kPropertyNotifierTag = QStringLiteral("PropertyNotifier");

// Dividing by 1000.0 keeps fractions: 3000 gives "3" and 2500 gives "2.5".
QString secondsText(int ms) { return QString::number(ms / 1000.0); }

// Whether the failure is, or wraps, a request its client ended (the application closing).
bool isCancellation(const std::exception_ptr& failure) {
    // The type of a stored exception can only be told by rethrowing it. A property error is judged
    // by its cause, level by level, and a null cause ends the search with false.
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const HttpException& e) {
        return e.kind() == HttpErrorKind::cancelled;
    } catch (const PropertyControlException& e) {
        return isCancellation(e.cause());
    } catch (...) {
    }
    return false;
}

// A write the camera turned down or the checks refused, as opposed to one that got no answer (its
// control turns to the error, see onEvent), was ended by its client, found no camera to write to, or
// that the camera cannot make at all: what it holds instead can be read back. Asking a camera that
// did not answer the write would only wait out another limit.
bool isRefusal(const std::exception_ptr& failure) {
    if (isCancellation(failure) || propertyCallGotNoAnswer(failure)) return false;
    // Handlers are tried in order, so the three cases that return false must stay ahead of the
    // general PropertyControlException one.
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const PropertyUnsupportedException&) {
        return false;
    } catch (const PropertySessionException&) {
        return false;
    } catch (const PropertyTargetUnavailableException&) {
        return false;
    } catch (const PropertyControlException&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Decides only how loudly setError() logs a failed load; the text shown is the same either way.
bool isUnsupported(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const PropertyUnsupportedException&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace

QString PropertyParams::toString() const {
    return QStringLiteral("PropertyParams(target: %1, property: %2)").arg(target.cameraId, propertyId.name());
}

// Mixes just the fields that operator== compares. Adding another target field, such as the
// connection flag, would give equal keys different hashes and could build a second notifier for
// the same property.
std::size_t PropertyParamsHash::operator()(const PropertyParams& p) const noexcept {
    return qHash(p.target.cameraId) ^ (std::hash<PropertyIdentifier>{}(p.propertyId) << 1) ^
           static_cast<std::size_t>(p.target.cameraType);
}

QString PropertyState::toString() const {
    switch (kind) {
        case Kind::loading:
            return QStringLiteral("PropertyLoading");
        case Kind::loaded:
            return QStringLiteral("PropertyLoaded(property: %1)")
                .arg(property ? property->toString() : QStringLiteral("null"));
        case Kind::error:
            return QStringLiteral("PropertyError(message: %1)").arg(message);
    }
    return {};
}

// Remembers each type, camera and property combination for as long as this object lives, so a
// second call with the same three returns false.
bool UnsupportedPropertyNotices::firstNotice(CameraType cameraType, const QString& cameraId,
                                             PropertyIdentifier propertyId) {
    const QString key = QString::number(static_cast<int>(cameraType)) + QLatin1Char('|') + cameraId +
                        QLatin1Char('|') + propertyId.toString();
    if (noted_.contains(key)) return false;
    noted_.insert(key);
    return true;
}

PropertyNotifier::PropertyNotifier(int loadTimeoutMs)
    : StateNotifier<PropertyState>(PropertyState::loading()), loadTimeoutMs_(loadTimeoutMs) {}

// Disconnects while the members still exist; QObject's own cleanup runs only after they are
// destroyed.
PropertyNotifier::~PropertyNotifier() { QObject::disconnect(subscription_); }

// ISP identifiers leave before uvc() is asked, so an ISP property is never treated as hardware
// controlled.
bool PropertyNotifier::isHardwareControlled(PropertyIdentifier id) {
    if (!id.isUvc()) return false;
    const UvcPropertyId uvc = id.uvc();
    return uvc == UvcPropertyId::hue || uvc == UvcPropertyId::iris || uvc == UvcPropertyId::focus;
}

void PropertyNotifier::configure(const CameraPropertyControlTarget& target, PropertyIdentifier propertyId,
                                 GetPropertyUseCase& getUseCase, SetPropertyValueUseCase& setUseCase,
                                 EventBus& eventBus, UnsupportedPropertyNotices* unsupportedNotices) {
    if (configured_) throw StateError(QStringLiteral("Property notifier is already configured"));
    // The conversion comes before the other assignments because it can throw; configured_ is then
    // still false and configure() may be called again.
    operationTarget_ = PropertyOperationTarget::fromPropertyTarget(target);
    target_ = target;
    propertyId_ = propertyId;
    getUseCase_ = &getUseCase;
    setUseCase_ = &setUseCase;
    eventBus_ = &eventBus;
    unsupportedNotices_ = unsupportedNotices;
    configured_ = true;
}

void PropertyNotifier::build() {
    if (!configured_ || !getUseCase_ || !setUseCase_ || !eventBus_) {
        throw StateError(QStringLiteral("Property notifier has no dependencies"));
    }
    // Subscribing before the load is posted lets the notifier hear what that load announces.
    subscription_ = eventBus_->on<PropertyEvent>(
        this, [this](const std::shared_ptr<const PropertyEvent>& e) { onEvent(*e); });
    // Disposal before the next turn drops the posted load with this object.
    QTimer::singleShot(0, this, [this] { (void)load(); });
}

// Besides answering, it puts the notifier in the error state, so callers simply return on false.
bool PropertyNotifier::checkUsable() {
    if (target_.supportsControls && target_.isConnected) return true;
    setError(QStringLiteral("Property controls are unavailable for %1.").arg(target_.displayName));
    return false;
}

// The notices limit only the log line. The error state is set on each call, so a control opened
// again still shows why it is unavailable.
void PropertyNotifier::setError(const QString& message, bool unsupported) {
    const QString line = QStringLiteral("Error for %1: %2").arg(propertyId_.name(), message);
    if (!unsupported) {
        devLogWarning(line, kPropertyNotifierTag);
    } else if (!unsupportedNotices_ ||
               unsupportedNotices_->firstNotice(target_.cameraType, target_.cameraId, propertyId_)) {
        devLog(line, kPropertyNotifierTag, LogLevel::debug);
    }
    setState(PropertyState::error(message));
}

QCoro::Task<> PropertyNotifier::load() {
    if (!checkUsable()) co_return;
    // The camera is not contacted: the state becomes loaded with just the identifier and manual
    // mode, leaving value, range and step empty.
    if (isHardwareControlled(propertyId_)) {
        setState(PropertyState::loaded(Property{propertyId_, {}, {}, {}, {}, {}, PropertyMode::manual}));
        co_return;
    }
    const QString name = propertyId_.name();
    devLogInfo(QStringLiteral("Loading property %1 for %2").arg(name, target_.displayName),
               kPropertyNotifierTag);
    // Drops the previous property and any refusal. Until the read ends, setValue() finds nothing
    // loaded and turns to the error state.
    setState(PropertyState::loading());

    // The last view may release the notifier during the read; the pointer then becomes null and
    // the result is discarded.
    QPointer<PropertyNotifier> self(this);
    GetPropertyUseCase* const get = getUseCase_;
    const int limitMs = loadTimeoutMs_;
    std::optional<Property> loaded;
    std::exception_ptr failure;
    bool timedOut = false;
    try {
        auto read = (*get)(propertyId_, operationTarget_);
        auto limited = withTimeout(std::move(read), limitMs);
        // A late answer ends in TimeoutException, kept apart from other failures so that its
        // message can name the limit, "3 seconds" by default.
        loaded = co_await std::move(limited);
    } catch (const TimeoutException&) {
        timedOut = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (loaded) {
        setState(PropertyState::loaded(*loaded));
    } else if (timedOut) {
        setError(QStringLiteral("Timeout: load property %1 did not complete within %2 seconds")
                     .arg(name, secondsText(limitMs)));
    } else {
        setError(errorMapper_.map(failure), isUnsupported(failure));
    }
}

QCoro::Task<> PropertyNotifier::setValue(int value) {
    if (!checkUsable()) co_return;
    if (isHardwareControlled(propertyId_)) {
        setState(PropertyState::loaded(Property{propertyId_, {}, {}, {}, {}, {}, PropertyMode::manual}));
        co_return;
    }
    // The use case needs the loaded property to write against, so a value cannot be set while
    // loading or after an error.
    if (!state().isLoaded() || !state().property) {
        setError(QStringLiteral("Property not loaded. Please refresh and try again."));
        co_return;
    }
    // A copy, because events may replace the state while the write is pending.
    const Property current = *state().property;
    QPointer<PropertyNotifier> self(this);
    SetPropertyValueUseCase* const set = setUseCase_;
    GetPropertyUseCase* const get = getUseCase_;
    // Taken before the write, since the use cases may be gone by the time it ends, as when the
    // application closes. An expired token rules out the read-back, which would call through get.
    const std::weak_ptr<const bool> servicesAlive = get->lifetime();
    std::exception_ptr failure;
    try {
        auto write = (*set)(current, propertyId_, operationTarget_, value);
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        // Prefers the state as it is now, so a mode that an event brought during the write
        // survives. The copy taken earlier serves only if the property is no longer loaded.
        const Property base = state().isLoaded() && state().property ? *state().property : current;
        // A plain loaded state also clears the refusal left by an earlier write.
        setState(PropertyState::loaded(base.copyWith({.value = value})));
        co_return;
    }
    const QString reason = errorMapper_.map(failure);
    std::optional<Property> held;
    // The read-back has the same limit as a load, so a silent camera cannot hold up the end of a
    // refused write.
    if (isRefusal(failure) && !servicesAlive.expired()) {
        // The field must not go on showing the refused value as if the camera held it.
        try {
            auto read = (*get)(propertyId_, operationTarget_);
            auto limited = withTimeout(std::move(read), loadTimeoutMs_);
            held = co_await std::move(limited);
        } catch (...) {
            // Announced by the read; the failure event decides the state.
        }
        // The read-back was a second wait, so the first check no longer counts.
        if (!self) co_return;
    }
    if (!held) {
        // The failure event the use case announced decides the state.
        devLogWarning(QStringLiteral("Failed to set %1: %2").arg(propertyId_.name(), reason),
                      kPropertyNotifierTag);
        co_return;
    }
    const QString note = refusalNote(value, *held, reason);
    devLogWarning(QStringLiteral("Failed to set %1 to %2: %3; the camera holds %4")
                      .arg(propertyId_.name(), QString::number(value), reason,
                           QString::number(held->value.value_or(0))),
                  kPropertyNotifierTag);
    // Comes after the read-back on purpose: a retrieved event handled by onEvent() sets a plain
    // loaded state, which would wipe the note if it came later.
    setState(PropertyState::refused(*held, PropertyRefusal{value, note}));
}

QString PropertyNotifier::refusalNote(int asked, const Property& held, const QString& reason) {
    const QString holds = QStringLiteral("; the camera holds ") +
                          (held.value ? QString::number(*held.value) : QStringLiteral("an unknown value"));
    // Range is tested before step, so a value that breaks both is reported as out of range. With
    // limits 0 to 255, asking for 300 gives "300 is out of range (0 to 255)".
    if (held.min && held.max && (asked < *held.min || asked > *held.max)) {
        return QStringLiteral("%1 is out of range (%2 to %3)").arg(asked).arg(*held.min).arg(*held.max) +
               holds;
    }
    // Steps count from the minimum, not from zero: with min 1 and step 2, 5 fits (4 % 2 is 0) and
    // 4 does not (3 % 2 is 1). A step of 1 or less rules nothing out. The 64-bit subtraction
    // avoids overflow when the minimum is far below zero.
    if (held.min && held.step && *held.step > 1 &&
        (static_cast<qint64>(asked) - *held.min) % *held.step != 0) {
        return QStringLiteral("%1 is not a step of %2").arg(asked).arg(*held.step) + holds;
    }
    // Both texts go in with one arg() call, so a percent sign inside the reason is not taken for a
    // placeholder.
    return QStringLiteral("%1 was refused (%2)").arg(QString::number(asked), reason) + holds;
}

void PropertyNotifier::onEvent(const PropertyEvent& event) {
    // The bus carries events of other cameras and properties too; type is compared as well as id,
    // matching the family key.
    if (event.cameraId() != target_.cameraId || event.cameraType() != target_.cameraType ||
        event.propertyId() != propertyId_) {
        return;
    }
    if (const auto* retrieved = dynamic_cast<const PropertyRetrievedEvent*>(&event)) {
        setState(PropertyState::loaded(retrieved->property()));
    } else if (const auto* reset = dynamic_cast<const PropertyResetEvent*>(&event)) {
        setState(PropertyState::loaded(reset->property()));
    } else if (const auto* changed = dynamic_cast<const PropertyValueChangedEvent*>(&event)) {
        // A bare new value has no range or step, so without a loaded property there is nothing to
        // apply it to.
        if (!state().isLoaded() || !state().property) return;
        Property::Changes changes{.value = changed->value()};
        // An event without a mode keeps the current one instead of clearing it.
        changes.mode = changed->mode() ? changed->mode() : state().property->mode;
        setState(PropertyState::loaded(state().property->copyWith(changes)));
    } else if (const auto* failed = dynamic_cast<const PropertyOperationFailedEvent*>(&event)) {
        // A write the camera did not answer leaves its value unknown: the error form, with no
        // read-back (isRefusal judges by the same propertyCallGotNoAnswer). Otherwise the writer
        // logs its own failure, and the control keeps its value until the read-back, if any, says
        // what the camera holds.
        const bool keep = state().isLoaded() && failed->operation().startsWith(QStringLiteral("set ")) &&
                          !failed->unanswered();
        if (keep) return;
        // Reached by failures other than writes, by unanswered writes, and by failures that arrive
        // while nothing is loaded.
        setError(failed->reason(), failed->unsupported());
    }
}

const Provider<int> propertyLoadTimeoutMsProvider{
    [](ProviderContainer&) { return std::make_unique<int>(PropertyNotifier::kDefaultLoadTimeoutMs); },
    "propertyLoadTimeoutMsProvider"};

const Provider<UnsupportedPropertyNotices> unsupportedPropertyNoticesProvider{
    [](ProviderContainer&) { return std::make_unique<UnsupportedPropertyNotices>(); },
    "unsupportedPropertyNoticesProvider"};

// Configuring must come before build(), which throws without its dependencies. The target comes
// from the key that first created the notifier; a later equal key with other target details does
// not update it.
const AutoDisposeFamily<PropertyNotifier, PropertyParams, PropertyParamsHash> propertyNotifierProvider{
    [](ProviderContainer& c, const PropertyParams& key) {
        auto notifier = std::make_unique<PropertyNotifier>(c.read(propertyLoadTimeoutMsProvider));
        notifier->configure(key.target, key.propertyId, c.read(getPropertyUseCaseProvider),
                            c.read(setPropertyValueUseCaseProvider), c.read(eventBusProvider),
                            &c.read(unsupportedPropertyNoticesProvider));
        notifier->build();
        return notifier;
    },
    "propertyNotifierProvider"};

}  // namespace zv

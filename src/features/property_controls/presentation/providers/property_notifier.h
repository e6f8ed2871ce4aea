#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <QMetaObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/di/auto_dispose_family.h"
#include "core/state/state_notifier.h"
#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/domain/entities/property_operation_target.h"
#include "features/property_controls/presentation/providers/property_error_message_mapper.h"

namespace zv {

class EventBus;
class GetPropertyUseCase;
class PropertyEvent;
class SetPropertyValueUseCase;

// The key of one property's notifier. Equal on the target's camera id and type and the
// identifier: a notifier keeps the target it was first built with.
struct PropertyParams {
    CameraPropertyControlTarget target;
    PropertyIdentifier propertyId;

    // "PropertyParams(target: /dev/video0, property: gain)"
    QString toString() const;

    friend bool operator==(const PropertyParams& a, const PropertyParams& b) {
        return a.target.cameraId == b.target.cameraId && a.target.cameraType == b.target.cameraType &&
               a.propertyId == b.propertyId;
    }
};

struct PropertyParamsHash {
    std::size_t operator()(const PropertyParams& p) const noexcept;
};

// A value the camera refused, read back: what was asked and the note shown beside the field,
// which says why and what the camera holds ("3599 is not a step of 3600; the camera holds 0").
struct PropertyRefusal {
    int asked = 0;
    QString note;

    friend bool operator==(const PropertyRefusal&, const PropertyRefusal&) = default;
};

// Loading, loaded with one property, or an error text. A loaded state that follows a refused
// write carries the refusal, once: the next change of the property drops it.
struct PropertyState {
    enum class Kind { loading, loaded, error };
    Kind kind = Kind::loading;
    std::optional<Property> property{};
    QString message{};
    std::optional<PropertyRefusal> refusal{};

    static PropertyState loading() { return {}; }
    static PropertyState loaded(const Property& p) { return {Kind::loaded, p, {}}; }
    // What the camera holds after it refused a value.
    static PropertyState refused(const Property& held, PropertyRefusal refusal) {
        return {Kind::loaded, held, {}, std::move(refusal)};
    }
    static PropertyState error(QString m) { return {Kind::error, std::nullopt, std::move(m)}; }

    bool isLoading() const { return kind == Kind::loading; }
    bool isLoaded() const { return kind == Kind::loaded; }
    bool isError() const { return kind == Kind::error; }

    // "PropertyLoading", "PropertyLoaded(property: ...)", "PropertyError(message: ...)"
    QString toString() const;

    friend bool operator==(const PropertyState&, const PropertyState&) = default;
};

// The unsupported properties already noted in this run, by camera and property. A property the
// camera does not have is the camera's nature, not a fault: it is noted once, not at every visit of
// the controls.
class UnsupportedPropertyNotices {
public:
    // True the first time for this camera and property.
    bool firstNotice(CameraType cameraType, const QString& cameraId, PropertyIdentifier propertyId);

private:
    QSet<QString> noted_;
};

// One shown property: loads it, writes new values and follows every property event of its
// camera. Configured once, then built; loads on the next turn of the event loop.
class PropertyNotifier : public StateNotifier<PropertyState> {
public:
    static constexpr int kDefaultLoadTimeoutMs = 3000;

    explicit PropertyNotifier(int loadTimeoutMs = kDefaultLoadTimeoutMs);
    ~PropertyNotifier() override;

    // Throws StateError when configured before, or when the target cannot be converted. Without
    // notices an unsupported property is noted (at debug level) every time.
    void configure(const CameraPropertyControlTarget& target, PropertyIdentifier propertyId,
                   GetPropertyUseCase& getUseCase, SetPropertyValueUseCase& setUseCase, EventBus& eventBus,
                   UnsupportedPropertyNotices* unsupportedNotices = nullptr);
    // Subscribes to the property events and posts the first load. Throws StateError unconfigured.
    void build();

    QCoro::Task<void> load();
    // A value the camera refuses (a value off its range or steps, or a write it turns down) is read
    // back: the state then holds what the camera holds, with the refusal.
    QCoro::Task<void> setValue(int value);

    // The note beside a refused value: "<asked> is out of range (<min> to <max>); the camera holds
    // <held>", "<asked> is not a step of <step>; the camera holds <held>", else "<asked> was refused
    // (<reason>); the camera holds <held>".
    static QString refusalNote(int asked, const Property& held, const QString& reason);

    const CameraPropertyControlTarget& target() const { return target_; }
    PropertyIdentifier propertyId() const { return propertyId_; }

    // UVC hue, iris and focus belong to the hardware: never read or written.
    static bool isHardwareControlled(PropertyIdentifier id);

private:
    bool checkUsable();
    void setError(const QString& message, bool unsupported = false);
    void onEvent(const PropertyEvent& event);

    int loadTimeoutMs_;
    bool configured_ = false;
    CameraPropertyControlTarget target_{};
    PropertyIdentifier propertyId_{IspPropertyId::brightness};
    PropertyOperationTarget operationTarget_{};
    // Whole-run services, set by configure(); they outlive the notifier and its loads and writes.
    GetPropertyUseCase* getUseCase_ = nullptr;
    SetPropertyValueUseCase* setUseCase_ = nullptr;
    EventBus* eventBus_ = nullptr;
    UnsupportedPropertyNotices* unsupportedNotices_ = nullptr;
    PropertyErrorMessageMapper errorMapper_{};
    QMetaObject::Connection subscription_;
};

// One notifier per shown property, released with the last view watching it.
extern const AutoDisposeFamily<PropertyNotifier, PropertyParams, PropertyParamsHash> propertyNotifierProvider;
// The load time limit of the notifiers the family builds.
extern const Provider<int> propertyLoadTimeoutMsProvider;
// One for the run: the notifiers come and go with every visit of the controls.
extern const Provider<UnsupportedPropertyNotices> unsupportedPropertyNoticesProvider;

}  // namespace zv

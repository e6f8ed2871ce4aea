#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "core/events/base_event.h"
#include "features/cross_feature_camera/domain/entities/camera_type.h"
#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_change_source.h"
#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/domain/entities/property_mode.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

// Base of the outcomes of property operations announced on the event bus. The camera fields are
// copied from the operation target; the timestamp is the local time of creation.
class PropertyEvent : public BaseEvent {
public:
    const QString& cameraId() const { return cameraId_; }
    const QString& displayName() const { return displayName_; }
    CameraType cameraType() const { return cameraType_; }
    const PropertyIdentifier& propertyId() const { return propertyId_; }

    // "<TypeName>(target: <displayName>, property: <member name>, timestamp: <timestamp>)"
    QString toString() const override;

protected:
    PropertyEvent(const PropertyOperationTarget& target, PropertyIdentifier propertyId);

private:
    QString cameraId_;
    QString displayName_;
    CameraType cameraType_;
    PropertyIdentifier propertyId_;
};

// A value was written (userSet) or re-read after a profile activation (cameraUpdate, with the
// read mode).
class PropertyValueChangedEvent final : public PropertyEvent {
public:
    PropertyValueChangedEvent(int value, PropertyIdentifier propertyId, PropertyChangeSource source,
                              const PropertyOperationTarget& target,
                              std::optional<PropertyMode> mode = std::nullopt);

    int value() const { return value_; }
    const std::optional<PropertyMode>& mode() const { return mode_; }
    PropertyChangeSource source() const { return source_; }
    QString typeName() const override { return QStringLiteral("PropertyValueChangedEvent"); }

private:
    int value_;
    std::optional<PropertyMode> mode_;
    PropertyChangeSource source_;
};

// A property operation failed; reason is the text shown to the user. unsupported: the camera or
// its path does not offer the property at all, which is the camera's nature rather than a fault.
// unanswered: the camera gave no answer in time (propertyCallGotNoAnswer), so nothing is known of
// what it holds.
class PropertyOperationFailedEvent final : public PropertyEvent {
public:
    PropertyOperationFailedEvent(QString reason, QString operation, PropertyIdentifier propertyId,
                                 const PropertyOperationTarget& target, bool unsupported = false,
                                 bool unanswered = false);

    const QString& operation() const { return operation_; }
    const QString& reason() const { return reason_; }
    bool unsupported() const { return unsupported_; }
    bool unanswered() const { return unanswered_; }
    QString typeName() const override { return QStringLiteral("PropertyOperationFailedEvent"); }

private:
    QString operation_;
    QString reason_;
    bool unsupported_;
    bool unanswered_;
};

// A property was read.
class PropertyRetrievedEvent final : public PropertyEvent {
public:
    PropertyRetrievedEvent(const Property& property, PropertyIdentifier propertyId,
                           const PropertyOperationTarget& target);

    const Property& property() const { return property_; }
    QString typeName() const override { return QStringLiteral("PropertyRetrievedEvent"); }

private:
    Property property_;
};

// One property was reset to its default; property is its state afterwards.
class PropertyResetEvent final : public PropertyEvent {
public:
    PropertyResetEvent(const Property& property, PropertyIdentifier propertyId,
                       const PropertyOperationTarget& target);

    const Property& property() const { return property_; }
    QString typeName() const override { return QStringLiteral("PropertyResetEvent"); }

private:
    Property property_;
};

}  // namespace zv

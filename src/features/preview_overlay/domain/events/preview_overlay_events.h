/*
 * Describes changes in the grid, zoom and IMU overlays as small event objects under one base
 * class, so they can be handled as a family. Each payload is set in the constructor and offered
 * through read accessors only. typeName() repeats the class name as text, so renaming a class
 * means changing that string by hand.
 */
#pragma once

#include <optional>
#include <utility>

#include <QString>

#include "core/events/base_event.h"
#include "features/preview_overlay/domain/entities/grid_type.h"

namespace zv {

// Every event of the preview overlays; the activity log listens for this family.
class PreviewOverlayEvent : public BaseEvent {
public:
    using BaseEvent::BaseEvent;
};

// Published by GridNotifier::setEnabled after the state is set and the save attempted, so a failed
// save does not hold it back. Setting the value already held publishes nothing.
class PreviewGridEnabledChangedEvent : public PreviewOverlayEvent {
public:
    explicit PreviewGridEnabledChangedEvent(bool enabled) : enabled_(enabled) {}
    bool enabled() const { return enabled_; }
    QString typeName() const override { return QStringLiteral("PreviewGridEnabledChangedEvent"); }

private:
    bool enabled_;
};

// Choosing a type while the grid is off publishes this too, as switch and type change
// independently.
class PreviewGridTypeChangedEvent : public PreviewOverlayEvent {
public:
    explicit PreviewGridTypeChangedEvent(GridType gridType) : gridType_(gridType) {}
    GridType gridType() const { return gridType_; }
    QString typeName() const override { return QStringLiteral("PreviewGridTypeChangedEvent"); }

private:
    GridType gridType_;
};

// Tells of the switch alone; scale and pan are not carried.
class PreviewZoomEnabledChangedEvent : public PreviewOverlayEvent {
public:
    explicit PreviewZoomEnabledChangedEvent(bool enabled) : enabled_(enabled) {}
    bool enabled() const { return enabled_; }
    QString typeName() const override { return QStringLiteral("PreviewZoomEnabledChangedEvent"); }

private:
    bool enabled_;
};

// The IMU viewer came on for a camera (its model text, when known).
class ImuViewerActivatedEvent : public PreviewOverlayEvent {
public:
    explicit ImuViewerActivatedEvent(std::optional<QString> cameraModel)
        : cameraModel_(std::move(cameraModel)) {}
    // Refers into the event, so copy the text if it must outlive the event. An empty optional
    // means the model is not known, which differs from an empty string.
    const std::optional<QString>& cameraModel() const { return cameraModel_; }
    QString typeName() const override { return QStringLiteral("ImuViewerActivatedEvent"); }

private:
    std::optional<QString> cameraModel_;
};

class ImuViewerActivationFailedEvent : public PreviewOverlayEvent {
public:
    // Taken by value and moved in, so the event owns its text and the caller's string may go at
    // once.
    explicit ImuViewerActivationFailedEvent(QString reason) : reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }
    QString typeName() const override { return QStringLiteral("ImuViewerActivationFailedEvent"); }

private:
    QString reason_;
};

class ImuViewerDeactivatedEvent : public PreviewOverlayEvent {
public:
    QString typeName() const override { return QStringLiteral("ImuViewerDeactivatedEvent"); }
};

// Without a payload: the new origin is not included, and a listener that needs it must get it
// elsewhere.
class ImuOriginResetEvent : public PreviewOverlayEvent {
public:
    QString typeName() const override { return QStringLiteral("ImuOriginResetEvent"); }
};

class ImuOriginResetFailedEvent : public PreviewOverlayEvent {
public:
    explicit ImuOriginResetFailedEvent(QString message) : message_(std::move(message)) {}
    const QString& message() const { return message_; }
    QString typeName() const override { return QStringLiteral("ImuOriginResetFailedEvent"); }

private:
    QString message_;
};

}  // namespace zv

#pragma once

#include "core/events/base_event.h"
#include "features/preview_overlay/domain/entities/grid_type.h"

namespace zv {

// Every event of the preview overlays; the activity log listens for this family.
class PreviewOverlayEvent : public BaseEvent {
public:
    using BaseEvent::BaseEvent;
};

class PreviewGridEnabledChangedEvent : public PreviewOverlayEvent {
public:
    explicit PreviewGridEnabledChangedEvent(bool enabled) : enabled_(enabled) {}
    bool enabled() const { return enabled_; }
    QString typeName() const override { return QStringLiteral("PreviewGridEnabledChangedEvent"); }

private:
    bool enabled_;
};

class PreviewGridTypeChangedEvent : public PreviewOverlayEvent {
public:
    explicit PreviewGridTypeChangedEvent(GridType gridType) : gridType_(gridType) {}
    GridType gridType() const { return gridType_; }
    QString typeName() const override { return QStringLiteral("PreviewGridTypeChangedEvent"); }

private:
    GridType gridType_;
};

class PreviewZoomEnabledChangedEvent : public PreviewOverlayEvent {
public:
    explicit PreviewZoomEnabledChangedEvent(bool enabled) : enabled_(enabled) {}
    bool enabled() const { return enabled_; }
    QString typeName() const override { return QStringLiteral("PreviewZoomEnabledChangedEvent"); }

private:
    bool enabled_;
};

}  // namespace zv

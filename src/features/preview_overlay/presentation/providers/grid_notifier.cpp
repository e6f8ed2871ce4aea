/*
 * Keeps the grid's switch and type in memory and mirrors them to the preference store.
 * Construction queues load(), which fetches the store and replaces the state; from then on each
 * real change sets the state, saves it and publishes an event, in that order. Store failures are
 * logged and the state in memory stands. The factory at the end also ties the switch to the
 * preview's streaming.
 */
#include "features/preview_overlay/presentation/providers/grid_notifier.h"

#include <exception>

#include <QMetaObject>

#include "core/di/core_providers.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/preferences/preference_providers.h"
#include "core/utils/app_logger.h"
#include "features/preview_overlay/domain/events/preview_overlay_events.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"

namespace zv {

namespace {

const QString kGridLogTag = QStringLiteral("GridProvider");

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

GridNotifier::GridNotifier(EventBus& bus, StoreSource store)
    : StateNotifier(GridState{}), bus_(bus), storeSource_(std::move(store)) {
    // Queued on this object: a notifier gone before the loop turns never loads.
    QMetaObject::invokeMethod(
        this, [this] { load(); }, Qt::QueuedConnection);
}

void GridNotifier::load() {
    try {
        // Set before the reads, so if one of them throws, the state stays as it was but later
        // changes can still be saved.
        store_ = &storeSource_();
        const bool enabled = store_->getBool(QString::fromLatin1(kEnabledKey)).value_or(false);
        const QString name = store_->getString(QString::fromLatin1(kTypeKey)).value_or(QStringLiteral("off"));
        // An unknown stored name becomes off in the state, while the log line below shows the text
        // as it was stored.
        setState(GridState{enabled, gridTypeFromString(name)});
        devLogInfo(QStringLiteral("Grid preferences loaded: enabled=") + boolText(enabled) +
                       QStringLiteral(", type=") + name,
                   kGridLogTag);
    } catch (const std::exception& e) {
        devLogInfo(QStringLiteral("Failed to load grid preferences: ") + errorText(e), kGridLogTag);
    }
}

void GridNotifier::save(const GridState& state) {
    // Until load() has obtained the store, a change lives in memory only.
    if (!store_) return;
    try {
        // Both writes run before either result is checked, so a refused switch does not keep the
        // type from being stored.
        const bool wroteEnabled = store_->setBool(QString::fromLatin1(kEnabledKey), state.isEnabled);
        const bool wroteType = store_->setString(QString::fromLatin1(kTypeKey), memberName(state.gridType));
        if (!wroteEnabled || !wroteType)
            throw StateError(QStringLiteral("the preference store refused the write"));
        devLogInfo(QStringLiteral("Grid preferences saved: enabled=") + boolText(state.isEnabled) +
                       QStringLiteral(", type=") + memberName(state.gridType),
                   kGridLogTag);
    } catch (const std::exception& e) {
        devLogInfo(QStringLiteral("Failed to save grid preferences: ") + errorText(e), kGridLogTag);
    }
}

void GridNotifier::setEnabled(bool enabled) {
    // Stops a repeated value from causing another write and event; the switch-off on a stopped
    // stream relies on this when the grid is already off.
    if (state().isEnabled == enabled) return;
    setState(state().withEnabled(enabled));
    // Must follow setState(), because it stores what state() returns now.
    save(state());
    bus_.publish(std::make_shared<PreviewGridEnabledChangedEvent>(enabled));
}

void GridNotifier::selectGridType(GridType type) {
    if (state().gridType == type) return;
    setState(state().withGridType(type));
    save(state());
    bus_.publish(std::make_shared<PreviewGridTypeChangedEvent>(type));
}

std::unique_ptr<GridNotifier> createGridNotifier(ProviderContainer& c) {
    // The container is captured as a pointer and asked for the store only when load() runs, so a
    // store that cannot be opened fails inside load()'s try block and not here. The container must
    // outlive the notifier.
    ProviderContainer* container = &c;
    auto grid = std::make_unique<GridNotifier>(c.read(eventBusProvider), [container]() -> PreferenceStore& {
        return container->read(preferenceStoreProvider);
    });
    // Going through setEnabled() means the off state is saved and published like a user's choice,
    // so the next run starts with the grid off; the chosen type is kept.
    switchOffWhenStreamingStops(c.read(previewOverlayStreamStatusProvider), grid.get(),
                                [g = grid.get()] { g->setEnabled(false); });
    return grid;
}

}  // namespace zv

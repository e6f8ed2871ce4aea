/*
 * Supplies the pieces the start-up dialogs take from the container: a flag that follows the
 * don't-show choice, launchers around the two dialog entry points, an adapter from the event bus,
 * a plain title band and the help address. Callers reach each launcher and the band through a
 * struct that holds a function, so they need not know the dialog classes. The flag has no source
 * of its own and mirrors the selection notifier.
 */
#include "features/main_camera/presentation/providers/local_camera_startup_providers.h"

#include <QWidget>

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "core/preferences/preference_providers.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/main_camera/presentation/providers/local_camera_selection_dialog_notifier.h"
#include "features/main_camera/presentation/services/local_camera_selection_dialog_service.h"
#include "features/main_camera/presentation/widgets/local_camera_unhealthy_dialog.h"

namespace zv {

ShouldShowLocalCameraSelectionDialogNotifier::ShouldShowLocalCameraSelectionDialogNotifier(
    ProviderContainer& c)
    : StateNotifier(true) {
    // The initial true is only a starting value: the choice as it stands replaces it here, and the
    // listener carries over later changes. A dontShowAgain of true gives false.
    auto& selection = c.read(localCameraSelectionDialogProvider);
    setState(!selection.state().dontShowAgain);
    selection.listen(this, [this](const LocalCameraSelectionState&, const LocalCameraSelectionState& next) {
        setState(!next.dontShowAgain);
    });
}

const Provider<const LocalCameraStartupDialogLauncher> localCameraStartupDialogLauncherProvider{
    [](ProviderContainer&) {
        return std::make_unique<const LocalCameraStartupDialogLauncher>(
            LocalCameraStartupDialogLauncher{[](QWidget* context, ProviderContainer& ref) {
                // The service keeps the pointer across its suspensions, so the container must
                // outlive the returned task. The preference wait stays at its default of 500 ms.
                return LocalCameraSelectionDialogService::showAtStartupIfNeeded(context, &ref);
            }});
    },
    "localCameraStartupDialogLauncherProvider"};

const Provider<const LocalCameraUnhealthyDialogLauncher> localCameraUnhealthyDialogLauncherProvider{
    [](ProviderContainer&) {
        return std::make_unique<const LocalCameraUnhealthyDialogLauncher>(
            LocalCameraUnhealthyDialogLauncher{[](QWidget* context, QString cameraName) {
                return LocalCameraUnhealthyDialog::show(context, std::move(cameraName));
            }});
    },
    "localCameraUnhealthyDialogLauncherProvider"};

namespace {

class EventBusUnhealthyReleasedEvents final : public LocalCameraUnhealthyReleasedEvents {
public:
    explicit EventBusUnhealthyReleasedEvents(EventBus& bus) : bus_(bus) {}
    QMetaObject::Connection listen(QObject* context, Listener listener) override {
        return bus_.on<LocalCameraUnhealthyReleasedEvent>(context, std::move(listener));
    }

private:
    // Held by reference, so the bus must outlive this adapter.
    EventBus& bus_;
};

}  // namespace

const Provider<LocalCameraUnhealthyReleasedEvents> localCameraUnhealthyReleasedEventsProvider{
    [](ProviderContainer& c) -> std::unique_ptr<LocalCameraUnhealthyReleasedEvents> {
        return std::make_unique<EventBusUnhealthyReleasedEvents>(c.read(eventBusProvider));
    },
    "localCameraUnhealthyReleasedEventsProvider"};

const Provider<const LocalCameraDialogTitleBarFactory> localCameraDialogTitleBarFactoryProvider{
    [](ProviderContainer&) {
        // The spacer flag is ignored, as this band has no content to make room for. A parent given
        // here owns the band; without one the caller does.
        return std::make_unique<const LocalCameraDialogTitleBarFactory>(
            LocalCameraDialogTitleBarFactory{[](bool, QWidget* parent) {
                auto* band = new QWidget(parent);
                band->setObjectName(QStringLiteral("dialog-title-band"));
                band->setFixedHeight(40);
                return band;
            }});
    },
    "localCameraDialogTitleBarFactoryProvider"};

const Provider<const QString> localCameraHelpPageUrlProvider{
    [](ProviderContainer& c) {
        std::optional<QString> stored;
        try {
            // Getting the store is inside the try as well, because opening it may throw just as
            // reading may.
            stored = c.read(preferenceStoreProvider)
                         .getString(QString::fromLatin1(LocalCameraHelpPage::kPreferenceKey));
        } catch (...) {
            // An unreadable store leaves the built-in address.
        }
        // A blank value counts as missing: "  " gives the built-in address, while " abc " gives
        // "abc".
        return std::make_unique<const QString>(stored && !stored->trimmed().isEmpty()
                                                   ? stored->trimmed()
                                                   : QString::fromLatin1(LocalCameraHelpPage::kDefaultUrl));
    },
    "localCameraHelpPageUrlProvider"};

}  // namespace zv

/*
 * Turns driver events from the event bus into entries of the user's activity log. Each bridge
 * fetches the log in its constructor and then subscribes to one event base class; the bus hands it
 * events through a lambda that calls its private record(). There dynamic_cast finds the concrete
 * event, and the matching branch words the message, severity, title and, for failures, a shortened
 * reason. An event that matches no branch leaves no entry. Subscribing happens on construction, so
 * events published before a bridge exists are not recorded, and someone has to hold the bridge for
 * as long as recording is wanted.
 */
#include "features/camera_driver/presentation/providers/driver_user_event_log_bridges.h"

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/camera_driver/domain/events/camera_driver_events.h"
#include "features/camera_driver/domain/events/driver_installation_events.h"
#include "features/camera_driver/domain/events/online_camera_driver_events.h"

namespace zv {

namespace {

// The result starts a sentence in the log entry, so each name is written to stand at its
// beginning.
QString platformName(CameraDriverPlatformTarget target) {
    switch (target) {
        case CameraDriverPlatformTarget::nvidia:
            return QStringLiteral("NVIDIA Jetson");
        case CameraDriverPlatformTarget::raspberryPi:
            return QStringLiteral("Raspberry Pi");
        case CameraDriverPlatformTarget::unsupported:
            // Leaves the switch for the shared return below. With no default label, the compiler
            // can warn when a new target is added without a name here.
            break;
    }
    return QStringLiteral("Unsupported platform");
}

}  // namespace

// log_ is a reference bound before the subscription is made, so record() can use it from the first
// event on. The notifier has to outlive the bridge.
CameraDriverUserEventLogBridge::CameraDriverUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    container.read(eventBusProvider)
        .on<CameraDriverEvent>(this,
                               [this](const std::shared_ptr<const CameraDriverEvent>& e) { record(*e); });
}

// A pointer dynamic_cast gives null for another event type, so other camera driver events pass
// through without an entry.
void CameraDriverUserEventLogBridge::record(const CameraDriverEvent& event) {
    if (const auto* opened = dynamic_cast<const CameraDriverInstallTargetOpenedEvent*>(&event)) {
        // An unsupported target is logged too: it reads "Unsupported platform driver installer
        // opened."
        log_.record(platformName(opened->target()) + QStringLiteral(" driver installer opened."),
                    UserEventLogSeverity::info, source, QStringLiteral("Driver install flow opened"));
    }
}

OnlineCameraDriverUserEventLogBridge::OnlineCameraDriverUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    // The handler captures the bridge's raw address; passing this as the subscriber as well ties
    // the subscription to the bridge that the lambda needs.
    container.read(eventBusProvider)
        .on<OnlineCameraDriverEvent>(
            this, [this](const std::shared_ptr<const OnlineCameraDriverEvent>& e) { record(*e); });
}

void OnlineCameraDriverUserEventLogBridge::record(const OnlineCameraDriverEvent& event) {
    // Read from the base event before the casts, because each branch below puts the family at the
    // start of its title.
    const QString family = onlineDriverFamilyDisplayLabel(event.family());
    if (const auto* failed = dynamic_cast<const OnlineDriverCatalogLoadFailedEvent*>(&event)) {
        // A catalog that fails to load is a warning, while a failed installation further down is
        // an error. The event's own timestamp is passed, so the entry carries the event's time.
        log_.record(QStringLiteral("Online driver information could not be loaded."),
                    UserEventLogSeverity::warning, source,
                    family + QStringLiteral(" driver catalog unavailable"),
                    compactUserEventReason(failed->reason()), event.timestamp());
    } else if (dynamic_cast<const OnlineDriverInstallStartedEvent*>(&event)) {
        // The title names the family and the message stays general. nullopt fills the reason's
        // place so that the timestamp can follow it.
        log_.record(QStringLiteral("The online driver installer is running."), UserEventLogSeverity::info,
                    source, family + QStringLiteral(" driver installation started"), std::nullopt,
                    event.timestamp());
    } else if (const auto* done = dynamic_cast<const OnlineDriverInstallSucceededEvent*>(&event)) {
        // A demonstration installs nothing and must not read as an installation.
        const QString message =
            done->developerDemo()
                ? QStringLiteral("Driver installation finished. Reboot to apply changes. (developer demo)")
                : QStringLiteral("Driver installation finished. Reboot to apply changes.");
        // Both wordings share severity and title, so the message text alone tells a demonstration
        // from a real installation.
        log_.record(message, UserEventLogSeverity::info, source,
                    family + QStringLiteral(" driver installation completed"), std::nullopt,
                    event.timestamp());
    } else if (dynamic_cast<const OnlineDriverInstallCancelledEvent*>(&event)) {
        // Logged as info without a reason, since the user's own cancellation is not a failure.
        log_.record(
            QStringLiteral("The online driver installation was cancelled before anything was installed."),
            UserEventLogSeverity::info, source, family + QStringLiteral(" driver installation cancelled"),
            std::nullopt, event.timestamp());
    } else if (const auto* failed = dynamic_cast<const OnlineDriverInstallFailedEvent*>(&event)) {
        log_.record(QStringLiteral("The online driver installer did not complete."),
                    UserEventLogSeverity::error, source,
                    family + QStringLiteral(" driver installation failed"),
                    compactUserEventReason(failed->reason()), event.timestamp());
    }
}

DriverInstallationUserEventLogBridge::DriverInstallationUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    container.read(eventBusProvider)
        .on<DriverInstallationEvent>(
            this, [this](const std::shared_ptr<const DriverInstallationEvent>& e) { record(*e); });
}

// Unlike the online bridge, these calls pass no timestamp and leave the time of the entry to the
// log's own default.
void DriverInstallationUserEventLogBridge::record(const DriverInstallationEvent& event) {
    if (const auto* exported = dynamic_cast<const DriverInstallerLogExportedEvent*>(&event)) {
        log_.record(exported->logTitle() + QStringLiteral(" was exported."), UserEventLogSeverity::info,
                    source, QStringLiteral("Installer log exported"));
    } else if (const auto* failed = dynamic_cast<const DriverInstallerLogExportFailedEvent*>(&event)) {
        log_.record(failed->logTitle() + QStringLiteral(" could not be exported."),
                    UserEventLogSeverity::warning, source, QStringLiteral("Installer log export failed"),
                    compactUserEventReason(failed->reason()));
    } else if (dynamic_cast<const DriverRebootRequestedEvent*>(&event)) {
        // Records the request alone. If the command then fails, the branch below adds a second
        // entry, so a failed reboot can show as two lines.
        log_.record(QStringLiteral("A reboot was requested to apply driver changes."),
                    UserEventLogSeverity::info, source, QStringLiteral("System reboot requested"));
    } else if (const auto* rebootFailed = dynamic_cast<const DriverRebootFailedEvent*>(&event)) {
        log_.record(QStringLiteral("The reboot command did not complete."), UserEventLogSeverity::warning,
                    source, QStringLiteral("System reboot failed"),
                    compactUserEventReason(rebootFailed->reason()));
    }
}

// The container is passed on to the constructor, which reads the log and the bus from it, so
// creating the bridge also creates its subscription.
const Provider<CameraDriverUserEventLogBridge> cameraDriverUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<CameraDriverUserEventLogBridge>(c); },
    "cameraDriverUserEventLogBridgeProvider"};

const Provider<OnlineCameraDriverUserEventLogBridge> onlineCameraDriverUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<OnlineCameraDriverUserEventLogBridge>(c); },
    "onlineCameraDriverUserEventLogBridgeProvider"};

const Provider<DriverInstallationUserEventLogBridge> driverInstallationUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<DriverInstallationUserEventLogBridge>(c); },
    "driverInstallationUserEventLogBridgeProvider"};

}  // namespace zv

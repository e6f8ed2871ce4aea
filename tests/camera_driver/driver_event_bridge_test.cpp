/*
 * Checks that camera driver events become readable entries in the activity log. The fixture starts
 * the three bridges on the shared bus; a test then publishes an event and picks up the entry it
 * produced. One test compares severity, source, texts and details against a table, the other
 * checks which timestamp an entry carries.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/camera_driver/domain/events/camera_driver_events.h"
#include "features/camera_driver/domain/events/driver_installation_events.h"
#include "features/camera_driver/domain/events/online_camera_driver_events.h"
#include "features/camera_driver/presentation/providers/driver_user_event_log_bridges.h"
#include "support/test_support.h"

namespace zv {
namespace {

// One bridge of each family listening on the process's bus, and the activity log they write to.
class DriverEventBridgeTest : public ::testing::Test {
protected:
    // A provider builds its bridge when first read; the returned values are not needed, but
    // leaving out a read would leave that event family unheard.
    void SetUp() override {
        c.read(cameraDriverUserEventLogBridgeProvider);
        c.read(onlineCameraDriverUserEventLogBridgeProvider);
        c.read(driverInstallationUserEventLogBridgeProvider);
    }
    // The entry one event made.
    UserEventLogEntry recorded(std::shared_ptr<const BaseEvent> event) {
        auto& log = c.read(userEventLogProvider);
        // Counting from the current size lets one log serve many events in a row.
        const auto before = log.entries().size();
        c.read(eventBusProvider).publish(std::move(event));
        EXPECT_TRUE(zv::test::waitUntil([&] { return log.entries().size() == before + 1; }, 20000));
        // The wait ends with the first new entry, so a further settle gives a duplicate time to
        // appear before the count is checked again.
        zv::test::settle();
        EXPECT_EQ(log.entries().size(), before + 1) << "one entry per event";
        // The newest entry comes first in the list. An empty log gives a default entry, because
        // the failed expectations above do not stop the function.
        return log.entries().isEmpty() ? UserEventLogEntry{} : log.entries().first();
    }

    ProviderContainer c;
};

struct Expected {
    UserEventLogSeverity severity;
    const char* source;
    const char* title;
    const char* message;
    // Left out in a table row, this means the entry must have no details, not that they go
    // unchecked.
    std::optional<QString> details{};
};

// Uses EXPECT rather than ASSERT, so one mismatch does not hide the others.
void expectEntry(const UserEventLogEntry& e, const Expected& x) {
    EXPECT_EQ(e.severity, x.severity);
    EXPECT_EQ(e.source, x.source);
    EXPECT_EQ(e.title, x.title);
    EXPECT_EQ(e.message, x.message);
    EXPECT_EQ(e.details, x.details);
}

TEST_F(DriverEventBridgeTest, EveryEventOfTheThreeFamiliesByTheTables) {
    using S = UserEventLogSeverity;
    const auto nvidia = OnlineDriverFamily::nvidia;
    const auto pi = OnlineDriverFamily::raspberryPi;
    struct Case {
        // A true second argument on the succeeded event marks a developer demo and adds
        // "(developer demo)" to the message.
        std::shared_ptr<const BaseEvent> event;
        // Details are tidied from the event's text: "Exception: board refused\n#0 stack\n#1 more"
        // becomes "board refused", losing prefix and stack lines, while "FileSystemException:
        // read-only\n" keeps its prefix and loses the newline. Empty or blank text becomes "See
        // app log for details."
        Expected entry;
    } cases[] = {
        {std::make_shared<CameraDriverInstallTargetOpenedEvent>(CameraDriverPlatformTarget::nvidia),
         {S::info, "Camera Driver", "Driver install flow opened", "NVIDIA Jetson driver installer opened."}},
        {std::make_shared<CameraDriverInstallTargetOpenedEvent>(CameraDriverPlatformTarget::raspberryPi),
         {S::info, "Camera Driver", "Driver install flow opened", "Raspberry Pi driver installer opened."}},
        {std::make_shared<CameraDriverInstallTargetOpenedEvent>(CameraDriverPlatformTarget::unsupported),
         {S::info, "Camera Driver", "Driver install flow opened",
          "Unsupported platform driver installer opened."}},
        {std::make_shared<OnlineDriverCatalogLoadFailedEvent>(pi, "Exception: HTTP 503"),
         {S::warning, "Online Driver", "Raspberry Pi driver catalog unavailable",
          "Online driver information could not be loaded.", "HTTP 503"}},
        {std::make_shared<OnlineDriverInstallStartedEvent>(nvidia),
         {S::info, "Online Driver", "NVIDIA Jetson driver installation started",
          "The online driver installer is running."}},
        {std::make_shared<OnlineDriverInstallSucceededEvent>(nvidia),
         {S::info, "Online Driver", "NVIDIA Jetson driver installation completed",
          "Driver installation finished. Reboot to apply changes."}},
        {std::make_shared<OnlineDriverInstallCancelledEvent>(nvidia),
         {S::info, "Online Driver", "NVIDIA Jetson driver installation cancelled",
          "The online driver installation was cancelled before anything was installed."}},
        {std::make_shared<OnlineDriverInstallSucceededEvent>(pi, true),
         {S::info, "Online Driver", "Raspberry Pi driver installation completed",
          "Driver installation finished. Reboot to apply changes. (developer demo)"}},
        {std::make_shared<OnlineDriverInstallFailedEvent>(nvidia,
                                                          "Exception: board refused\n#0 stack\n#1 more"),
         {S::error, "Online Driver", "NVIDIA Jetson driver installation failed",
          "The online driver installer did not complete.", "board refused"}},
        {std::make_shared<OnlineDriverInstallFailedEvent>(nvidia, ""),
         {S::error, "Online Driver", "NVIDIA Jetson driver installation failed",
          "The online driver installer did not complete.", "See app log for details."}},
        {std::make_shared<DriverInstallerLogExportedEvent>("Online NVIDIA Camera Driver Installer Log"),
         {S::info, "Driver Installation", "Installer log exported",
          "Online NVIDIA Camera Driver Installer Log was exported."}},
        {std::make_shared<DriverInstallerLogExportFailedEvent>("Online NVIDIA Camera Driver Installer Log",
                                                               "FileSystemException: read-only\n"),
         {S::warning, "Driver Installation", "Installer log export failed",
          "Online NVIDIA Camera Driver Installer Log could not be exported.",
          "FileSystemException: read-only"}},
        {std::make_shared<DriverRebootRequestedEvent>(),
         {S::info, "Driver Installation", "System reboot requested",
          "A reboot was requested to apply driver changes."}},
        {std::make_shared<DriverRebootFailedEvent>("   "),
         {S::warning, "Driver Installation", "System reboot failed", "The reboot command did not complete.",
          "See app log for details."}},
    };
    for (const Case& x : cases) {
        // The message is added since the type name alone cannot tell apart the three target-opened
        // rows.
        SCOPED_TRACE(x.event->typeName().toStdString() + " " + x.entry.message);
        expectEntry(recorded(x.event), x.entry);
    }
}

TEST_F(DriverEventBridgeTest, OnlineEventsKeepTheirOwnTimeTheOthersTheTimeOfRecording) {
    // An hour in the past, far enough from now to tell an event's own time from the time of
    // recording.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    EXPECT_EQ(recorded(std::make_shared<OnlineDriverInstallStartedEvent>(OnlineDriverFamily::nvidia, past))
                  .timestamp,
              past);
    // A recorded time near now is about 3600 seconds after past, so the 60-second margin is passed
    // easily, while a kept or slightly shifted event time would fail.
    EXPECT_GT(recorded(std::make_shared<DriverRebootRequestedEvent>(past)).timestamp, past.addSecs(60));
    EXPECT_GT(recorded(std::make_shared<CameraDriverInstallTargetOpenedEvent>(
                           CameraDriverPlatformTarget::nvidia, past))
                  .timestamp,
              past.addSecs(60));
}

}  // namespace
}  // namespace zv

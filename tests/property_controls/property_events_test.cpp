/*
 * Checks the property events, the exception types and the bridge that turns some of those events
 * into entries of the user's activity log. The first two tests build objects directly and look at
 * their fields and texts. The bridge tests use a real container: an event is published on the bus,
 * the bridge picks it up, and the log is read back. Which events leave an entry depends on the
 * camera type, the source of the change and the operation that failed, and the table of cases
 * covers both outcomes.
 */
#include "features/property_controls/domain/events/property_events.h"

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/errors/app_errors.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/presentation/providers/property_controls_user_event_log_bridge.h"
#include "support/test_support.h"

namespace zv {
namespace {

// The three empty fields hold the device path, device name and session id in localTarget(); a
// network camera has an endpoint in the last field instead.
PropertyOperationTarget networkTarget() {
    return PropertyOperationTarget{"127.0.0.1",
                                   "bralix-01 (127.0.0.1)",
                                   CameraType::bralix,
                                   {},
                                   {},
                                   {},
                                   ControlMode::isp,
                                   BralixPropertyTarget{"127.0.0.1", 8080}};
}

PropertyOperationTarget localTarget() {
    return PropertyOperationTarget{"/dev/video2", "Zantri USB Cam", CameraType::local, "/dev/video2",
                                   "ZC-U20",      "session-7",      ControlMode::uvc,  {}};
}

TEST(PropertyEventTest, CopiesTheTargetAndHasItsTextForm) {
    // Taken on both sides of the constructor, so the event's own timestamp must lie between the
    // two without a fixed clock.
    const QDateTime before = QDateTime::currentDateTime();
    const PropertyValueChangedEvent e(40, IspPropertyId::brightness, PropertyChangeSource::userSet,
                                      networkTarget());
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(e.cameraId(), "127.0.0.1");
    EXPECT_EQ(e.displayName(), "bralix-01 (127.0.0.1)");
    EXPECT_EQ(e.cameraType(), CameraType::bralix);
    EXPECT_EQ(e.propertyId(), PropertyIdentifier(IspPropertyId::brightness));
    // No mode was passed to the constructor, and the event keeps that apart from a known mode.
    EXPECT_EQ(e.mode(), std::nullopt);
    EXPECT_EQ(e.timestamp().timeSpec(), Qt::LocalTime);
    EXPECT_LE(before, e.timestamp());
    EXPECT_LE(e.timestamp(), after);

    // Called through the base class, as a listener that knows only BaseEvent would do, so the text
    // must still name the derived type.
    const BaseEvent& asBase = e;
    EXPECT_EQ(asBase.toString(),
              "PropertyValueChangedEvent(target: bralix-01 (127.0.0.1), property: brightness, "
              "timestamp: " +
                  dateTimeTextForm(e.timestamp()) + ")");
    const PropertyOperationFailedEvent failed("Timeout", "get property", UvcPropertyId::gain, localTarget());
    EXPECT_TRUE(static_cast<const BaseEvent&>(failed).toString().startsWith(
        "PropertyOperationFailedEvent(target: Zantri USB Cam, property: gain, timestamp: "));
}

TEST(PropertyControlExceptionTest, ReasonIsTheTextAndTheClassTellsTheKind) {
    // The cause is a plain StateError, which serves twice: as the wrapped error here and as the
    // counterexample for isPropertyControlException below.
    const auto cause = std::make_exception_ptr(StateError("handle closed"));
    const PropertySessionException e("Failed to get camera handle for /dev/video2", cause);
    EXPECT_EQ(e.reason(), "Failed to get camera handle for /dev/video2");
    // The text is the bare reason, with no class name or prefix in front, since it may be shown as
    // it is. The cause keeps its own text.
    EXPECT_EQ(errorText(e), "Failed to get camera handle for /dev/video2");
    EXPECT_EQ(errorText(e.cause()), "Bad state: handle closed");
    EXPECT_EQ(e.stackTrace(), std::nullopt);

    EXPECT_TRUE(isPropertyControlException(std::make_exception_ptr(PropertyTimeoutException("Timeout: x"))));
    EXPECT_TRUE(isPropertyControlException(
        std::make_exception_ptr(PropertyBulkOperationException("Failed to reset 2/11 properties."))));
    EXPECT_FALSE(isPropertyControlException(cause));
    // A null pointer is a valid argument and counts as no property error.
    EXPECT_FALSE(isPropertyControlException(nullptr));
}

// The bridge over the real activity log and the process-wide bus.
struct BridgeFixture : ::testing::Test {
    ProviderContainer container;
    // Read from the container while the fixture is constructed, so container must stay declared
    // above it. The reference is to the same log the bridge writes to.
    UserEventLogNotifier& log = container.read(userEventLogProvider);

    // Reading the provider creates the bridge, which starts it listening; the result is not
    // needed. Without this read no event would reach the log.
    void SetUp() override { container.read(propertyControlsUserEventLogBridgeProvider); }

    // The entries one event leaves in an empty log.
    UserEventLogState recorded(std::shared_ptr<const PropertyEvent> event) {
        // Cleared first, so the entries returned belong to this event alone and cases can follow
        // one another in one test.
        log.clear();
        container.read(eventBusProvider).publish(event);
        // Lets queued deliveries finish before the log is read. Without it, an entry that came
        // late would be missed, or counted for the next event.
        test::settle();
        return log.entries();
    }
};

// Holds what differs between cases. The source and the timestamp follow one rule for all entries,
// so the loop checks them directly.
struct Expected {
    UserEventLogSeverity severity;
    QString title;
    QString message;
    QString details;
};

TEST_F(BridgeFixture, RecordsNetworkCameraChangesResetsAndUserFacingFailures) {
    const auto net = networkTarget();
    const auto local = localTarget();
    // Also the payload of the reset case, which passes exposureTime as its identifier. The entry
    // there reads "Exposure time", so the title comes from the event's identifier and not from the
    // property in it.
    const Property brightness{IspPropertyId::brightness, 50, 0, 100, 1, 50, PropertyMode::manual};
    struct Case {
        const char* what;
        std::shared_ptr<const PropertyEvent> event;
        std::optional<Expected> entry;
    };
    // Four cases leave an entry and five do not. Local cameras, reads and changes with source
    // cameraUpdate stay out of the log. A failure's details are its first line without the
    // "Exception: " prefix, so "Exception: Failed to set property value: refused" followed by a
    // trace line becomes "Failed to set property value: refused". An empty reason becomes a
    // pointer to the app log.
    const std::vector<Case> cases{
        {"a network write",
         std::make_shared<PropertyValueChangedEvent>(40, IspPropertyId::brightness,
                                                     PropertyChangeSource::userSet, net),
         Expected{UserEventLogSeverity::info, "Camera control changed", "Brightness set to 40.",
                  "bralix-01 (127.0.0.1)"}},
        {"a local write",
         std::make_shared<PropertyValueChangedEvent>(40, IspPropertyId::brightness,
                                                     PropertyChangeSource::userSet, local),
         std::nullopt},
        {"a failed network write",
         std::make_shared<PropertyOperationFailedEvent>(
             "Exception: Failed to set property value: refused\n#0 trace", "set property value",
             IspPropertyId::exposureGain, net),
         Expected{UserEventLogSeverity::warning, "Camera control failed",
                  "Exposure gain failed during set property value.",
                  "Failed to set property value: refused"}},
        {"a failed mode change",
         std::make_shared<PropertyOperationFailedEvent>("", "Change Exposure Mode",
                                                        IspPropertyId::exposureMode, net),
         Expected{UserEventLogSeverity::warning, "Camera control failed",
                  "Exposure mode failed during Change Exposure Mode.", "See app log for details."}},
        {"a failed read",
         std::make_shared<PropertyOperationFailedEvent>("Timeout", "get property",
                                                        IspPropertyId::exposureGain, net),
         std::nullopt},
        {"a failed local write",
         std::make_shared<PropertyOperationFailedEvent>("x", "set property value", IspPropertyId::gamma,
                                                        local),
         std::nullopt},
        {"a profile re-read",
         std::make_shared<PropertyValueChangedEvent>(
             40, IspPropertyId::brightness, PropertyChangeSource::cameraUpdate, net, PropertyMode::manual),
         std::nullopt},
        {"a reset", std::make_shared<PropertyResetEvent>(brightness, IspPropertyId::exposureTime, net),
         Expected{UserEventLogSeverity::info, "Camera control reset", "Exposure time reset to default.",
                  "bralix-01 (127.0.0.1)"}},
        {"a read", std::make_shared<PropertyRetrievedEvent>(brightness, IspPropertyId::brightness, net),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto entries = recorded(c.event);
        // No expected entry means the log must stay empty, not merely lack a certain text.
        if (!c.entry) {
            EXPECT_TRUE(entries.isEmpty());
            continue;
        }
        // Fatal on purpose: front() below needs an entry to exist.
        ASSERT_EQ(entries.size(), 1);
        const auto& e = entries.front();
        EXPECT_EQ(e.severity, c.entry->severity);
        EXPECT_EQ(e.source, "Camera Controls");
        EXPECT_EQ(e.title, c.entry->title);
        EXPECT_EQ(e.message, c.entry->message);
        EXPECT_EQ(e.details, c.entry->details);
        // The entry carries the time of the event, not the time at which the bridge handled it.
        EXPECT_EQ(e.timestamp, c.event->timestamp());
    }
}

TEST_F(BridgeFixture, StopsListeningWhenDisposed) {
    // A reset of a network camera is recorded while the bridge is alive, as the table above shows,
    // so an empty log here comes from the disposal. recorded() does not read the bridge provider,
    // so it does not build the bridge again.
    container.invalidate(propertyControlsUserEventLogBridgeProvider);
    const auto entries = recorded(std::make_shared<PropertyResetEvent>(
        Property{IspPropertyId::gamma}, IspPropertyId::gamma, networkTarget()));
    EXPECT_TRUE(entries.isEmpty());
}

}  // namespace
}  // namespace zv

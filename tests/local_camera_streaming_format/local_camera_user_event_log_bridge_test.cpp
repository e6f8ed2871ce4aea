/*
 * Checks which entries a bridge writes to the user event log as local cameras are selected,
 * previewed, reformatted, released or adjusted. Tests feed it in two ways: by putting states into
 * scripted notifiers and by publishing events on the bus. Both end in the log, which logged()
 * reads back as a whole list, so a comparison also proves that ignored inputs left no entry. The
 * fixture has to replace the preview notifier before it reads the bridge's provider.
 */
#include "features/camera_preview/presentation/providers/local_camera_user_event_log_bridge.h"

#include <gtest/gtest.h>

#include "camera_preview/camera_selection_fixture.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/domain/services/camera_preview_stream_coordinator.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/local_camera/domain/events/local_camera_format_events.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/property_controls/domain/events/property_events.h"
#include "streaming_format_fixture.h"

namespace zv::test {
namespace {

class NoPreviewTargets final : public PreviewTargetSource {
public:
    NoPreviewTargets() : PreviewTargetSource(std::nullopt) {}
};

// The preview notifier with states put directly.
class ScriptedPreview final : public CameraPreviewNotifier {
public:
    using CameraPreviewNotifier::CameraPreviewNotifier;
    void push(CameraPreviewState state) { setState(std::move(state)); }
};

// The path serves as id, device path and stream key, so a different path means a different camera.
// Width and height reach the text of the start entry, as in "streaming at 1280 x 720."
LocalCameraPreviewTarget localTarget(const QString& path, int width = 1920, int height = 1080) {
    LocalCameraPreviewTarget t;
    t.id = path;
    t.devicePath = path;
    t.displayName = QStringLiteral("HZC-AR0234-C");
    t.streamKey = LocalCameraStreamKey::main(path);
    t.width = width;
    t.height = height;
    return t;
}

BralixPreviewTarget bralixPreviewTarget() {
    BralixPreviewTarget t;
    t.id = QStringLiteral("127.0.0.2");
    t.ip = t.id;
    t.displayName = QStringLiteral("Bralix Cam (127.0.0.2)");
    t.port = 8080;
    return t;
}

// Either kind of target converts to the optional parameter. With isStreaming false the target
// stays in the state, so a test can stop the stream without also taking the camera away.
CameraPreviewState streaming(std::optional<CameraPreviewTarget> target, bool isStreaming = true) {
    CameraPreviewState s;
    s.target = std::move(target);
    s.isStreaming = isStreaming;
    return s;
}

MainCameraState mainLocal(const QString& path, const QString& name = QStringLiteral("HZC-AR0234-C")) {
    MainCameraState s;
    s.status = MainCameraSelectionStatus::selected;
    s.id = path;
    s.cameraType = CameraType::local;
    s.localCamera = std::make_shared<const UsbLocalCamera>(
        name, path, ZnCameraInterfaceType::usb, choiceFormats(), 1, ZnUsbDeviceSpeed::superSpeed, QString(),
        QString(), QString(), QString(), QString());
    return s;
}

MainCameraState mainBralix(const QString& ip) {
    MainCameraState s;
    s.status = MainCameraSelectionStatus::selected;
    s.id = ip;
    s.cameraType = CameraType::bralix;
    s.bralix = bralixCamera(ip);
    return s;
}

PropertyOperationTarget propertyTarget(CameraType type) {
    PropertyOperationTarget t;
    t.cameraId = type == CameraType::local ? QStringLiteral("/dev/video0") : QStringLiteral("127.0.0.2");
    t.displayName = QStringLiteral("HZC-AR0234-C");
    t.cameraType = type;
    return t;
}

// The compared part of a log entry. The source is checked in logged() and the timestamp in the
// release test, so neither takes part in the equality.
struct Logged {
    UserEventLogSeverity severity;
    QString title;
    QString message;
    std::optional<QString> details;
    friend bool operator==(const Logged&, const Logged&) = default;
};

// Google Test finds this by argument-dependent lookup when it prints mismatching lists, so it must
// stay in the namespace of Logged. Absent details show as a dash.
void PrintTo(const Logged& l, std::ostream* os) {
    *os << l.title.toStdString() << " | " << l.message.toStdString() << " | "
        << (l.details ? l.details->toStdString() : "-");
}

class LocalCameraBridgeTest : public ::testing::Test, public CameraSelectionFixture {
protected:
    // The override must come before the bridge's provider is read, or the bridge would follow a
    // different notifier from the one push() drives. That read brings the bridge to life; the
    // tests never call it directly. The notifier gets plain pointers to coordinator and targets,
    // so both must outlive it.
    void SetUp() override {
        CameraPreviewNotifier::Dependencies deps;
        deps.coordinator = &coordinator;
        deps.targets = &targets;
        preview = std::make_shared<ScriptedPreview>(deps);
        container.overrideWith<CameraPreviewNotifier>(cameraPreviewNotifierProvider, preview);
        container.read(localCameraUserEventLogBridgeProvider);
    }
    // The container's share of the preview goes first: the preview borrows the members below.
    ~LocalCameraBridgeTest() override { container.disposeAll(); }

    // Entries from oldest to newest, all from this bridge's source.
    std::vector<Logged> logged() {
        std::vector<Logged> out;
        const auto& entries = container.read(userEventLogProvider).entries();
        // The log keeps its newest entry first, so walking it backwards gives the order in which
        // things happened.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            EXPECT_EQ(it->source, QStringLiteral("Local Camera"));
            out.push_back({it->severity, it->title, it->message, it->details});
        }
        return out;
    }
    // The bus delivers after the current event.
    void publish(std::shared_ptr<const BaseEvent> event) {
        bus->publish(std::move(event));
        settle();
    }

    // Never asked: these tests only put states, they start and stop nothing.
    CameraPreviewStreamCoordinator coordinator{CameraPreviewStreamCoordinator::Collaborators{}};
    NoPreviewTargets targets;
    std::shared_ptr<ScriptedPreview> preview;
};

// Six states give three entries. The first kUsb0 is recorded; the selecting state and the repeat
// after it add nothing, so a reselection in progress does not make the bridge forget the path. The
// network camera gets no entry but does clear that memory, so kUsb0 is recorded again, and kUsb2
// follows as a new path.
TEST_F(LocalCameraBridgeTest, SelectionOfALocalCameraIsRecordedOncePerCamera) {
    scripted().push(mainLocal(kUsb0));
    MainCameraState reselecting = mainLocal(kUsb0);
    reselecting.status = MainCameraSelectionStatus::selecting;
    scripted().push(reselecting);
    scripted().push(mainLocal(kUsb0));  // the same device path again
    scripted().push(mainBralix(kBralixIp));
    scripted().push(mainLocal(kUsb0));  // local after a network camera
    scripted().push(mainLocal(kUsb2, QStringLiteral("AP1302-AR0830-C")));

    const Logged selected{UserEventLogSeverity::info, "Camera selected", "HZC-AR0234-C is ready.",
                          QStringLiteral("Local camera session is active.")};
    EXPECT_EQ(logged(), (std::vector<Logged>{
                            selected,
                            selected,
                            {UserEventLogSeverity::info, "Camera selected", "AP1302-AR0830-C is ready.",
                             QStringLiteral("Local camera session is active.")}}));
}

// Push by push: the idle state logs nothing, 1280 x 720 logs a start, kUsb2 logs nothing because
// local streaming merely continues, the network stream logs a stop, 640 x 480 logs a new start,
// and the last state logs a stop. What counts is the change between streaming locally and not,
// whatever the device.
TEST_F(LocalCameraBridgeTest, LocalPreviewStartAndStopAreRecordedButNotASwitchBetweenLocalCameras) {
    preview->push(streaming(localTarget(kUsb0), false));
    preview->push(streaming(localTarget(kUsb0, 1280, 720)));
    preview->push(streaming(localTarget(kUsb2)));  // another local camera while streaming
    preview->push(streaming(bralixPreviewTarget()));
    preview->push(streaming(localTarget(kUsb0, 640, 480)));
    preview->push(streaming(localTarget(kUsb0, 640, 480), false));

    const Logged stopped{UserEventLogSeverity::info, "Preview stopped", "Local preview stream stopped.",
                         std::nullopt};
    EXPECT_EQ(logged(),
              (std::vector<Logged>{
                  {UserEventLogSeverity::info, "Preview started", "HZC-AR0234-C streaming at 1280 x 720.",
                   QStringLiteral("Local preview stream is running.")},
                  stopped,
                  {UserEventLogSeverity::info, "Preview started", "HZC-AR0234-C streaming at 640 x 480.",
                   QStringLiteral("Local preview stream is running.")},
                  stopped}));
}

// Two of the four events are logged. The first finds no session and the second names a device
// other than the session's, so both are dropped. Index 2 resolves to the MJPG format in the
// session's list, while index 9 matches nothing there and falls back to the bare number.
TEST_F(LocalCameraBridgeTest, FormatChangesOfTheMainCameraAreNamedByTheirEntry) {
    publish(std::make_shared<MainLocalCameraFormatChangedEvent>(kUsb0, 2));  // no session yet
    store().mainLocalSession = formatSession(formatCamera(choiceFormats(), 2));
    publish(std::make_shared<MainLocalCameraFormatChangedEvent>(kUsb2, 2));  // another device
    publish(std::make_shared<MainLocalCameraFormatChangedEvent>(kUsb0, 2));
    publish(std::make_shared<MainLocalCameraFormatChangedEvent>(kUsb0, 9));

    EXPECT_EQ(logged(),
              (std::vector<Logged>{{UserEventLogSeverity::info, "Streaming format changed",
                                    "Streaming format changed to MJPG 1280 x 720 @ 60 fps.", std::nullopt},
                                   {UserEventLogSeverity::info, "Streaming format changed",
                                    "Streaming format changed to index 9.", std::nullopt}}));
}

// The operation text picks the reason. The first case mentions both a format and a get, and the
// format reason wins. Wordings with set, refresh, get, property or control lead to the property
// reason, and the last two cases fall to the general one.
TEST_F(LocalCameraBridgeTest, ReleasedCamerasAreExplainedByWhatTheyWereDoing) {
    struct Case {
        const char* operation;
        const char* reason;
    };
    const Case cases[] = {
        {"format health check getHeaderVersion", "Format timeout while checking camera response."},
        {"Set brightness", "Property timeout while applying camera control."},
        {"refresh exposure", "Property timeout while applying camera control."},
        {"get gain", "Property timeout while applying camera control."},
        {"property read", "Property timeout while applying camera control."},
        {"switch control Mode", "Property timeout while applying camera control."},
        {"open camera", "Camera stopped responding during a local camera operation."},
        {"start stream", "Camera stopped responding during a local camera operation."},
    };
    // A fixed time shows that the entry carries the event's timestamp rather than the moment of
    // logging.
    const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-01T10:20:30"), Qt::ISODate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        container.read(userEventLogProvider).clear();
        LocalCameraHealthDetails details;
        details.displayName = QStringLiteral("HZC-AR0234-C");
        details.devicePath = kUsb0;
        details.operation = QString::fromUtf8(c.operation);
        publish(std::make_shared<LocalCameraUnhealthyReleasedEvent>(details, at));
        EXPECT_EQ(logged(),
                  (std::vector<Logged>{
                      {UserEventLogSeverity::warning, "Camera released", QString::fromUtf8(c.reason),
                       QStringLiteral("HZC-AR0234-C was released. Reconnect the camera, then select "
                                      "it again.")}}));
        EXPECT_EQ(container.read(userEventLogProvider).entries().front().timestamp, at);
    }
}

// Ten events yield five entries. Dropped are the failed get, both network events, the change
// reported by the camera itself and the plain retrieval. A failure need not mention set or reset
// to be kept: "exposure mode" is enough.
TEST_F(LocalCameraBridgeTest, UserFacingPropertyOutcomesOfLocalCamerasAreRecorded) {
    const auto local = propertyTarget(CameraType::local);
    const auto network = propertyTarget(CameraType::bralix);
    const Property reset{.id = IspPropertyId::brightness, .value = 0};
    // The error text is shortened for the entry: the "Exception: " prefix and everything from the
    // line break on are removed, leaving "Device busy". The operation keeps its own capitals, as
    // in "SET value".
    publish(std::make_shared<PropertyOperationFailedEvent>(
        QStringLiteral("Exception: Device busy\nat line 3"), QStringLiteral("SET value"),
        IspPropertyId::whiteBalanceTemperature, local));
    publish(std::make_shared<PropertyOperationFailedEvent>(
        QStringLiteral("busy"), QStringLiteral("Reset all"), UvcPropertyId::gain, local));
    publish(std::make_shared<PropertyOperationFailedEvent>(
        QStringLiteral("busy"), QStringLiteral("exposure mode"), IspPropertyId::exposureMode, local));
    publish(std::make_shared<PropertyOperationFailedEvent>(
        QStringLiteral("busy"), QStringLiteral("get value"), IspPropertyId::brightness, local));
    publish(std::make_shared<PropertyOperationFailedEvent>(
        QStringLiteral("busy"), QStringLiteral("set value"), IspPropertyId::brightness, network));
    publish(std::make_shared<PropertyValueChangedEvent>(40, IspPropertyId::ehdrRatioMin,
                                                        PropertyChangeSource::userSet, local));
    publish(std::make_shared<PropertyValueChangedEvent>(41, IspPropertyId::brightness,
                                                        PropertyChangeSource::cameraUpdate, local));
    publish(std::make_shared<PropertyValueChangedEvent>(42, IspPropertyId::brightness,
                                                        PropertyChangeSource::userSet, network));
    publish(std::make_shared<PropertyResetEvent>(reset, IspPropertyId::brightness, local));
    publish(std::make_shared<PropertyRetrievedEvent>(reset, IspPropertyId::brightness, local));

    EXPECT_EQ(
        logged(),
        (std::vector<Logged>{
            {UserEventLogSeverity::warning, "Camera control failed",
             "White balance temperature failed during SET value.", QStringLiteral("Device busy")},
            {UserEventLogSeverity::warning, "Camera control failed", "Gain failed during Reset all.",
             QStringLiteral("busy")},
            {UserEventLogSeverity::warning, "Camera control failed",
             "Exposure mode failed during exposure mode.", QStringLiteral("busy")},
            {UserEventLogSeverity::info, "Camera control changed", "Ehdr ratio min set to 40.", std::nullopt},
            {UserEventLogSeverity::info, "Camera control reset", "Brightness reset to default.",
             std::nullopt}}));
}

// An underscore, or a capital after a lower-case letter or digit, starts a new word, and only the
// very first letter ends up upper case: ehdr2Mode becomes "Ehdr2 mode". A run of capitals is one
// word, so HDR turns into "Hdr". A name with no words in it, such as two underscores, comes back
// unchanged.
TEST(LocalCameraBridgeLabels, IdentifiersBecomeWordsKeepingDashes) {
    const std::pair<const char*, const char*> cases[] = {
        {"whiteBalanceTemperature", "White balance temperature"},
        {"exposure_time_absolute", "Exposure time absolute"},
        {"HDR", "Hdr"},
        {"ehdr2Mode", "Ehdr2 mode"},
        {"anti-flicker", "Anti-flicker"},
        {"__", "__"},
    };
    for (const auto& [identifier, label] : cases) {
        EXPECT_EQ(LocalCameraUserEventLogBridge::humanizeIdentifier(QString::fromUtf8(identifier)),
                  QString::fromUtf8(label))
            << identifier;
    }
}

// One input of each kind is sent after the release: a selection state through the scripted
// notifier and a health event through the bus. A live bridge would log both, so an empty log means
// that neither subscription survived.
TEST_F(LocalCameraBridgeTest, ReleasingTheBridgeEndsItsSubscriptions) {
    container.invalidate(localCameraUserEventLogBridgeProvider);
    scripted().push(mainLocal(kUsb0));
    publish(std::make_shared<LocalCameraUnhealthyReleasedEvent>(LocalCameraHealthDetails{}));
    EXPECT_TRUE(logged().empty());
}

}  // namespace
}  // namespace zv::test

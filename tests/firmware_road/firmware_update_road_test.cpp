// Firmware updates through everything a user's update goes through: the catalogue peer on loopback,
// the verified download, the real plug-in host with the simulated camera SDK (whose write log
// records every image that reaches a camera) and the application's own wiring.
#include <memory>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/windowing/presentation/widgets/close_during_flash_dialog.h"
#include "app/workspace/workspace_composition.h"
#include "core/config/maker_service_settings.h"
#include "core/di/provider_container.h"
#include "core/di/watch_token.h"
#include "core/errors/app_errors.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/firmware_management/data/repositories/firmware_repository_impl.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/di/firmware_writes_provider.h"
#include "features/firmware_management/domain/services/firmware_camera_handle_resolver.h"
#include "features/firmware_management/domain/services/firmware_download_path_resolver.h"
#include "features/firmware_management/domain/services/firmware_flash_step_limit.h"
#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"
#include "features/firmware_management/domain/services/firmware_writes_in_progress.h"
#include "features/firmware_management/domain/usecases/firmware_update_usecases.h"
#include "features/firmware_management/presentation/widgets/firmware_information_content.h"
#include "features/firmware_management/presentation/widgets/firmware_update_dialog.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "firmware_catalogue_peer.h"
#include "frame_stats.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "support/log_capture.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// The path doubles as the camera's id in the option list, and the name is also its product name in
// the catalogue.
const QString kUsbPath = QStringLiteral("/dev/video0");
const QString kUsbName = QStringLiteral("HZC-AR0234-C");

// Replaces the network camera discovery. It finishes at once and calls neither callback, so no
// network camera joins the option list.
class NoBralixDiscovery final : public BackgroundBralixDiscoveryService {
public:
    QCoro::Task<void> start(BackgroundBralixDiscoveryConfig, DevicesCallback, ErrorCallback) override {
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    bool isRunning() const override { return true; }
};

// Handles the test opened itself, by device path.
class OpenedHandles final : public FirmwareCameraHandleResolver {
public:
    QMap<QString, ZnCameraHandle> handles;
    // An unknown path has to give nullopt: value() alone would return a default handle that a
    // caller could not tell from an opened one.
    std::optional<ZnCameraHandle> getActiveHandle(const QString& devicePath) const override {
        if (!handles.contains(devicePath)) return std::nullopt;
        return handles.value(devicePath);
    }
};

// One line of the simulated SDK's write log. The digest ties a write to an image, and the device
// path ties it to a camera.
struct WriteRecord {
    QString target;
    QString sha256;
    QString camera;
    QString devicePath;
};

// The events that came before a failure are kept beside the error's text.
struct Outcome {
    QStringList events;
    std::optional<QString> error;
};

// Reads an update to its end, which the stream marks with an empty event. A failure becomes text
// in the outcome instead of being thrown on, so one failing update does not hide the result of
// another awaited with it.
QCoro::Task<Outcome> collect(FirmwareUpdateStream stream) {
    Outcome out;
    try {
        while (true) {
            auto next = stream.next();
            auto event = co_await std::move(next);
            if (!event) break;
            out.events << describeFirmwareUpdateEvent(*event);
        }
    } catch (const std::exception& e) {
        out.error = errorText(e);
    }
    co_return out;
}

QCoro::Task<std::pair<Outcome, Outcome>> collectBoth(FirmwareUpdateStream a, FirmwareUpdateStream b) {
    // Both streams are read from the start, so both downloads run before either flash.
    auto first = collect(std::move(a));
    // A QCoro task starts when it is called and not when it is awaited, so both updates are under
    // way before the first await below.
    auto second = collect(std::move(b));
    // Awaiting one after the other orders only the collecting of the results; the second update
    // goes on while the first is awaited.
    Outcome one = co_await std::move(first);
    Outcome two = co_await std::move(second);
    co_return std::make_pair(one, two);
}

// Builds the application's own providers around a simulated camera SDK and a catalogue peer on
// loopback. Replaced are the plug-in host, the preference store, the network discovery, the
// service's base URL and the home folder; the tests then look at the write log, the download
// folder and the SDK's own counts.
class FirmwareUpdateRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sdkDir.isValid() && home.isValid());
        writeLog = sdkDir.filePath(QStringLiteral("writes.jsonl"));
        // QString::arg fills the lowest numbered marker first, so the calls go log path, restart
        // time, faults, although %2 stands before %1 in the text. Without faults %3 becomes empty;
        // with them it adds ', "faults": {...}' inside the closing brace.
        const QByteArray scenario =
            QStringLiteral(
                R"({"timing": {"openMs": 1, "flashMs": 200, "reenumerateMs": %2}, "writeLog": "%1"%3})")
                .arg(writeLog)
                .arg(reenumerateMs())
                .arg(faults().isEmpty() ? QString() : QStringLiteral(", \"faults\": ") + faults())
                .toUtf8();
        // SetUp, unlike a constructor, reaches the derived fixtures' versions of reenumerateMs()
        // and faults(), so the scenario loaded here is already theirs.
        const QString loadError = loadSimulatedSdk(*host, sdkDir, scenario);
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        // The counts come straight from the SDK's exported function, so they can contradict what
        // the application believes about its cameras.
        handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
        ASSERT_NE(handleStats, nullptr);
        QString peerError;
        ASSERT_TRUE(peer.start(QStringLiteral("127.0.0.1"), 0, &peerError)) << peerError.toStdString();

        // The overrides come before composeWorkspace, which starts reading providers; one that was
        // already built would hold on to its real dependency.
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 std::make_shared<NoBralixDiscovery>());
        // The base URL contains the port the system chose, so the peer has to be running by now.
        container.overrideWith<const QString>(makerServiceBaseUrlProvider,
                                              std::make_shared<const QString>(peer.baseUrl()));
        // The resolver asks this function for its environment values and gets the temporary folder
        // whatever name it asks for, which keeps downloads out of the real home.
        const QString homePath = home.path();
        container.overrideWith<const FirmwareDownloadPathResolver>(
            firmwareDownloadPathResolverProvider,
            std::make_shared<const FirmwareDownloadPathResolver>(
                [homePath](const char*) -> std::optional<QString> { return homePath; }));
        // The application's wiring: the firmware panel follows the selection, an update that
        // reset the camera clears it.
        composeWorkspace(container);
        // Held for the whole test so that the option list stays watched while listed() polls it.
        optionsWatch = container.read(crossFeatureCameraOptionsProvider).watch();
        // Discovery runs in the background, and selecting the camera makes sense only after its
        // path is in the list.
        ASSERT_TRUE(waitUntil([this] { return listed(kUsbPath); }, 15000));
    }

    // How long a restarted camera stays away from discovery; 0: it never leaves.
    virtual int reenumerateMs() const { return 3000; }
    // The scenario's fault knobs for every camera (a JSON object), none when empty.
    virtual QString faults() const { return {}; }

    void TearDown() override {
        // The watch goes before the container it came from, and the container before the host,
        // because its objects reach the SDK through the host.
        optionsWatch = {};
        container.disposeAll();
        host->shutdown();
    }

    bool listed(const QString& id) {
        for (const auto& option : container.read(crossFeatureCameraOptionsProvider).state()) {
            if (option.id == id) return true;
        }
        return false;
    }

    CameraInformationNotifier& camera() { return container.read(cameraInformationNotifierProvider); }
    FirmwareRepository& repository() { return container.read(firmwareRepositoryProvider); }

    // Waits for the selection and checks its result. A failed ASSERT leaves this helper alone; the
    // calling test goes on and meets the missing camera in mainCamera().
    void selectUsbCamera() {
        await(camera().selectCamera(kUsbPath));
        ASSERT_EQ(camera().state().status, MainCameraSelectionStatus::selected)
            << camera().state().errorMessage.value_or(QString()).toStdString();
    }

    FirmwareLocalCameraContext mainCamera() {
        const auto context = container.read(firmwareLocalCameraContextProvider).camera();
        // Throwing makes a test that has lost its selection fail with this text instead of reading
        // an empty optional.
        if (!context) throw std::runtime_error("no main camera");
        return *context;
    }

    // Asks through the application's own repository, so the artifact's URL, size and digest have
    // travelled over HTTP and been parsed as in a real update.
    FirmwareArtifact catalogueArtifact(const QString& product, FirmwareKind kind, const QString& version) {
        auto detail = await(repository().getVersionDetail(FirmwareChannel::stable, kind,
                                                          FirmwareMcuType::none, product, version));
        if (detail.artifacts.isEmpty()) throw std::runtime_error("the catalogue has no artifact");
        return detail.artifacts.first();
    }

    // Computed from the image the peer holds, not taken from the catalogue's answer, so the two
    // can be compared. An unknown artifact name gives an empty string.
    QString digestOf(const FirmwareArtifact& artifact) const {
        const auto bytes = peer.artifactBytes(artifact.artifactName);
        return bytes ? QString::fromLatin1(fwpeer::FirmwareCataloguePeer::sha256Hex(*bytes)) : QString();
    }

    QList<WriteRecord> writes() const {
        QList<WriteRecord> records;
        QFile file(writeLog);
        // A log that cannot be opened counts as no writes, which is the state before the first
        // flash.
        if (!file.open(QIODevice::ReadOnly)) return records;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The line break after the last record leaves an empty piece behind the split.
            if (line.trimmed().isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            records << WriteRecord{o.value("target").toString(), o.value("sha256").toString(),
                                   o.value("camera").toString(), o.value("devicePath").toString()};
        }
        return records;
    }

    // The download folder as the application lays it out below its home, here the temporary one.
    QDir downloadFolder() const {
        return QDir(QDir(home.path()).filePath(QStringLiteral(".local/share/ZantriViewer/firmware")));
    }
    // Lists folders only, hidden ones too. A download in progress has a folder of its own here,
    // and a finished, failed or interrupted one should leave none.
    QStringList leftoverFolders() const {
        return downloadFolder().entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Runs one update through the dialog's notifier (which holds the main camera's guard) and
    // waits for its end.
    FirmwareUpdateState runUpdate(const FirmwareUpdateRequest& request) {
        // Instance 0 is also the one the tests watch themselves, so a listener they attach sees
        // the updates run from here.
        auto notifier = firmwareUpdateNotifierProvider.watch(container, 0);
        // Clears the end of an earlier update; with an old success or error still in place the
        // wait below would end at once.
        notifier->reset();
        notifier->start(request);
        // Either end stops the wait and the caller checks which one it was. If 20 s pass without
        // one, the failure is recorded and the state returned as it stands.
        const bool ended = waitUntil(
            [&] {
                const auto s = notifier->state().status;
                return s == FirmwareUpdateStatus::success || s == FirmwareUpdateStatus::error;
            },
            20000);
        EXPECT_TRUE(ended) << "the update did not end";
        return notifier->state();
    }

    // Read from the SDK's handle statistics, so a camera that the application forgot to close
    // still counts.
    int openCameras() const {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s.openCameras;
    }

    // A discovery entry is either the bare path or a name followed by the path in brackets.
    // Including both brackets keeps "/dev/video6" from matching an entry that ends in
    // "(/dev/video60)".
    static bool names(const QString& entry, const QString& path) {
        return entry == path || entry.endsWith(QLatin1Char('(') + path + QLatin1Char(')'));
    }

    // Runs a fresh discovery through the gateway, while listed() reads the application's option
    // list, which may lag behind it.
    bool discoveredNow(const QString& path) {
        auto& gateway = container.read(quorbelDeviceDatasourceProvider);
        const QStringList found = await(gateway.discoverDevices());
        for (const QString& entry : found) {
            if (names(entry, path)) return true;
        }
        return false;
    }

    // Members are destroyed in reverse order, so the watch and the container go before the peer
    // and the host, and the temporary folders go last.
    QTemporaryDir sdkDir;
    QTemporaryDir home;
    QString writeLog;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ZantrisdkSimHandleStatsFn handleStats = nullptr;
    fwpeer::FirmwareCataloguePeer peer;
    ProviderContainer container;
    WatchToken optionsWatch;
};

TEST_F(FirmwareUpdateRoad, CatalogueVersionIsDownloadedVerifiedFlashedAndReadBackAfterTheCameraReturns) {
    selectUsbCamera();
    QWidget window;
    window.resize(700, 400);
    // The window owns the panel as its Qt parent and is local to the test, so both are gone before
    // TearDown disposes the container that the panel refers to.
    auto* panel = new FirmwareInformationContent(container, &window);
    panel->resize(700, 400);
    window.show();
    auto uvcText = [&] {
        // An empty text while the row does not exist yet lets waitUntil go on polling without a
        // null check.
        auto* label = panel->findChild<QLabel*>(QStringLiteral("firmwareRowVersion_uvc"));
        return label ? label->text() : QString();
    };
    // 2.1.4 is what the simulated camera reports before the update, and the starting point for the
    // change to 2.2.0 checked at the end.
    ASSERT_TRUE(waitUntil([&] { return uvcText() == QLatin1String("2.1.4"); })) << uvcText().toStdString();

    const FirmwareArtifact artifact = catalogueArtifact(kUsbName, FirmwareKind::uvc, QStringLiteral("2.2.0"));
    ASSERT_TRUE(artifact.sha256.has_value());
    // Ties the catalogue's digest to the peer's real bytes, so the comparison with the write log
    // further down identifies the image itself.
    EXPECT_EQ(*artifact.sha256, digestOf(artifact));
    FirmwareUpdateRequest request;
    request.camera = mainCamera();
    request.kind = FirmwareKind::uvc;
    request.artifact = artifact;
    request.uvcFirmwareVersion = QStringLiteral("2.1.4");
    const FirmwareUpdateState end = runUpdate(request);
    ASSERT_EQ(end.status, FirmwareUpdateStatus::success) << end.message.toStdString();

    // Exactly the catalogue's image reached exactly that camera, and the file stays under its name.
    const QList<WriteRecord> written = writes();
    // Exactly one record: a second would mean that the image was written twice or reached another
    // camera.
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].target, QStringLiteral("usb_upgrade_with_program_mode"));
    EXPECT_EQ(written[0].sha256, *artifact.sha256);
    EXPECT_EQ(written[0].camera, kUsbName);
    EXPECT_EQ(written[0].devicePath, kUsbPath);
    EXPECT_TRUE(downloadFolder().exists(QStringLiteral("HZC-AR0234-C_uvc_2.2.0.img")))
        << downloadFolder().entryList().join(QLatin1Char(',')).toStdString();
    // The private folder used while downloading is gone, and the file remains under its catalogue
    // name.
    EXPECT_EQ(leftoverFolders(), QStringList{});

    // The bridge restarts in its new firmware: the camera leaves discovery, its old handle is gone,
    // and it comes back.
    const ZnCameraHandle oldHandle =
        container.read(localCameraMainSessionStoreProvider).mainLocalSession->session().handle;
    // This has to run within the 3000 ms for which the restarted camera stays away; after that,
    // discovery would find it again.
    EXPECT_FALSE(discoveredNow(kUsbPath)) << "the camera re-enumerates after a program-mode flash";
    auto& gateway = container.read(quorbelDeviceDatasourceProvider);
    try {
        await(gateway.startStreaming(oldHandle));
        // Reached only if the call succeeds. ADD_FAILURE records the failure without throwing, so
        // the handler below does not swallow it.
        ADD_FAILURE() << "the handle from before the restart still works";
    } catch (const std::exception& e) {
        EXPECT_TRUE(errorText(e).contains(QLatin1String("-7"))) << errorText(e).toStdString();
    }
    // The 10 s limit leaves ample room above the 3 s absence set in the scenario.
    ASSERT_TRUE(waitUntil([&] { return discoveredNow(kUsbPath); }, 10000));

    // Selected again, the camera shows the new version as the latest one.
    camera().refreshOptions();
    // Both conditions matter: the old selection must have been dropped, and the camera must be
    // back in the list before it can be selected again.
    ASSERT_TRUE(waitUntil(
        [this] { return camera().state().status == MainCameraSelectionStatus::none && listed(kUsbPath); },
        15000));
    selectUsbCamera();
    // Goes through the repository to the newly selected camera, so the version is what the camera
    // now reports and not what the update claimed.
    EXPECT_EQ(await(repository().readCurrentFirmwareVersion(mainCamera(), FirmwareKind::uvc)),
              QStringLiteral("2.2.0"));
    // The panel adds "(latest)" because 2.2.0 is now both on the camera and the newest stable
    // version in the catalogue.
    EXPECT_TRUE(waitUntil([&] { return uvcText() == QLatin1String("2.2.0 (latest)"); }))
        << uvcText().toStdString();
}

// Two broken downloads, one with the right length and wrong content, the other too short. Both
// have to end before the flash, with the camera still selected and still on its old version.
TEST_F(FirmwareUpdateRoad, AWrongDigestOrACutBodyNeverReachesTheCamera) {
    selectUsbCamera();
    const FirmwareArtifact artifact = catalogueArtifact(kUsbName, FirmwareKind::uvc, QStringLiteral("2.2.0"));
    struct Case {
        const char* name;
        fwpeer::Fault fault;
    };
    // The pattern covers the image files only, so requests to the catalogue itself are answered
    // normally.
    fwpeer::Fault wrongDigest(QStringLiteral("/files/*"), 1);
    wrongDigest.wrongDigest = true;
    fwpeer::Fault cut(QStringLiteral("/files/*"), 1);
    cut.cutAfter = 1000;
    for (const Case& c : {Case{"wrong digest", wrongDigest}, Case{"cut body", cut}}) {
        SCOPED_TRACE(c.name);
        // Starts the round without faults from the last one, then adds one that is used up by a
        // single download.
        peer.clearFaults();
        peer.addFault(c.fault);
        FirmwareUpdateRequest request;
        // The second round has no new selection: it relies on the first failure having left the
        // camera's session in place.
        request.camera = mainCamera();
        request.kind = FirmwareKind::uvc;
        request.artifact = artifact;
        const FirmwareUpdateState end = runUpdate(request);
        EXPECT_EQ(end.status, FirmwareUpdateStatus::error);
        EXPECT_FALSE(end.cameraReleased) << "nothing was flashed, the session stays usable";
        EXPECT_EQ(writes().size(), 0) << "no image reached the SDK";
        // Includes files and hidden entries, so a partly written file would be found as well as a
        // private folder.
        EXPECT_EQ(downloadFolder().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{});
        EXPECT_EQ(await(repository().readCurrentFirmwareVersion(mainCamera(), FirmwareKind::uvc)),
                  QStringLiteral("2.1.4"));
    }
}

// A second copy of the program sharing the home folder starts while this one downloads its image,
// and then this one is closed (the window's close, or a termination signal, which takes the same
// path) with the download still under way: the second copy's start-up clean-up leaves the download
// alone, and the close ends the download and leaves no folder of it behind.
TEST_F(FirmwareUpdateRoad, ASecondCopysStartLeavesTheDownloadAloneAndTheCloseLeavesNothingOfIt) {
    selectUsbCamera();
    fwpeer::Fault trickle(QStringLiteral("/files/*"), 1);
    trickle.trickleMs = 100;  // the image would take several seconds
    peer.addFault(trickle);
    FirmwareUpdateRequest request;
    request.camera = mainCamera();
    request.kind = FirmwareKind::uvc;
    request.artifact = catalogueArtifact(kUsbName, FirmwareKind::uvc, QStringLiteral("2.2.0"));
    auto notifier = firmwareUpdateNotifierProvider.watch(container, 0);
    notifier->reset();
    notifier->start(request);
    // Gives -1 outside the download, so the waits for "more than 0" and "more than before" cannot
    // be met by an update that has already ended.
    const auto downloaded = [&] {
        const FirmwareUpdateState& s = notifier->state();
        return s.status == FirmwareUpdateStatus::downloading ? s.progress : -1;
    };
    // Some bytes must have arrived before the second copy starts, so that its clean-up meets a
    // download that is really in use.
    ASSERT_TRUE(waitUntil([&] { return downloaded() > 0; }, 10000));
    ASSERT_EQ(leftoverFolders().size(), 1);

    const QString homePath = home.path();
    // The second copy is played by another resolver with the same home folder; its clean-up is
    // called directly.
    const FirmwareDownloadPathResolver secondCopy(
        [homePath](const char*) -> std::optional<QString> { return homePath; });
    EXPECT_EQ(secondCopy.removeLeftoverDownloads(), 0);
    EXPECT_EQ(leftoverFolders().size(), 1);
    // The folder still being there is not enough: progress that rises after the clean-up shows
    // that the download can still write to it.
    const int before = downloaded();
    EXPECT_TRUE(waitUntil([&] { return downloaded() > before; }, 10000)) << "the download goes on";

    // Runs the application's exit clean-up while the slow download is still going, and fails if
    // that takes longer than 10 s.
    await(container.read(appCleanupRegistryProvider).cleanup(), 10000);
    EXPECT_EQ(leftoverFolders(), QStringList{});
    // No file either: a partial image must not be left under its final name.
    EXPECT_EQ(downloadFolder().entryList(QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_TRUE(writes().isEmpty());
    // The peer sees its connection go: the download is over, not left running.
    EXPECT_TRUE(waitUntil([&] { return peer.findChildren<QTcpSocket*>().isEmpty(); }, 10000));
}

// Both updates download a file named bridge.img at the same time. Each camera must get the image
// meant for it, which the digest per device path in the write log shows.
TEST_F(FirmwareUpdateRoad, TwoUpdatesWhoseFilesShareANameFlashTheirOwnImages) {
    // Two cameras opened side by side, as the batch update opens them.
    auto& gateway = container.read(quorbelDeviceDatasourceProvider);
    const QStringList found = await(gateway.discoverDevices());
    auto handles = std::make_shared<OpenedHandles>();
    // initDevice takes a position in the discovery list, not a path, so the path is searched
    // first. Starting at -1 turns a missing camera into a failed check instead of a wrong index.
    for (const QString& path : {kUsbPath, QStringLiteral("/dev/video6")}) {
        int index = -1;
        for (int i = 0; i < found.size(); ++i) {
            if (names(found[i], path)) index = i;
        }
        ASSERT_GE(index, 0) << path.toStdString();
        const ZnCameraHandle handle = await(gateway.initDevice(index));
        await(gateway.openCamera(handle));
        // Stored after the open has succeeded; a failure in either await leaves the test before
        // this line.
        handles->handles.insert(path, handle);
    }
    // Pauses cut down to almost nothing, so the test does not spend its time waiting between the
    // update's steps.
    FirmwareUpdatePauses fast{0, 0, 0, 1, 0};
    // Built by hand because the application's session store knows one main camera, while this test
    // needs two. The handles are declared before the repository, so they outlive it.
    FirmwareRepositoryImpl repo(container.read(firmwareApiDatasourceProvider),
                                container.read(quorbelDeviceDatasourceProvider), *handles, nullptr, nullptr,
                                fast);
    // The container's own resolver, shared by both updates: this is what makes them compete for
    // one file name.
    const FirmwareDownloadPathResolver* paths = &container.read(firmwareDownloadPathResolverProvider);
    const FirmwareUpdateFileResolver files(
        repo, [paths](const QString& name) { return paths->getFirmwareFilePath(name); });
    UpdateUvcFirmwareUseCase update(repo, files);

    // The catalogue's two images, served under one file name from two places.
    const FirmwareArtifact usbImage = catalogueArtifact(kUsbName, FirmwareKind::uvc, QStringLiteral("2.2.0"));
    const FirmwareArtifact ehdrImage =
        catalogueArtifact(QStringLiteral("HZB-AR0822-C"), FirmwareKind::uvc, QStringLiteral("2.4.0"));
    const QByteArray usbBytes = *peer.artifactBytes(usbImage.artifactName);
    const QByteArray ehdrBytes = *peer.artifactBytes(ehdrImage.artifactName);
    // Matches targets of exactly two segments, /a/bridge.img and /b/bridge.img. For anything else
    // it returns nullopt, which leaves the request to the peer's other answers.
    peer.addRoute(
        [usbBytes, ehdrBytes](const fwpeer::RequestRecord& r) -> std::optional<fwpeer::RouteAnswer> {
            if (r.pathSegments.size() != 2 || r.pathSegments[1] != QLatin1String("bridge.img"))
                return std::nullopt;
            if (r.pathSegments[0] == QLatin1String("a"))
                return fwpeer::RouteAnswer{200, usbBytes, "application/octet-stream"};
            if (r.pathSegments[0] == QLatin1String("b"))
                return fwpeer::RouteAnswer{200, ehdrBytes, "application/octet-stream"};
            return std::nullopt;
        });
    // Works on a copy and changes the URL and the name only. The digest and size stay those of the
    // real image, so mixing up the two downloads would fail verification or show in the write log.
    auto sameName = [this](FirmwareArtifact a, const char* folder) {
        a.url = peer.baseUrl() + QStringLiteral("/%1/bridge.img").arg(QLatin1String(folder));
        a.artifactName = QStringLiteral("bridge.img");
        return a;
    };
    // Makes a request for a camera that is not the selected one, from a camera entity holding
    // little more than its name, path and USB speed.
    auto requestFor = [](const QString& name, const QString& path, FirmwareArtifact artifact) {
        UsbLocalCamera camera(name, path, ZnCameraInterfaceType::usb, {}, std::nullopt,
                              ZnUsbDeviceSpeed::superSpeed, {}, {}, {}, {}, {});
        FirmwareUpdateRequest r;
        r.camera = FirmwareLocalCameraContext::fromPreparedCamera(camera);
        r.kind = FirmwareKind::uvc;
        r.artifact = std::move(artifact);
        return r;
    };
    auto both = collectBoth(update(requestFor(kUsbName, kUsbPath, sameName(usbImage, "a"))),
                            update(requestFor(QStringLiteral("HZB-AR0822-C"), QStringLiteral("/dev/video6"),
                                              sameName(ehdrImage, "b"))));
    const auto [usbOutcome, ehdrOutcome] = await(std::move(both));
    // Comparing texts instead of testing for an error makes a failure print its message.
    ASSERT_EQ(usbOutcome.error.value_or(QString()).toStdString(), "");
    ASSERT_EQ(ehdrOutcome.error.value_or(QString()).toStdString(), "");

    QMap<QString, QString> flashedDigest;
    // Keyed by device path, so two writes to the same camera would collapse into one entry and the
    // size of 2 would not be reached.
    for (const WriteRecord& w : writes()) flashedDigest.insert(w.devicePath, w.sha256);
    EXPECT_EQ(flashedDigest.size(), 2);
    EXPECT_EQ(flashedDigest.value(kUsbPath), *usbImage.sha256);
    EXPECT_EQ(flashedDigest.value(QStringLiteral("/dev/video6")), *ehdrImage.sha256);
    // Guards the test itself: with equal digests, swapped images would go unnoticed.
    EXPECT_NE(*usbImage.sha256, *ehdrImage.sha256);
    // One of the two stays under the shared name; no private folder is left.
    QFile kept(downloadFolder().filePath(QStringLiteral("bridge.img")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray keptBytes = kept.readAll();
    // Which of the two stays depends on the order in which they finish, so either is accepted, but
    // it has to be one whole image and not a mixture.
    EXPECT_TRUE(keptBytes == usbBytes || keptBytes == ehdrBytes);
    EXPECT_EQ(leftoverFolders(), QStringList{});
}

// The camera stays in discovery after its reset, so nothing but "OK" can clear the selection.
class FirmwareUpdateRoadWithoutReenumeration : public FirmwareUpdateRoad {
protected:
    // With 0 the camera does not leave discovery, which rules out its disappearance as the cause
    // of a cleared selection.
    int reenumerateMs() const override { return 0; }
};

TEST_F(FirmwareUpdateRoadWithoutReenumeration, OkAfterASensorUpdateThatResetTheCameraClearsTheSelection) {
    selectUsbCamera();
    ASSERT_EQ(openCameras(), 1);
    const FirmwareArtifact artifact =
        catalogueArtifact(kUsbName, FirmwareKind::sensor, QStringLiteral("1.1.0"));

    QWidget window;
    window.resize(900, 700);
    window.show();
    // Shared with the waiting coroutine, which ends only when the window closes if the test stops early.
    auto closedWith = std::make_shared<std::optional<bool>>();
    // The lambda captures nothing and takes its values as parameters, because a coroutine's frame
    // copies its parameters, while captures stay in the lambda object. The container and window
    // are passed as pointers and have to outlive the dialog.
    auto run = [](ProviderContainer* c, QWidget* w, FirmwareLocalCameraContext cam, FirmwareArtifact a,
                  std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
        const std::optional<QString> uvc = QStringLiteral("2.1.4");  // before 23.12.01: the bridge is reset
        auto shown = FirmwareUpdateDialog::show(*c, w, cam, FirmwareKind::sensor, uvc, a);
        const bool r = co_await std::move(shown);
        *out = r;
    };
    // Holds the task for the rest of the test; the coroutine has already run up to its wait for
    // the dialog.
    auto running = run(&container, &window, mainCamera(), artifact, closedWith);
    // Lets pending events run so that the dialog is built and can be found by name.
    settle();
    auto* dialog = window.findChild<FirmwareUpdateDialog*>(QStringLiteral("firmwareUpdateDialog"));
    ASSERT_TRUE(dialog);
    // Calls the button's own callback after checking that it is visible and has one, since a
    // button without a callback is a disabled one.
    auto press = [&](const char* name) {
        auto* button = dialog->findChild<ThemedTextButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button && button->isVisible() && button->params().onPressed) << name;
        button->params().onPressed();
    };
    auto title = [&] { return dialog->findChild<QLabel*>(QStringLiteral("firmwareUpdateTitle"))->text(); };
    press("firmwareUpdateConfirmButton");
    // Waits for either title, so a failed update ends the wait at once and its message is printed
    // by the check that follows.
    ASSERT_TRUE(waitUntil(
        [&] { return title() == QLatin1String("Congrats!") || title() == QLatin1String("Error"); }, 20000));
    ASSERT_EQ(title(), QStringLiteral("Congrats!"))
        << dialog->findChild<QLabel*>(QStringLiteral("firmwareUpdateMessage"))->text().toStdString();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("firmwareUpdateMessage"))->text(),
              QStringLiteral("Updated Successfully!\nPlease select the camera to refresh."));
    EXPECT_EQ(writes().size(), 1);
    // The update has succeeded and reset the camera, yet the selection is still there: until OK is
    // pressed nothing has touched it.
    EXPECT_EQ(camera().state().status, MainCameraSelectionStatus::selected) << "cleared only on OK";

    press("firmwareUpdateOkButton");
    ASSERT_TRUE(waitUntil([&] { return closedWith->has_value(); }));
    // One dereference for the shared pointer, one for the optional, which the wait above has shown
    // to be filled.
    EXPECT_TRUE(**closedWith);
    ASSERT_TRUE(waitUntil([this] { return camera().state().status == MainCameraSelectionStatus::none; }));
    // Clearing the selection has to reach three places: the session store, the firmware context
    // and, checked last, the SDK's open camera.
    EXPECT_FALSE(container.read(localCameraMainSessionStoreProvider).mainLocalSession);
    EXPECT_FALSE(container.read(firmwareLocalCameraContextProvider).camera());
    EXPECT_EQ(openCameras(), 0) << "the stale session is released, not used again";
}

// The check before every real flash: the camera behind the kept handle must still be the prepared
// one, by name and, where it has one, by its unique id (cameras of one model share their name).
TEST_F(FirmwareUpdateRoad, AFlashIsRefusedUnlessTheHandleStillReachesThePreparedCamera) {
    selectUsbCamera();
    // A copy taken now; the cases alter copies of it while the selected camera itself stays the
    // same.
    const FirmwareLocalCameraContext prepared = mainCamera();
    ASSERT_EQ(prepared.uid, QStringLiteral("A1B2C3D4E5F60718")) << "read when the camera was prepared";
    // An image from the test's assets, so no download takes part and a failure can only come from
    // the repository's flash call.
    const QString image = QDir(QStringLiteral(ZV_FIRMWARE_ASSETS))
                              .filePath(QStringLiteral("uvc_firmware/stable/HZC_uvc_3.0.0.img"));
    // One change to the prepared camera's data and whether the flash may then go ahead.
    struct Case {
        const char* what;
        std::function<void(FirmwareLocalCameraContext&)> change;
        bool flashes;
    };
    // The accepted case stands last because a flash restarts the camera. Run earlier, it could
    // make the following cases fail for that reason instead of the mismatch.
    const std::vector<Case> cases{
        {"another name", [](FirmwareLocalCameraContext& c) { c.deviceName = QStringLiteral("HZB-AR0822-C"); },
         false},
        {"same name, another id",
         [](FirmwareLocalCameraContext& c) { c.uid = QStringLiteral("B2C3D4E5F6071800"); }, false},
        {"the prepared camera", [](FirmwareLocalCameraContext&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FirmwareLocalCameraContext camera = prepared;
        c.change(camera);
        try {
            // Goes to the repository directly, without the dialog's notifier, so the refusal has
            // to come from the check at this level.
            await(repository().updateUvcFirmware(camera, image, false));
            EXPECT_TRUE(c.flashes) << "flashed";
        } catch (const std::exception& e) {
            EXPECT_FALSE(c.flashes) << errorText(e).toStdString();
            // Comparing the exact message keeps some other error from passing as the refusal.
            EXPECT_EQ(errorText(e), FirmwareRepositoryImpl::cameraChangedMessage());
        }
    }
    // One write over the three cases: the two refusals left nothing in the log.
    EXPECT_TRUE(waitUntil([&] { return writes().size() == 1; })) << "only the prepared camera was written";
}

// A flash the camera stops reporting on (the simulated SDK's stall and missing-completion knobs)
// ends after the flash step limit with a text naming it; the camera is released at once, so the
// window is never held by a dialog waiting for ever, and the dialog offers no retry on it.
struct SilentFlash {
    // Names the test instance, so it has to consist of characters that GoogleTest allows in a test
    // name.
    const char* name;
    const char* faults;
    FirmwareKind kind;
    const char* version;
};

// GoogleTest finds this through the type's namespace and prints the name in its messages instead
// of the struct's raw bytes.
void PrintTo(const SilentFlash& flash, std::ostream* os) { *os << flash.name; }

class SilentFlashRoad : public FirmwareUpdateRoad, public ::testing::WithParamInterface<SilentFlash> {
protected:
    void SetUp() override {
        // The base builds the container first, then the limit is replaced before an update can
        // read it. 600 ms keeps the test short and makes the number in the message predictable.
        FirmwareUpdateRoad::SetUp();
        container.overrideWith<const FirmwareFlashStepLimit>(
            firmwareFlashStepLimitProvider,
            std::make_shared<const FirmwareFlashStepLimit>(FirmwareFlashStepLimit{600}));
    }
    // The base's SetUp calls this while building the scenario, and by then the parameter is
    // already set.
    QString faults() const override { return QString::fromLatin1(GetParam().faults); }
};

// Runs one update against a camera that falls silent and checks four things: the error's text, the
// written image, the released camera and what the dialog would offer.
TEST_P(SilentFlashRoad, IsGivenUpAfterTheStepLimitAndItsCameraReleased) {
    selectUsbCamera();
    ASSERT_EQ(openCameras(), 1);
    FirmwareUpdateRequest request;
    request.camera = mainCamera();
    request.kind = GetParam().kind;
    request.artifact = catalogueArtifact(kUsbName, GetParam().kind, QString::fromLatin1(GetParam().version));
    request.uvcFirmwareVersion = QStringLiteral("2.1.4");
    const FirmwareUpdateState end = runUpdate(request);
    ASSERT_EQ(end.status, FirmwareUpdateStatus::error);
    // The text has to carry the limit that was set in SetUp, here 600 ms.
    EXPECT_EQ(end.message,
              QStringLiteral("The camera reported no flash progress for 600 ms; the update was given up."));
    // The opposite of a failed download, where the session stays usable: here the image was sent
    // and the camera's state is unknown, so it is let go.
    EXPECT_TRUE(end.cameraReleased);
    EXPECT_EQ(writes().size(), 1) << "the image did reach the camera";

    // Released without waiting for the dialog: the selection is cleared and the SDK holds nothing.
    EXPECT_TRUE(waitUntil([&] { return camera().state().status == MainCameraSelectionStatus::none; }, 5000));
    // A closed session in the application is not enough; the SDK's own count must reach 0. It is
    // polled because the release may end after the update has reported its error.
    EXPECT_TRUE(waitUntil([&] { return openCameras() == 0; }, 5000)) << openCameras();
    ZantrisdkSimHandleStats stats{};
    handleStats(&stats);
    // Live handles are counted apart from open cameras, so a handle that was closed but not
    // released would be seen here.
    EXPECT_EQ(stats.liveHandles, 0);
    EXPECT_EQ(stats.streamingCameras, 0);

    // The dialog's content is worked out from the final state alone, so its buttons and text can
    // be checked without opening it.
    const auto vm = FirmwareUpdateDialogViewModel::fromState(false, GetParam().kind, end);
    EXPECT_TRUE(vm.mayClose);
    EXPECT_EQ(vm.primaryLabel, QString()) << "no retry on a released camera";
    EXPECT_EQ(vm.secondaryLabel, QStringLiteral("Cancel"));
    EXPECT_TRUE(vm.message.endsWith(QStringLiteral("Please select the camera to refresh.")))
        << vm.message.toStdString();
}

// Three ways to fall silent: progress that stops at 40, a flash whose completion is not reported,
// and a sensor flash stalled at -1, before its first progress. The last argument turns the
// parameter's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Knobs, SilentFlashRoad,
    ::testing::Values(SilentFlash{"UvcProgressStops",
                                  R"({"upgradeUSBFirmwareWithProgramMode": {"stallAtProgress": 40}})",
                                  FirmwareKind::uvc, "2.2.0"},
                      SilentFlash{"UvcNeverCompletes",
                                  R"({"upgradeUSBFirmwareWithProgramMode": {"noCompletion": true}})",
                                  FirmwareKind::uvc, "2.2.0"},
                      SilentFlash{"SensorNeverReports", R"({"upgradeSensorFW": {"stallAtProgress": -1}})",
                                  FirmwareKind::sensor, "1.1.0"}),
    [](const ::testing::TestParamInfo<SilentFlash>& info) { return std::string(info.param.name); });

// The window closing in the middle of a flash (the close button, or a termination signal that takes
// the same path): the exit clean-up ends the update first, so the camera's release does not queue
// behind the flash until its time limit, and the camera is closed and released.
class FirmwareUpdateRoadWithLongFlash : public FirmwareUpdateRoad {
protected:
    QString faults() const override {
        // 600000 ms is ten minutes, far beyond the 10 s given to the clean-up below, so the
        // clean-up can finish in time only by ending the update.
        return QStringLiteral(R"({"upgradeUSBFirmwareWithProgramMode": {"completionDelayMs": 600000}})");
    }
};

TEST_F(FirmwareUpdateRoadWithLongFlash, TheExitCleanUpEndsTheFlashAndReleasesTheCamera) {
    selectUsbCamera();
    // Starts before the update so that messages from the whole run are caught.
    LogCapture logs;
    FirmwareUpdateRequest request;
    request.camera = mainCamera();
    request.kind = FirmwareKind::uvc;
    request.artifact = catalogueArtifact(kUsbName, FirmwareKind::uvc, QStringLiteral("2.2.0"));
    auto notifier = firmwareUpdateNotifierProvider.watch(container, 0);
    notifier->reset();
    notifier->start(request);
    // "updating" marks the flash itself; closing during the download is covered by another test.
    ASSERT_TRUE(waitUntil([&] { return notifier->state().status == FirmwareUpdateStatus::updating; }, 10000));
    ASSERT_EQ(openCameras(), 1);

    // Well within the main session's own limit (20 s): nothing waits for the flash.
    await(container.read(appCleanupRegistryProvider).cleanup(), 10000);
    // Read directly after the clean-up and without polling: the release must be complete when the
    // clean-up returns.
    ZantrisdkSimHandleStats stats{};
    handleStats(&stats);
    EXPECT_EQ(stats.openCameras, 0);
    EXPECT_EQ(stats.liveHandles, 0);
    // A clean-up callback that fails or runs out of time is reported in the log, so the clean-up
    // returning is not proof enough and the log is searched for that message.
    for (const auto& entry : logs.withTag(QStringLiteral("AppCleanupRegistry"))) {
        EXPECT_NE(entry.message, QStringLiteral("Cleanup callback failed or timed out"))
            << entry.value(QStringLiteral("owner")).value_or(QVariant()).toString().toStdString();
    }
    // The update has to end with the interruption's own text and not stay in "updating" or show an
    // SDK error.
    EXPECT_EQ(notifier->state().status, FirmwareUpdateStatus::error);
    EXPECT_EQ(notifier->state().message, FirmwareUpdateNotifier::kInterruptedMessage);
}

// A flash that takes a few seconds: the window's close asks while its image is written, and "Keep
// updating" lets it run to its end.
class FirmwareUpdateRoadWithSlowFlash : public FirmwareUpdateRoad {
protected:
    QString faults() const override {
        // Three seconds leave time to find and answer the question while the flash runs, and still
        // let it finish within the tests' waits.
        return QStringLiteral(R"({"upgradeUSBFirmwareWithProgramMode": {"completionDelayMs": 3000}})");
    }
    // The window the close question opens over, shown, and the close's check of the writes.
    FirmwareWriteCloseConfirmation& showTheWindowThatAsks() {
        window.resize(1000, 700);
        window.show();
        // The function tells the confirmation which window to put its question over; that window
        // is a member and lives as long as the fixture.
        confirmation = std::make_unique<FirmwareWriteCloseConfirmation>(
            container.read(firmwareWritesInProgressProvider), [this] { return &window; });
        return *confirmation;
    }
    // The main USB camera's UVC firmware to the catalogue's 2.2.0.
    FirmwareUpdateRequest uvcUpdateOfTheMainCamera() {
        FirmwareUpdateRequest request;
        request.camera = mainCamera();
        request.kind = FirmwareKind::uvc;
        request.artifact = catalogueArtifact(kUsbName, FirmwareKind::uvc, QStringLiteral("2.2.0"));
        return request;
    }

    QWidget window;
    // Declared after the window, so it is destroyed before the window it refers to.
    std::unique_ptr<FirmwareWriteCloseConfirmation> confirmation;
};

TEST_F(FirmwareUpdateRoadWithSlowFlash, TheWindowsCloseAsksWhileTheImageIsWrittenAndKeepLetsTheFlashEnd) {
    selectUsbCamera();
    // A reference to the application's live list, so the checks below see it change as the update
    // moves on.
    const FirmwareWritesInProgress& written = container.read(firmwareWritesInProgressProvider);
    FirmwareWriteCloseConfirmation& confirmation = showTheWindowThatAsks();
    FirmwareUpdateRequest request = uvcUpdateOfTheMainCamera();
    auto notifier = firmwareUpdateNotifierProvider.watch(container, 0);
    notifier->reset();
    // What the list said at every step of the update.
    QStringList listedAt;
    // Declared after listedAt, so the listener's context goes away before the list it writes to.
    QObject context;
    notifier->listen(&context, [&](const FirmwareUpdateState&, const FirmwareUpdateState& next) {
        // Takes note only if a camera is listed during the download, so the list staying empty is
        // the expected result.
        if (next.status == FirmwareUpdateStatus::downloading && !written.isEmpty()) listedAt << "downloading";
    });
    notifier->start(request);
    ASSERT_TRUE(waitUntil([&] { return notifier->state().status == FirmwareUpdateStatus::updating; }, 10000));
    // The flash has begun, and exactly this camera is listed as being written.
    EXPECT_EQ(written.cameraNames(), QStringList{firmwareWriteCameraName(request.camera)});

    // The call opens the question at once, before the result is awaited, which is why the button
    // can be looked up in the next line.
    auto asking = confirmation.mayClose();
    auto* keep = window.findChild<ThemedTextButton*>(QStringLiteral("closeDuringFlashKeepButton"));
    ASSERT_NE(keep, nullptr) << "the close asks while the image is written";
    auto* message = window.findChild<QLabel*>(QStringLiteral("closeDuringFlashMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().contains(firmwareWriteCameraName(request.camera)))
        << message->text().toStdString();
    keep->click();
    // "Keep updating" answers false: the window may not close, and the flash goes on.
    EXPECT_FALSE(await(std::move(asking)));

    ASSERT_TRUE(waitUntil(
        [&] {
            const auto s = notifier->state().status;
            return s == FirmwareUpdateStatus::success || s == FirmwareUpdateStatus::error;
        },
        20000));
    // The flash must be unharmed by the question and reach its normal end.
    EXPECT_EQ(notifier->state().status, FirmwareUpdateStatus::success)
        << notifier->state().message.toStdString();
    EXPECT_EQ(writes().size(), 1) << "the image reached the camera";
    EXPECT_TRUE(listedAt.isEmpty()) << "a download writes nothing to the camera";
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(await(confirmation.mayClose())) << "no question once the flash is over";

    // A simulated flash writes nothing: the close never asks about it.
    request.isTestMode = true;
    bool listedInTestMode = false;
    QObject testModeContext;
    notifier->listen(&testModeContext, [&](const FirmwareUpdateState&, const FirmwareUpdateState&) {
        // Stays true once set, so even a short appearance in the list between two states would be
        // caught.
        listedInTestMode = listedInTestMode || !written.isEmpty();
    });
    // runUpdate uses the same notifier instance, so the listener attached above sees this update
    // too.
    EXPECT_EQ(runUpdate(request).status, FirmwareUpdateStatus::success);
    EXPECT_FALSE(listedInTestMode);
}

// The question left unanswered while the flash ends does not go on saying it writes: it goes, and the
// close the user asked for goes on.
TEST_F(FirmwareUpdateRoadWithSlowFlash, AQuestionLeftOpenGoesWhenTheFlashEndsAndTheCloseGoesOn) {
    selectUsbCamera();
    const FirmwareWritesInProgress& written = container.read(firmwareWritesInProgressProvider);
    FirmwareWriteCloseConfirmation& confirmation = showTheWindowThatAsks();
    FirmwareUpdateRequest request = uvcUpdateOfTheMainCamera();
    auto notifier = firmwareUpdateNotifierProvider.watch(container, 0);
    notifier->reset();
    notifier->start(request);
    // Waits for the list and not for the notifier's status, because the list is what decides
    // whether the close asks.
    ASSERT_TRUE(waitUntil([&] { return !written.isEmpty(); }, 10000));

    auto asking = confirmation.mayClose();
    // Shows that the question really opened; without it, the true below could simply mean that
    // nothing was asked.
    ASSERT_NE(window.findChild<CloseDuringFlashDialog*>(), nullptr)
        << "the close asks while the image is written";
    // Nobody presses a button here. The end of the flash empties the list, which takes the dialog
    // away and lets the pending close continue.
    EXPECT_TRUE(await(std::move(asking))) << "the flash ended: the close goes on without an answer";
    EXPECT_EQ(notifier->state().status, FirmwareUpdateStatus::success)
        << notifier->state().message.toStdString();
    EXPECT_TRUE(written.isEmpty());
}

}  // namespace
}  // namespace zv::test

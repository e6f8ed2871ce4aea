#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "features/firmware_management/data/services/firmware_download_rules.h"
#include "features/firmware_management/domain/services/firmware_download_path_resolver.h"
#include "features/firmware_management/domain/services/firmware_folder_owner_lock.h"
#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"
#include "features/firmware_management/domain/usecases/firmware_update_usecases.h"
#include "firmware_test_support.h"
#include "support/fifo_watchdog.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/own_lock_holder.h"
#include "support/small_file_system.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::await;
using test::FlashGateway;

struct Outcome {
    QStringList events;
    std::optional<QString> error;
};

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

LocalCameraFormatEntity format(int w, int h, ZnImageFormat f) {
    LocalCameraFormatEntity e;
    e.width = w;
    e.height = h;
    e.format = f;
    return e;
}

class FirmwareUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        FirmwareUpdatePauses fast{0, 0, 0, 1, 0};
        repository = std::make_shared<FirmwareRepositoryImpl>(*rig.api, *gateway, *rig.handles, nullptr,
                                                              nullptr, fast);
        rig.handles->handles = {{QStringLiteral("/dev/video0"), 1}, {QStringLiteral("/dev/video2"), 2}};
        paths = std::make_shared<FirmwareDownloadPathResolver>(
            [this](const char*) -> std::optional<QString> { return home.path(); });
        files = std::make_shared<const FirmwareUpdateFileResolver>(
            *repository, [p = paths](const QString& n) { return p->getFirmwareFilePath(n); });
        uvc = std::make_shared<UpdateUvcFirmwareUseCase>(*repository, *files);
        sensor = std::make_shared<UpdateSensorFirmwareUseCase>(*repository, *files, fast);
        usbCamera = test::cameraContext(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"),
                                        ZnCameraInterfaceType::usb);
        usbCamera.formats = {format(1920, 1080, ZnImageFormat::mjpg), format(640, 480, ZnImageFormat::yuy2),
                             format(1280, 720, ZnImageFormat::mjpg)};
        mipiCamera = test::cameraContext(QStringLiteral("AP1302-AR0830-C"), QStringLiteral("/dev/video2"),
                                         ZnCameraInterfaceType::mipiCsi2);
        mipiCamera.formats = {format(1280, 720, ZnImageFormat::uyvy)};
    }

    // The catalogue's newest sensor firmware of the MIPI camera (no artifacts when it lists none).
    FirmwareVersionDetail newestMipiSensorDetail() {
        const auto versions =
            await(rig.repository->getVersionList(FirmwareChannel::stable, FirmwareKind::sensor,
                                                 QStringLiteral("AP1302-AR0830-C"), FirmwareMcuType::none));
        if (versions.versions.isEmpty()) return {};
        return await(rig.repository->getVersionDetail(
            FirmwareChannel::stable, FirmwareKind::sensor, FirmwareMcuType::none,
            QStringLiteral("AP1302-AR0830-C"), versions.versions.first().version));
    }

    QString localFile(const QString& name) {
        const QString path = QDir(home.path()).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("ZVFW1 kind=sensor version=1.0 mcu=none product=x\n");
        return path;
    }

    FirmwareUpdateRequest request(FirmwareLocalCameraContext camera, FirmwareKind kind, QString file) {
        FirmwareUpdateRequest r;
        r.camera = std::move(camera);
        r.kind = kind;
        r.localFile = std::move(file);
        return r;
    }

    Outcome run(const FirmwareUpdateRequest& r) {
        auto stream = r.kind == FirmwareKind::uvc ? (*uvc)(r) : (*sensor)(r);
        return await(collect(std::move(stream)));
    }

    QTemporaryDir home;
    test::CatalogueRig rig;
    std::shared_ptr<FlashGateway> gateway = std::make_shared<FlashGateway>();
    std::shared_ptr<FirmwareRepositoryImpl> repository;
    std::shared_ptr<FirmwareDownloadPathResolver> paths;
    std::shared_ptr<const FirmwareUpdateFileResolver> files;
    std::shared_ptr<UpdateUvcFirmwareUseCase> uvc;
    std::shared_ptr<UpdateSensorFirmwareUseCase> sensor;
    FirmwareLocalCameraContext usbCamera;
    FirmwareLocalCameraContext mipiCamera;
};

TEST_F(FirmwareUpdate, UvcFlashFollowsTheDocumentedSequence) {
    const Outcome out = run(request(usbCamera, FirmwareKind::uvc, localFile(QStringLiteral("bridge.IMG"))));
    EXPECT_EQ(out.error, std::nullopt);
    EXPECT_EQ(out.events,
              (QStringList{"Preparing(Preparing firmware)", "Updating(0)", "Updating(0)", "Updating(50)",
                           "Updating(100)", "Preparing(Switching to normal mode)", "Completed"}));
    EXPECT_EQ(gateway->log, (QStringList{"stopStreaming", "flashUvc(3,bridge.IMG)"}));
}

TEST_F(FirmwareUpdate, SensorFlashSequencesFollowInterfaceBridgeVersionAndArtifact) {
    const QStringList head{"Preparing(Preparing firmware)",
                           "Preparing(Starting sensor firmware update)",
                           "Preparing(Cleaning Sensor FW ...)",
                           "Updating(0)",
                           "Updating(50)",
                           "Updating(100)",
                           "Preparing(Waiting)"};
    struct Case {
        const char* name;
        bool mipi;
        std::optional<QString> uvcVersion;
        QStringList tail;
        QStringList calls;
        bool refuseReset = false;
    };
    const QList<Case> cases{
        {"usb with reset",
         false,
         QStringLiteral("2.1.4"),
         {"Preparing(Setting OSP profile flag)", "Preparing(Reset UVC)", "Preparing(Closing camera)",
          "Completed"},
         {"stopStreaming", "setFormat(2)", "startStreaming", "flashSensor(s.bin)", "setOSPProfileFlag(2)",
          "setOSPProfileFlag(0)", "resetUVC", "closeCamera"}},
        {"usb on 23.12.01",
         false,
         QStringLiteral("23.12.01"),
         {"Preparing(Setting OSP profile flag)", "Completed"},
         {"stopStreaming", "setFormat(2)", "startStreaming", "flashSensor(s.bin)", "setOSPProfileFlag(2)",
          "setOSPProfileFlag(0)"}},
        {"mipi from a file",
         true,
         std::nullopt,
         {"Completed"},
         {"stopStreaming", "setFormat(0)", "flashSensor(s.bin)"}},
        // The reset closed nothing: the completion says why, and the camera is left to its holder.
        {"usb whose reset is refused",
         false,
         QStringLiteral("2.1.4"),
         {"Preparing(Setting OSP profile flag)", "Preparing(Reset UVC)", "Preparing(Closing camera)",
          "Completed(UVC reset failed: Exception: Failed to reset UVC (code: -5))"},
         {"stopStreaming", "setFormat(2)", "startStreaming", "flashSensor(s.bin)", "setOSPProfileFlag(2)",
          "setOSPProfileFlag(0)", "resetUVC"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gateway->log.clear();
        gateway->refuseReset = c.refuseReset;
        gateway->deviceName = c.mipi ? mipiCamera.deviceName : usbCamera.deviceName;
        FirmwareUpdateRequest r = request(c.mipi ? mipiCamera : usbCamera, FirmwareKind::sensor,
                                          localFile(QStringLiteral("s.bin")));
        r.uvcFirmwareVersion = c.uvcVersion;
        const Outcome out = run(r);
        EXPECT_EQ(out.error, std::nullopt);
        EXPECT_EQ(out.events, head + c.tail);
        EXPECT_EQ(gateway->log, c.calls);
    }
}

TEST_F(FirmwareUpdate, MipiCameraGetsTheProfileFlagsOnlyFromAKroaArtifact) {
    const FirmwareVersionDetail detail = newestMipiSensorDetail();
    ASSERT_FALSE(detail.artifacts.isEmpty());
    for (const QString& name :
         {QStringLiteral("ap1302_kroa_sensor.bin"), QStringLiteral("ap1302_sensor.bin")}) {
        SCOPED_TRACE(name.toStdString());
        gateway->log.clear();
        gateway->deviceName = mipiCamera.deviceName;
        FirmwareUpdateRequest r = request(mipiCamera, FirmwareKind::sensor, {});
        r.localFile.reset();
        r.artifact = detail.artifacts.first();
        r.artifact->artifactName = name;
        const Outcome out = run(r);
        ASSERT_EQ(out.error, std::nullopt);
        EXPECT_EQ(out.events.mid(1, 1), QStringList{"Downloading(0/-1)"})
            << out.events.join(", ").toStdString();
        EXPECT_EQ(gateway->log.contains(QStringLiteral("setOSPProfileFlag(2)")),
                  name.contains(QLatin1String("kroa")));
        EXPECT_FALSE(out.events.contains(QStringLiteral("Preparing(Reset UVC)")));
    }
    // Kept under its own name in the download folder, no private folder left behind.
    const QDir folder(QDir(home.path()).filePath(QStringLiteral(".local/share/ZantriViewer/firmware")));
    const QString kept = FirmwareDownloadRules::fileNameForArtifact(detail.artifacts.first().url, {});
    EXPECT_TRUE(folder.exists(kept))
        << folder.entryList(QDir::AllEntries | QDir::Hidden).join(",").toStdString();
    EXPECT_EQ(folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}

TEST_F(FirmwareUpdate, RefusalsEndTheStreamBeforeTheCameraIsTouched) {
    struct Case {
        const char* name;
        FirmwareUpdateRequest request;
        QStringList events;
        QString error;
    };
    FirmwareUpdateRequest both = request(usbCamera, FirmwareKind::uvc, localFile(QStringLiteral("u.img")));
    both.artifact = FirmwareArtifact{};
    FirmwareUpdateRequest missing =
        request(usbCamera, FirmwareKind::uvc, QStringLiteral("/nonexistent/u.img"));
    const QString folder = QDir(home.path()).filePath(QStringLiteral("folder.img"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = QDir(home.path()).filePath(QStringLiteral("fifo.img"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    FirmwareUpdateRequest wrongKind =
        request(usbCamera, FirmwareKind::sensor, localFile(QStringLiteral("u.img")));
    FirmwareUpdateRequest extension =
        request(usbCamera, FirmwareKind::sensor, localFile(QStringLiteral("s.img")));
    // Past the bound without a byte written: a sparse file.
    const QString large = QDir(home.path()).filePath(QStringLiteral("large.img"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) &&
                    f.resize(FirmwareUpdateFileResolver::kMaxLocalImageBytes + 1));
    }
    FirmwareUpdateRequest testNoHandle = request(usbCamera, FirmwareKind::uvc, {});
    testNoHandle.camera.devicePath = QStringLiteral("/dev/video9");
    testNoHandle.isTestMode = true;
    const QList<Case> cases{
        {"two sources",
         both,
         {"Preparing(Preparing firmware)"},
         "Invalid argument(s): Provide exactly one firmware source."},
        {"missing file",
         missing,
         {"Preparing(Preparing firmware)"},
         "Invalid argument(s): Firmware file does not exist: /nonexistent/u.img"},
        {"a folder",
         request(usbCamera, FirmwareKind::uvc, folder),
         {"Preparing(Preparing firmware)"},
         "Invalid argument(s): Firmware file cannot be read: " + folder +
             ": it is a folder, not a regular file"},
        // Picked as a file, then swapped for a FIFO: refused without waiting on it.
        {"a FIFO",
         request(usbCamera, FirmwareKind::uvc, fifo),
         {"Preparing(Preparing firmware)"},
         "Invalid argument(s): Firmware file cannot be read: " + fifo +
             ": it is a named pipe (FIFO), not a regular file"},
        {"too large",
         request(usbCamera, FirmwareKind::uvc, large),
         {"Preparing(Preparing firmware)"},
         QStringLiteral("Invalid argument(s): Firmware file cannot be read: %1: it is larger than %2 bytes")
             .arg(large)
             .arg(FirmwareUpdateFileResolver::kMaxLocalImageBytes)},
        {"wrong kind",
         wrongKind,
         {},
         "Invalid argument(s): UpdateUvcFirmwareUseCase only supports UVC firmware."},
        {"extension",
         extension,
         {"Preparing(Preparing firmware)"},
         "Invalid argument(s): Sensor firmware must use .bin files."},
        {"test mode without handle",
         testNoHandle,
         {"Preparing(Preparing firmware)", "Updating(0)"},
         "Bad state: Camera handle is not available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gateway->log.clear();
        // The wrong-kind case asks the UVC use case for a sensor request.
        auto stream = QString::fromLatin1(c.name) == QLatin1String("wrong kind")
                          ? (*uvc)(c.request)
                          : (c.request.kind == FirmwareKind::uvc ? (*uvc)(c.request) : (*sensor)(c.request));
        const Outcome out = await(collect(std::move(stream)));
        EXPECT_EQ(out.events, c.events);
        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(gateway->log, QStringList{});
    }
}

// A picked image swapped for a named pipe after it was checked, while the update stops the stream:
// the camera gets a private copy of the bytes that were checked, never the picked path a second time,
// and the copy goes with its folder when the update ends.
TEST_F(FirmwareUpdate, TheCameraGetsACopyOfTheCheckedImageNotThePickedPathAgain) {
    const QDir downloads(paths->getDownloadDirectoryPath());
    for (const FirmwareKind kind : {FirmwareKind::uvc, FirmwareKind::sensor}) {
        SCOPED_TRACE(kind == FirmwareKind::uvc ? "uvc" : "sensor");
        const QString picked = localFile(kind == FirmwareKind::uvc ? QStringLiteral("picked.img")
                                                                   : QStringLiteral("picked.bin"));
        gateway->flashed.clear();
        QStringList privateFolders;
        gateway->onStop = [&] {
            privateFolders = downloads.entryList({QStringLiteral(".update-*")}, QDir::Dirs | QDir::Hidden);
            ASSERT_TRUE(QFile::remove(picked));
            ASSERT_EQ(::mkfifo(QFile::encodeName(picked).constData(), 0600), 0);
        };
        const test::FifoWatchdog watchdog({picked}, "the update from a picked file");
        const Outcome out = run(request(usbCamera, kind, picked));
        EXPECT_EQ(out.error, std::nullopt);
        ASSERT_EQ(gateway->flashed.size(), 1);
        const auto& flashed = gateway->flashed.front();
        EXPECT_NE(flashed.path, picked);
        EXPECT_EQ(flashed.bytes, QByteArray("ZVFW1 kind=sensor version=1.0 mcu=none product=x\n"));
        EXPECT_EQ(QFileInfo(flashed.path).fileName(), QFileInfo(picked).fileName());
        ASSERT_EQ(privateFolders.size(), 1) << "copied before the stream stops";
        EXPECT_EQ(QFileInfo(flashed.path).absolutePath(), downloads.filePath(privateFolders.front()));
        EXPECT_EQ(QFileInfo(QFileInfo(flashed.path).absolutePath()).permissions() &
                      (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                       QFile::WriteOther | QFile::ExeOther),
                  QFile::Permissions());
        EXPECT_EQ(downloads.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{})
            << "the copy goes when the update ends, and nothing of it is kept";
        ASSERT_TRUE(QFile::remove(picked));
    }
}

TEST_F(FirmwareUpdate, AHandleThatNowBelongsToAnotherCameraIsNeverFlashed) {
    gateway->deviceName = QStringLiteral("KROB-AR0144-M");
    for (FirmwareKind kind : {FirmwareKind::uvc, FirmwareKind::sensor}) {
        gateway->log.clear();
        const Outcome out = run(request(
            usbCamera, kind,
            localFile(kind == FirmwareKind::uvc ? QStringLiteral("u.img") : QStringLiteral("s.bin"))));
        EXPECT_EQ(out.error, QStringLiteral("The selected camera changed. Select it again."));
        for (const QString& call : gateway->log) {
            EXPECT_FALSE(call.startsWith(QLatin1String("flash")) ||
                         call.startsWith(QLatin1String("setFormat")))
                << call.toStdString();
        }
    }
}

TEST_F(FirmwareUpdate, StopFailureIsOnlyAWarningAndFlashFailureEndsTheStream) {
    gateway->refuseStop = true;
    gateway->flashError = QStringLiteral("Failed to upgrade USB firmware with program mode (code: -5)");
    const Outcome out = run(request(usbCamera, FirmwareKind::uvc, localFile(QStringLiteral("u.img"))));
    EXPECT_EQ(gateway->log, (QStringList{"stopStreaming", "flashUvc(3,u.img)"}));
    EXPECT_EQ(out.error,
              QStringLiteral("Exception: Failed to upgrade USB firmware with program mode (code: -5)"));
}

TEST_F(FirmwareUpdate, TestModeSimulatesTheFlashInStepsOfFive) {
    FirmwareUpdateRequest r = request(usbCamera, FirmwareKind::uvc, {});
    r.isTestMode = true;
    const Outcome out = run(r);
    QStringList expected{"Preparing(Preparing firmware)", "Updating(0)"};
    for (int v = 0; v <= 100; v += 5) expected << QStringLiteral("Updating(%1)").arg(v);
    expected << QStringLiteral("Completed");
    EXPECT_EQ(out.error, std::nullopt);
    EXPECT_EQ(out.events, expected);
    r.kind = FirmwareKind::sensor;
    const Outcome sensorOut = run(r);
    expected.removeAt(1);
    EXPECT_EQ(sensorOut.events, expected);
    EXPECT_EQ(gateway->log, QStringList{}) << "nothing reaches the SDK in test mode";
}

TEST_F(FirmwareUpdate, NothingRunsUntilTheStreamIsRead) {
    auto stream = (*uvc)(request(usbCamera, FirmwareKind::uvc, localFile(QStringLiteral("u.img"))));
    test::settle();
    EXPECT_EQ(gateway->log, QStringList{});
}

TEST(FirmwareUpdateFormat, SmallestMjpgElseSmallestOfAnyKind) {
    const QList<std::pair<QList<LocalCameraFormatEntity>, std::optional<int>>> cases{
        {{}, std::nullopt},
        {{format(1920, 1080, ZnImageFormat::mjpg), format(320, 240, ZnImageFormat::yuy2),
          format(640, 480, ZnImageFormat::mjpg)},
         2},
        {{format(640, 480, ZnImageFormat::mjpg), format(480, 640, ZnImageFormat::mjpg)}, 0},
        {{format(1280, 720, ZnImageFormat::yuy2), format(640, 480, ZnImageFormat::nv12)}, 1},
    };
    for (const auto& [formats, expected] : cases) EXPECT_EQ(findLowestResolutionFormat(formats), expected);
}

TEST(FirmwareUpdatePaths, DownloadFolderNeedsHome) {
    FirmwareDownloadPathResolver none([](const char*) -> std::optional<QString> { return std::nullopt; });
    try {
        none.getDownloadDirectoryPath();
        FAIL() << "no HOME must fail";
    } catch (const StateError& e) {
        EXPECT_EQ(e.toText(), QStringLiteral("Bad state: HOME environment variable not found."));
    }
    QTemporaryDir home;
    FirmwareDownloadPathResolver paths([&](const char*) -> std::optional<QString> { return home.path(); });
    const QString file = paths.getFirmwareFilePath(QStringLiteral("a.img"));
    EXPECT_EQ(file, home.path() + QStringLiteral("/.local/share/ZantriViewer/firmware/a.img"));
    EXPECT_TRUE(QFileInfo(file).dir().exists());
    EXPECT_EQ(none.removeLeftoverDownloads(), 0);
}

// Something other than a folder where the firmware folder or one of its parents belongs: the update
// that downloads fails naming what stands there, the failure is logged once, the thing is left as
// it is and the camera is not touched.
TEST_F(FirmwareUpdate, AFirmwareFolderThatCannotBeMadeSaysWhatStandsThereOnce) {
    const FirmwareVersionDetail detail = newestMipiSensorDetail();
    ASSERT_FALSE(detail.artifacts.isEmpty());
    FirmwareUpdateRequest r = request(mipiCamera, FirmwareKind::sensor, {});
    r.localFile.reset();
    r.artifact = detail.artifacts.first();
    const QString parent = home.path() + QStringLiteral("/.local/share/ZantriViewer");
    const QString folder = paths->getDownloadDirectoryPath();
    ASSERT_TRUE(QDir().mkpath(parent));
    const QByteArray at = QFile::encodeName(folder);
    const QByteArray parentAt = QFile::encodeName(parent);
    const struct {
        const char* what;
        std::function<bool()> make;
        QString why;
        QString left;  // what stays at the path
    } cases[] = {
        {"a pipe", [&] { return ::mkfifo(at.constData(), 0600) == 0; },
         "it is a named pipe (FIFO), not a folder", folder},
        {"a file", [&] { return QFile(folder).open(QIODevice::WriteOnly); }, "it is a file, not a folder",
         folder},
        {"a loop", [&] { return ::symlink("firmware", at.constData()) == 0; },
         "it is a symbolic-link loop, not a folder", folder},
        {"a link to nothing", [&] { return ::symlink("nowhere", at.constData()) == 0; },
         "it is a link to nothing, not a folder", folder},
        {"a file as its parent",
         [&] { return QDir(parent).removeRecursively() && QFile(parent).open(QIODevice::WriteOnly); },
         parent + " is a file, not a folder", parent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.left).constData(), &before), 0);
        test::LogCapture logs;
        Outcome out;
        {
            const test::FifoWatchdog watchdog({folder}, "the firmware update");
            out = run(r);
        }
        const QString text = "Cannot create the firmware folder: " + folder + ": " + c.why;
        EXPECT_EQ(out.error.value_or("(none)").toStdString(), ("Bad state: " + text).toStdString());
        int told = 0;
        for (const auto& e : logs.entries())
            told += e.message.contains(text) || e.error.value_or(QString()).contains(text) ? 1 : 0;
        EXPECT_EQ(told, 1) << "logged once";
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.left).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "left as it is";
        EXPECT_EQ(gateway->log, QStringList{}) << "the camera is not touched";
        ASSERT_EQ(::unlink(QFile::encodeName(c.left).constData()), 0);
        ASSERT_TRUE(QDir().mkpath(parent));
    }
}

// At start the private download folders an interrupted run left go with what they hold; kept
// firmware, other folders and anything reached through a link stay.
TEST(FirmwareUpdatePaths, LeftoverDownloadFoldersOfEarlierRunsAreRemovedWithoutFollowingLinks) {
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(home.isValid() && elsewhere.isValid());
    FirmwareDownloadPathResolver paths([&](const char*) -> std::optional<QString> { return home.path(); });
    const QDir firmware(QFileInfo(paths.getFirmwareFilePath(QStringLiteral("kept.img"))).dir());
    const auto write = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ZVFW1 kind=uvc version=2.2.0\n");
    };
    write(firmware.filePath(QStringLiteral("kept.img")));
    ASSERT_TRUE(firmware.mkpath(QStringLiteral(".update-AbC123/.firmware-download-xYz789")));
    write(firmware.filePath(QStringLiteral(".update-AbC123/image.img")));
    write(firmware.filePath(QStringLiteral(".update-AbC123/.firmware-download-xYz789/download")));
    ASSERT_TRUE(firmware.mkpath(QStringLiteral(".firmware-download-Q1w2E3")));
    ASSERT_TRUE(firmware.mkpath(QStringLiteral("recondition")));
    // What a link points at is not ours: neither a linked folder nor one reached inside ours goes.
    write(QDir(elsewhere.path()).filePath(QStringLiteral("precious.img")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), firmware.filePath(QStringLiteral(".update-linked"))));
    ASSERT_TRUE(firmware.mkpath(QStringLiteral(".update-Z9y8X7")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), firmware.filePath(QStringLiteral(".update-Z9y8X7/inside"))));

    EXPECT_EQ(paths.removeLeftoverDownloads(), 3);
    EXPECT_EQ(firmware.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".update-linked"), QStringLiteral("kept.img"),
                           QStringLiteral("recondition")}));
    EXPECT_TRUE(QFileInfo::exists(QDir(elsewhere.path()).filePath(QStringLiteral("precious.img"))));
    EXPECT_EQ(paths.removeLeftoverDownloads(), 0);
}

// A second copy of the program sharing the home folder starts while the first one downloads or
// flashes: only folders whose owner lock no running program holds go. Here the other copy is another
// process holding the lock; what a lock file holds (the process id an earlier version wrote, even one
// of a process that runs) counts for nothing, and an owner killed mid-download holds nothing.
TEST(FirmwareUpdatePaths, LeftoverCleanUpKeepsFoldersWhoseOwnerStillRuns) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    FirmwareDownloadPathResolver paths([&](const char*) -> std::optional<QString> { return home.path(); });
    const QDir firmware(paths.getDownloadDirectoryPath());
    ASSERT_TRUE(QDir().mkpath(firmware.path()));
    const auto lockOf = [&](const QString& folder) {
        EXPECT_TRUE(firmware.mkpath(folder));
        return QDir(firmware.filePath(folder)).filePath(FirmwareFolderOwnerLock::kFileName);
    };

    // This copy's own update, downloading: its folder holds the lock for its whole life.
    auto folders = std::make_shared<FirmwarePrivateFolders>();
    FirmwarePrivateFolder ours(folders, firmware.filePath(QStringLiteral(".update-XXXXXX")));
    ASSERT_TRUE(ours.isValid()) << ours.errorString().toStdString();
    ASSERT_TRUE(QDir(ours.path()).mkpath(QStringLiteral(".firmware-download-a1b2c3")));
    // Another running copy's download.
    test::OwnLockHolder running(lockOf(QStringLiteral(".firmware-download-Run123")));
    ASSERT_EQ(running.state(), QStringLiteral("held"));
    // A copy killed while it downloaded, a lock an earlier version wrote naming this running process,
    // and a folder of a run from before the owner locks.
    test::OwnLockHolder killed(lockOf(QStringLiteral(".update-Killed")));
    ASSERT_EQ(killed.state(), QStringLiteral("held"));
    killed.crash();
    QFile naming(lockOf(QStringLiteral(".update-Naming")));
    ASSERT_TRUE(naming.open(QIODevice::WriteOnly));
    naming.write(QByteArray::number(QCoreApplication::applicationPid()) + "\nfirmware_tests\n\n");
    naming.close();
    ASSERT_TRUE(firmware.mkpath(QStringLiteral(".update-NoLock/.firmware-download-x")));

    EXPECT_EQ(paths.removeLeftoverDownloads(), 3);
    QStringList left = firmware.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left,
              (QStringList{QStringLiteral(".firmware-download-Run123"), QFileInfo(ours.path()).fileName()}));
    EXPECT_TRUE(QFileInfo::exists(QDir(ours.path()).filePath(QStringLiteral(".firmware-download-a1b2c3"))));

    // Once its owner has ended, the next start removes it.
    running.release();
    EXPECT_EQ(paths.removeLeftoverDownloads(), 1);
    left = firmware.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QFileInfo(ours.path()).fileName()});
}

// A lock that names no owner (left empty or damaged, by a crash or a full disk) is held by no running
// program: its folder goes as one whose owner has ended. A lock file its owner holds locked (with
// flock, as the program's own lock does, and as earlier versions' locks did) stays with its folder.
TEST(FirmwareUpdatePaths, AnEmptyOrDamagedOwnerLockDoesNotKeepItsFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    FirmwareDownloadPathResolver paths([&](const char*) -> std::optional<QString> { return home.path(); });
    const QDir firmware(paths.getDownloadDirectoryPath());
    ASSERT_TRUE(QDir().mkpath(firmware.path()));
    const auto lockHolding = [&](const QString& folder, const QByteArray& bytes) {
        EXPECT_TRUE(firmware.mkpath(folder));
        const QString lock = QDir(firmware.filePath(folder)).filePath(FirmwareFolderOwnerLock::kFileName);
        QFile file(lock);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return lock;
    };
    lockHolding(QStringLiteral(".update-Empty1"), {});
    lockHolding(QStringLiteral(".update-Binary"), QByteArray("\x00\xff\x13\x7f\n\x00", 6));
    lockHolding(QStringLiteral(".firmware-download-Words1"), "owner: another copy\nzantriviewer\n\n");
    const QString writing = lockHolding(QStringLiteral(".update-Writing"), {});
    const int held = ::open(QFile::encodeName(writing).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(paths.removeLeftoverDownloads(), 3);
    EXPECT_EQ(firmware.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral(".update-Writing")});
    EXPECT_TRUE(QFileInfo::exists(writing)) << "the lock being written is not taken away";

    // Its owner went without writing it.
    ::close(held);
    EXPECT_EQ(paths.removeLeftoverDownloads(), 1);
    EXPECT_EQ(firmware.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}

// Whatever was left at a leftover folder's owner lock and at the helper names Qt's lock used beside it
// (".rmlock", and ".rmlock.rmlock" for the helper's own helper): something other than a regular file
// at the lock names no owner (a FIFO there held up every start for good, a folder kept its download
// folder for ever), what a regular lock file holds means nothing, and the helpers are never looked
// at. Each such folder goes at the start-up clean-up, which never waits on what it finds; a folder
// whose lock a running program holds stays, whatever is at its helpers.
TEST(FirmwareUpdatePaths, WhatIsAtAnOwnerLockAndItsHelpersNeverHoldsUpTheCleanUp) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    FirmwareDownloadPathResolver paths([&](const char*) -> std::optional<QString> { return home.path(); });
    const QDir firmware(paths.getDownloadDirectoryPath());
    enum class Put { fifo, folder, loop, linkToFile, stale };
    const struct {
        const char* folder;
        QList<std::pair<const char*, Put>> found;
    } cases[] = {
        {".update-Fifo1", {{"", Put::fifo}}},
        {".firmware-download-Folder", {{"", Put::folder}}},
        {".update-Loop01", {{"", Put::loop}}},
        {".update-Link01", {{"", Put::linkToFile}}},
        {".update-Stale1", {{"", Put::stale}}},
        {".update-Chain1", {{"", Put::stale}, {".rmlock", Put::stale}, {".rmlock.rmlock", Put::fifo}}},
        {".update-Helper", {{".rmlock", Put::fifo}, {".rmlock.rmlock", Put::folder}}},
        {".firmware-download-HelperLoop", {{"", Put::stale}, {".rmlock", Put::loop}}},
    };
    QStringList fifos;
    const auto put = [&](const QString& at, Put what) {
        const QByteArray native = QFile::encodeName(at);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(at).absolutePath()));
        if (what == Put::fifo) {
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
            fifos << at;
        } else if (what == Put::folder) {
            ASSERT_TRUE(QDir().mkpath(at + QStringLiteral("/inside")));
        } else if (what == Put::loop) {
            ASSERT_EQ(::symlink(QFile::encodeName(QFileInfo(at).fileName()).constData(), native.constData()),
                      0);
        } else if (what == Put::linkToFile) {
            QFile precious(QDir(home.path()).filePath(QStringLiteral("precious.img")));
            ASSERT_TRUE(precious.open(QIODevice::WriteOnly) && precious.write("image") == 5);
            ASSERT_TRUE(QFile::link(precious.fileName(), at));
        } else {
            QFile stale(at);
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("4194305\nZantriViewer\nold-host\n");
        }
    };
    for (const auto& c : cases) {
        for (const auto& [suffix, what] : c.found) {
            put(firmware.filePath(QString::fromLatin1(c.folder) + u'/' + FirmwareFolderOwnerLock::kFileName +
                                  QString::fromLatin1(suffix)),
                what);
        }
    }
    // Held by a running program, with a FIFO at its helper.
    const QString held =
        firmware.filePath(QStringLiteral(".update-Held01/") + FirmwareFolderOwnerLock::kFileName);
    put(held + QStringLiteral(".rmlock"), Put::fifo);
    test::OwnLockHolder owner(held);
    ASSERT_EQ(owner.state(), QStringLiteral("held"));
    {
        const test::FifoWatchdog watchdog(fifos, "the clean-up of leftover download folders");
        EXPECT_EQ(paths.removeLeftoverDownloads(), int(std::size(cases)));
    }
    EXPECT_EQ(firmware.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral(".update-Held01")});
    EXPECT_TRUE(QFileInfo::exists(QDir(home.path()).filePath(QStringLiteral("precious.img"))))
        << "what a link leads to stays";
}

// The home folder's disk is full: a small file system filled up ("No space left on device"; needs
// the right to mount), or a limit on the size of this process's files ("File too large"; needs none).
struct FullDisk {
    const char* name;
    bool tmpfs;
    const char* reason;
};

class FirmwareFullDisk : public FirmwareUpdate, public ::testing::WithParamInterface<FullDisk> {};

// A download on a full disk: its private folder is still marked as in use (the owner lock takes no
// room), the download itself fails, and the update, and a download of the catalogue on its own, say
// so with the system's reason and leave no folder behind.
TEST_P(FirmwareFullDisk, ADownloadOnAFullDiskFailsWithTheSystemsReasonAndLeavesNoFolder) {
    const FirmwareVersionDetail detail = newestMipiSensorDetail();
    ASSERT_FALSE(detail.artifacts.isEmpty());

    std::unique_ptr<test::SmallFileSystem> disk;
    if (GetParam().tmpfs) {
        disk = std::make_unique<test::SmallFileSystem>(256 * 1024);
        if (!disk->mounted()) GTEST_SKIP() << disk->why().toStdString();
    }
    const QString fullHome = disk ? disk->path() : home.path();
    FirmwareDownloadPathResolver fullPaths([&](const char*) -> std::optional<QString> { return fullHome; });
    const QDir folder(fullPaths.getDownloadDirectoryPath());
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const FirmwareUpdateFileResolver fullFiles(
        *repository, [&fullPaths](const QString& n) { return fullPaths.getFirmwareFilePath(n); });
    const UpdateSensorFirmwareUseCase fullSensor(*repository, fullFiles, FirmwareUpdatePauses{0, 0, 0, 1, 0});
    FirmwareUpdateRequest r = request(mipiCamera, FirmwareKind::sensor, {});
    r.localFile.reset();
    r.artifact = detail.artifacts.first();
    FirmwareDownloadRequest alone;
    alone.url = detail.artifacts.first().url;
    alone.savePath = folder.filePath(QStringLiteral("alone.bin"));

    std::unique_ptr<test::FileSizeLimit> limit;
    if (disk) {
        ASSERT_TRUE(disk->fill());
    } else {
        limit = std::make_unique<test::FileSizeLimit>(16);
        ASSERT_TRUE(limit->active());
    }
    const Outcome out = await(collect(fullSensor(r)));
    std::optional<QString> aloneError;
    try {
        await(rig.api->downloadFile(alone));
    } catch (const std::exception& e) {
        aloneError = errorText(e);
    }
    limit.reset();

    const std::string reason = GetParam().reason;
    const QString written =
        QStringLiteral("HttpException [file error]: Cannot write ") + folder.path() + u'/';
    const QString because = QStringLiteral(": ") + QString::fromLatin1(reason.c_str());
    for (const QString& error :
         {out.error.value_or(QStringLiteral("(none)")), aloneError.value_or("(none)")}) {
        EXPECT_TRUE(error.startsWith(written) && error.endsWith(because)) << error.toStdString();
    }
    EXPECT_EQ(folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_EQ(gateway->log, QStringList{}) << "the camera is not touched";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FirmwareFullDisk,
                         ::testing::Values(FullDisk{"tmpfs", true, "No space left on device"},
                                           FullDisk{"sizeLimit", false, "File too large"}),
                         [](const ::testing::TestParamInfo<FullDisk>& info) {
                             return std::string(info.param.name);
                         });

// A download folder given up while its update still runs (the program closing) goes at once, and
// the update keeps nothing of it when it ends later.
TEST(FirmwareUpdatePaths, AnAbandonedPrivateFolderGoesAtOnceAndKeepsNothing) {
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    auto folders = std::make_shared<FirmwarePrivateFolders>();
    auto folder = std::make_unique<FirmwarePrivateFolder>(
        folders, QDir(downloads.path()).filePath(QStringLiteral(".update-XXXXXX")));
    ASSERT_TRUE(folder->isValid());
    const QString image = QDir(folder->path()).filePath(QStringLiteral("image.img"));
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString privatePath = folder->path();
    {
        FirmwareResolvedFile file(image, QDir(downloads.path()).filePath(QStringLiteral("image.img")),
                                  std::move(folder));
        EXPECT_EQ(folders->count(), 1);
        EXPECT_EQ(folders->removeAll(), 1);
        EXPECT_FALSE(QFileInfo::exists(privatePath));
        EXPECT_EQ(folders->count(), 0);
    }
    EXPECT_TRUE(
        QDir(downloads.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
}  // namespace zv

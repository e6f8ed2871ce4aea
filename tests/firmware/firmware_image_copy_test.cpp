// The image an update flashes: the private copy a picked image is flashed from (what changes on disk
// while it is made fails the update before the flash, and a copy on media that stop answering ends
// with its cancel, or its stall limit, without anything waiting for the thread that reads it), and a
// downloaded image whose cancel comes as it became ready.
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/async/cancel_token.h"
#include "core/errors/app_errors.h"
#include "features/firmware_management/domain/services/firmware_download_path_resolver.h"
#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"
#include "features/firmware_management/domain/usecases/firmware_update_usecases.h"
#include "firmware_test_support.h"
#include "support/test_support.h"

namespace zv {
namespace {

constexpr qint64 kPiece = 256 * 1024;

// Media that stop answering: the copying thread is held at its first piece until let go. Whether
// the private copy was there as the copy hung is looked at on the copying thread itself, before it
// is held: the update's end, which removes the copy, cannot come between.
struct HeldMedia {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool letGo = false;
    int pieces = 0;
    std::optional<bool> copyWasThere;

    void hold(const QString& copyPath) {
        const bool there = QFileInfo::exists(copyPath);
        std::unique_lock lock(mutex);
        ++pieces;
        holding = true;
        copyWasThere = there;
        changed.notify_all();
        changed.wait(lock, [this] { return letGo; });
    }
    bool isHolding() {
        std::lock_guard lock(mutex);
        return holding;
    }
    std::optional<bool> copyWasThereWhenHeld() {
        std::lock_guard lock(mutex);
        return copyWasThere;
    }
    void release() {
        std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
    }
};

class FirmwareImageCopy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        repository = std::make_shared<FirmwareRepositoryImpl>(*rig.api, *gateway, *rig.handles, nullptr,
                                                              nullptr, FirmwareUpdatePauses{0, 0, 0, 1, 0});
        rig.handles->handles = {{QStringLiteral("/dev/video0"), 1}};
        paths = std::make_shared<FirmwareDownloadPathResolver>(
            [this](const char*) -> std::optional<QString> { return home.path(); });
        camera = test::cameraContext(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"),
                                     ZnCameraInterfaceType::usb);
    }

    void TearDown() override {
        if (media) media->release();
    }

    FirmwareUpdateFileResolver resolverWith(FirmwareImageCopyOptions options) {
        return FirmwareUpdateFileResolver(
            *repository, [p = paths](const QString& n) { return p->getFirmwareFilePath(n); },
            std::move(options));
    }

    // An image of a few pieces and some bytes, last changed a while ago: a write now changes its times
    // even within the file system's clock tick.
    QString pickedImage() {
        const QString path = QDir(home.path()).filePath(QStringLiteral("picked.img"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes("ZVFW1 kind=uvc version=2.3.0 mcu=none product=x\n");
        bytes.append(QByteArray(3 * kPiece + 100 - bytes.size(), 'x'));
        EXPECT_EQ(file.write(bytes), bytes.size());
        file.close();
        const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), past, 0), 0);
        return path;
    }

    QStringList privateFolders() const {
        return QDir(paths->getDownloadDirectoryPath())
            .entryList({QStringLiteral(".update-*")}, QDir::Dirs | QDir::Hidden);
    }

    // The camera's UVC update from the picked image through files: its events, and its failure.
    std::optional<QString> updateFrom(const FirmwareUpdateFileResolver& files, const QString& picked,
                                      QStringList* events);

    QTemporaryDir home;
    test::CatalogueRig rig;
    std::shared_ptr<test::FlashGateway> gateway = std::make_shared<test::FlashGateway>();
    std::shared_ptr<FirmwareRepositoryImpl> repository;
    std::shared_ptr<FirmwareDownloadPathResolver> paths;
    FirmwareLocalCameraContext camera;
    std::shared_ptr<HeldMedia> media;
};

QCoro::Task<> collect(FirmwareUpdateStream stream, QStringList* events, std::optional<QString>* error) {
    try {
        while (true) {
            auto next = stream.next();
            auto event = co_await std::move(next);
            if (!event) break;
            *events << describeFirmwareUpdateEvent(*event);
        }
    } catch (const std::exception& e) {
        *error = errorText(e);
    }
}

std::optional<QString> FirmwareImageCopy::updateFrom(const FirmwareUpdateFileResolver& files,
                                                     const QString& picked, QStringList* events) {
    const UpdateUvcFirmwareUseCase uvc(*repository, files);
    FirmwareUpdateRequest request;
    request.camera = camera;
    request.localFile = picked;
    std::optional<QString> error;
    test::await(collect(uvc(request), events, &error));
    return error;
}

QCoro::Task<> noteResolution(const FirmwareUpdateFileResolver& files, QString picked,
                             std::shared_ptr<CancelToken> token, std::optional<QString>* outcome) {
    try {
        auto resolve = files.resolve(std::nullopt, FirmwareKind::uvc, picked, {}, token);
        co_await std::move(resolve);
        *outcome = QStringLiteral("copied");
    } catch (const std::exception& e) {
        *outcome = errorText(e);
    }
}

void writeAt(const QString& path, qint64 offset, const QByteArray& bytes, int flags = O_WRONLY) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset), bytes.size());
    ::close(fd);
}

// The picked file changes while the update copies it, at the copy's first piece, or the copy itself
// is altered once written: the update fails before the camera's stream is even stopped, naming what
// changed, and no private copy stays.
TEST_F(FirmwareImageCopy, WhatChangesOnDiskDuringTheCopyFailsTheUpdateBeforeAnyFlashNamingIt) {
    struct Case {
        const char* name;
        std::function<void(const FirmwareImageCopyPiece&)> change;  // on the copying thread, each piece
        QString why;
    };
    const qint64 size = 3 * kPiece + 100;
    const Case cases[] = {
        {"cut short as cp onto it does: emptied, then partly written again",
         [](const FirmwareImageCopyPiece& p) {
             if (p.copied == kPiece) writeAt(p.pickedPath, 0, QByteArray(1000, 'n'), O_WRONLY | O_TRUNC);
         },
         QStringLiteral("it shrank while it was copied (%1 bytes were checked, only %2 could be read)")
             .arg(size)
             .arg(kPiece)},
        {"grown",
         [](const FirmwareImageCopyPiece& p) {
             if (p.copied == kPiece) writeAt(p.pickedPath, 0, QByteArray(10, 'g'), O_WRONLY | O_APPEND);
         },
         QStringLiteral("it grew while it was copied (%1 bytes were checked, %2 were read)")
             .arg(size)
             .arg(size + 10)},
        {"rewritten in place, its size kept: what was read is part old, part new",
         [](const FirmwareImageCopyPiece& p) {
             if (p.copied == kPiece) writeAt(p.pickedPath, 0, QByteArray("ZVFW1 kind=uvc version=9.9.9"));
         },
         QStringLiteral("it changed on disk while it was copied (%1 bytes were checked, %1 are there now)")
             .arg(size)},
        {"the private copy altered once written",
         [](const FirmwareImageCopyPiece& p) {
             if (p.copied == p.checkedSize) writeAt(p.copyPath, 7, QByteArray("X"));
         },
         QStringLiteral("its copy does not hold what was read")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString picked = pickedImage();
        gateway->log.clear();
        FirmwareImageCopyOptions options;
        options.watch = c.change;
        const FirmwareUpdateFileResolver files = resolverWith(options);
        QStringList events;
        const std::optional<QString> error = updateFrom(files, picked, &events);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(
            error->contains(QStringLiteral("Firmware file cannot be copied for the update: ") + picked))
            << error->toStdString();
        EXPECT_TRUE(error->contains(c.why)) << error->toStdString();
        EXPECT_TRUE(error->endsWith(QStringLiteral("nothing was written to the camera.")))
            << error->toStdString();
        EXPECT_EQ(events, QStringList{"Preparing(Preparing firmware)"});
        EXPECT_EQ(gateway->log, QStringList{}) << "the camera was never touched";
        EXPECT_TRUE(gateway->flashed.isEmpty());
        EXPECT_EQ(privateFolders(), QStringList{});
    }
}

// The image as it was checked is what the camera gets: the copy's digest is logged with it, and the
// flash reads the same bytes.
TEST_F(FirmwareImageCopy, AnUnchangedImageIsFlashedAsItWasChecked) {
    const QString picked = pickedImage();
    QFile source(picked);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const FirmwareUpdateFileResolver files = resolverWith({});
    QStringList events;
    const std::optional<QString> error = updateFrom(files, picked, &events);
    EXPECT_EQ(error, std::nullopt);
    ASSERT_EQ(gateway->flashed.size(), 1);
    EXPECT_EQ(gateway->flashed.front().bytes, bytes);
    EXPECT_EQ(privateFolders(), QStringList{});
}

// The copy hangs at its first piece, as on media that stopped answering, its private copy there. Its
// cancel, and without one its stall limit, end the update's wait while the copying thread is still
// held: its private copy goes at once, and the pool the application waits for at its end holds
// nothing of it.
TEST_F(FirmwareImageCopy, AHangingCopyEndsAtItsCancelOrStallLimitWithoutWaitingForItsThread) {
    struct Case {
        const char* name;
        bool cancel;
        int stallLimitMs;
        QString why;
    };
    const Case cases[] = {
        {"cancelled", true, 600000, QStringLiteral("Copying the firmware file was cancelled: ")},
        {"stalled", false, 2000, QStringLiteral("reading it stalled for 2 s")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        media = std::make_shared<HeldMedia>();
        const QString picked = pickedImage();
        FirmwareImageCopyOptions options;
        options.stallLimitMs = c.stallLimitMs;
        options.watch = [held = media](const FirmwareImageCopyPiece& p) { held->hold(p.copyPath); };
        const FirmwareUpdateFileResolver files = resolverWith(options);
        auto token = std::make_shared<CancelToken>();
        std::optional<QString> outcome;
        auto resolving = noteResolution(files, picked, token, &outcome);
        if (c.cancel) {
            ASSERT_TRUE(test::waitUntil([&] { return media->isHolding(); }));
            token->cancel();
        }
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        EXPECT_TRUE(outcome->contains(c.why)) << outcome->toStdString();
        EXPECT_EQ(media->copyWasThereWhenHeld(), true) << "the copy was under way in its private folder";
        EXPECT_TRUE(media->isHolding()) << "ended without the copying thread";
        EXPECT_EQ(privateFolders(), QStringList{});
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(0));
        // Let go, the thread finds nobody waiting and stops before another piece.
        media->release();
    }
}

// The repository, with something done the moment a download ended.
class HookedDownloads final : public FirmwareRepository {
public:
    explicit HookedDownloads(FirmwareRepository& inner) : inner_(inner) {}
    std::function<void()> afterDownload;

    QCoro::Task<void> downloadArtifact(FirmwareDownloadRequest request) override {
        auto download = inner_.downloadArtifact(std::move(request));
        co_await std::move(download);
        if (afterDownload) afterDownload();
    }
    QCoro::Task<FirmwareProduct> getProduct(QString p) override { return inner_.getProduct(p); }
    QCoro::Task<FirmwareVersionList> getVersionList(FirmwareChannel c, FirmwareKind k, QString p,
                                                    FirmwareMcuType m) override {
        return inner_.getVersionList(c, k, p, m);
    }
    QCoro::Task<std::optional<FirmwareVersion>> getLatestVersion(FirmwareChannel c, FirmwareKind k,
                                                                 FirmwareMcuType m, QString p) override {
        return inner_.getLatestVersion(c, k, m, p);
    }
    QCoro::Task<FirmwareVersionDetail> getVersionDetail(FirmwareChannel c, FirmwareKind k, FirmwareMcuType m,
                                                        QString p, QString v) override {
        return inner_.getVersionDetail(c, k, m, p, v);
    }
    QCoro::Task<QString> readCurrentFirmwareVersion(FirmwareLocalCameraContext c, FirmwareKind k) override {
        return inner_.readCurrentFirmwareVersion(c, k);
    }
    QCoro::Task<FirmwareMcuType> readDeviceMcuType(FirmwareLocalCameraContext c) override {
        return inner_.readDeviceMcuType(c);
    }
    QCoro::Task<void> stopCameraStreaming(FirmwareLocalCameraContext c) override {
        return inner_.stopCameraStreaming(c);
    }
    QCoro::Task<void> prepareSensorStreamingForUpdate(FirmwareLocalCameraContext c, int f) override {
        return inner_.prepareSensorStreamingForUpdate(c, f);
    }
    QCoro::Task<EventStream<int>> updateSensorFirmware(FirmwareLocalCameraContext c, QString f,
                                                       bool s) override {
        return inner_.updateSensorFirmware(c, f, s);
    }
    QCoro::Task<EventStream<int>> updateUvcFirmware(FirmwareLocalCameraContext c, QString f,
                                                    bool s) override {
        return inner_.updateUvcFirmware(c, f, s);
    }
    QCoro::Task<void> setOspProfileFlag(FirmwareLocalCameraContext c, ZnOspProfileFlag f) override {
        return inner_.setOspProfileFlag(c, f);
    }
    QCoro::Task<QString> resetUvcAndClose(FirmwareLocalCameraContext c) override {
        return inner_.resetUvcAndClose(c);
    }

private:
    FirmwareRepository& inner_;
};

// The user's Cancel lands as the download ends, before the update goes on: the update fails there,
// and its camera is never touched (it used to be flashed by an update its dialog no longer followed).
TEST_F(FirmwareImageCopy, ACancelThatComesAsTheDownloadEndsNeverReachesTheCamera) {
    const FirmwareUpdatePauses pauses{0, 0, 0, 1, 0};
    HookedDownloads downloads(*repository);
    const auto versions =
        test::await(downloads.getVersionList(FirmwareChannel::stable, FirmwareKind::sensor,
                                             QStringLiteral("AP1302-AR0830-C"), FirmwareMcuType::none));
    ASSERT_FALSE(versions.versions.isEmpty());
    const FirmwareVersionDetail detail = test::await(
        downloads.getVersionDetail(FirmwareChannel::stable, FirmwareKind::sensor, FirmwareMcuType::none,
                                   QStringLiteral("AP1302-AR0830-C"), versions.versions.first().version));
    ASSERT_FALSE(detail.artifacts.isEmpty());
    const FirmwareUpdateFileResolver files(
        downloads, [p = paths](const QString& n) { return p->getFirmwareFilePath(n); });
    const UpdateSensorFirmwareUseCase sensor(downloads, files, pauses);
    FirmwareUpdateRequest request;
    request.camera = camera;
    request.kind = FirmwareKind::sensor;
    request.artifact = detail.artifacts.first();
    FirmwareUpdateStream stream = sensor(request);
    downloads.afterDownload = [token = stream.downloadCancel()] { token->cancel(); };
    QStringList events;
    std::optional<QString> error;
    test::await(collect(std::move(stream), &events, &error));
    EXPECT_EQ(error, QStringLiteral(
                         "Bad state: Firmware update cancelled before anything was written to the camera."));
    EXPECT_EQ(gateway->log, QStringList{}) << "the camera was never touched";
    EXPECT_EQ(privateFolders(), QStringList{});
}

}  // namespace
}  // namespace zv

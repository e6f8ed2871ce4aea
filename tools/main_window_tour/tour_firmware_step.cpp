// The firmware step: a path of the home folder is swapped for a named pipe at the moment the next
// firmware update stops the camera's stream, after the update checked its image and before the
// camera is given it, as another program (or a slip of the user) swapping the picked file then would.
// It also stands in for what may happen while a picked image is copied for its update: the file cut
// short by another program, or media that stop answering.
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/firmware_management/data/services/guarded_firmware_main_preview_access.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/domain/services/firmware_main_preview_access.h"
#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"
#include "tour_player.h"

namespace zv::tour {

namespace {

// The run's access of firmware updates to the main preview: the application's own, with the swap on
// request at the update's stream stop.
class TourFirmwarePreviewAccess final : public FirmwareMainPreviewAccess {
public:
    explicit TourFirmwarePreviewAccess(std::shared_ptr<FirmwareMainPreviewAccess> inner)
        : inner_(std::move(inner)) {}

    void swapBeforeNextFlash(const QString& homePath) { pendingSwap_ = homePath; }

    QCoro::Task<void> runExclusive(std::function<QCoro::Task<void>()> work) override {
        return inner_->runExclusive(std::move(work));
    }
    QCoro::Task<bool> stopPreviewInTransaction(QString devicePath) override {
        if (!pendingSwap_.isEmpty()) {
            Step swap;
            swap.kind = StepKind::swap;
            swap.target = QStringLiteral("fifo");
            swap.value = std::exchange(pendingSwap_, QString());
            const QString problem = swapInHome(swap, QDir::homePath());
            if (problem.isEmpty()) {
                std::printf("main_window_tour: %s swapped for a named pipe before the flash\n",
                            qPrintable(swap.value));
            } else {
                std::fprintf(stderr, "main_window_tour: %s\n", qPrintable(problem));
            }
            std::fflush(stdout);
        }
        return inner_->stopPreviewInTransaction(std::move(devicePath));
    }
    bool clearSelection() override { return inner_->clearSelection(); }

private:
    // shared: the application's instance, which its guarded provider hands out too
    std::shared_ptr<FirmwareMainPreviewAccess> inner_;
    QString pendingSwap_;
};

// What the tour does to the next copy of a picked image, on the copying thread.
struct TourImageCopyRig {
    std::mutex mutex;
    QString cutPath;    // the picked file to cut short at the next copy's first piece
    bool hang = false;  // the next copy never gets past its first piece
};

// shared: the copy options the application holds, the copying threads and the firmware steps.
std::shared_ptr<TourImageCopyRig> imageCopyRig() {
    static const auto rig = std::make_shared<TourImageCopyRig>();
    return rig;
}

void say(const QString& line) {
    std::printf("main_window_tour: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// As `cp` onto an existing file does: the file is emptied, then written again, here only its first
// half so far.
void cutShort(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    std::vector<char> bytes(1 << 20);
    int in = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    const ssize_t had = in < 0 ? -1 : ::read(in, bytes.data(), bytes.size());
    if (in >= 0) ::close(in);
    const int out = ::open(name.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (had < 0 || out < 0) {
        std::fprintf(stderr, "main_window_tour: cannot cut %s short\n", qPrintable(path));
        if (out >= 0) ::close(out);
        return;
    }
    const ssize_t kept = ::write(out, bytes.data(), size_t(had / 2));
    ::close(out);
    say(QStringLiteral("%1 cut short during its copy, %2 of its %3 bytes written again")
            .arg(QFileInfo(path).fileName())
            .arg(kept)
            .arg(had));
}

void watchImageCopy(const std::shared_ptr<TourImageCopyRig>& rig, const FirmwareImageCopyPiece& piece) {
    QString cut;
    bool hang = false;
    {
        std::lock_guard lock(rig->mutex);
        if (!rig->cutPath.isEmpty() && rig->cutPath == piece.pickedPath)
            cut = std::exchange(rig->cutPath, {});
        hang = std::exchange(rig->hang, false);
    }
    if (!cut.isEmpty()) cutShort(cut);
    if (!hang) return;
    say(QStringLiteral("the copy of %1 hangs after %2 bytes")
            .arg(QFileInfo(piece.pickedPath).fileName())
            .arg(piece.copied));
    // Media that stopped answering give nothing back: this thread never returns.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

void useTourFirmwarePreviewAccess(ProviderContainer& container) {
    container.overrideFactory(firmwareMainPreviewAccessProvider, [](ProviderContainer& c) {
        return std::make_unique<TourFirmwarePreviewAccess>(
            c.readShared(guardedFirmwareMainPreviewAccessProvider));
    });
    container.overrideFactory(firmwareImageCopyOptionsProvider, [](ProviderContainer&) {
        auto options = std::make_unique<FirmwareImageCopyOptions>();
        options->watch = [rig = imageCopyRig()](const FirmwareImageCopyPiece& piece) {
            watchImageCopy(rig, piece);
        };
        return std::unique_ptr<const FirmwareImageCopyOptions>(std::move(options));
    });
}

QString Player::runFirmware(const Step& step) {
    if (step.target == QStringLiteral("cut-during-copy") || step.target == QStringLiteral("hang-copy")) {
        const auto rig = imageCopyRig();
        std::lock_guard lock(rig->mutex);
        if (step.target == QStringLiteral("hang-copy")) {
            rig->hang = true;
        } else {
            rig->cutPath = QDir::home().filePath(step.value);
        }
        return {};
    }
    auto* access =
        dynamic_cast<TourFirmwarePreviewAccess*>(&container_.read(firmwareMainPreviewAccessProvider));
    if (!access) return QStringLiteral("the firmware updates' preview access is not the tour's");
    access->swapBeforeNextFlash(step.value);
    return {};
}

}  // namespace zv::tour

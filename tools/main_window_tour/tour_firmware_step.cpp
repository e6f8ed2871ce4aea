// The firmware step: a path of the home folder is swapped for a named pipe at the moment the next
// firmware update stops the camera's stream, after the update checked its image and before the
// camera is given it, as another program (or a slip of the user) swapping the picked file then would.
#include <cstdio>
#include <memory>
#include <utility>

#include <QDir>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/firmware_management/data/services/guarded_firmware_main_preview_access.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/domain/services/firmware_main_preview_access.h"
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

}  // namespace

void useTourFirmwarePreviewAccess(ProviderContainer& container) {
    container.overrideFactory(firmwareMainPreviewAccessProvider, [](ProviderContainer& c) {
        return std::make_unique<TourFirmwarePreviewAccess>(
            c.readShared(guardedFirmwareMainPreviewAccessProvider));
    });
}

QString Player::runFirmware(const Step& step) {
    auto* access =
        dynamic_cast<TourFirmwarePreviewAccess*>(&container_.read(firmwareMainPreviewAccessProvider));
    if (!access) return QStringLiteral("the firmware updates' preview access is not the tour's");
    access->swapBeforeNextFlash(step.value);
    return {};
}

}  // namespace zv::tour

// The snapshot step: the next snapshot's folder is deleted once the application's sink has written
// its file and before the window hears of it, the moment a user deleting the folder would make the
// snapshot go unnoticed.
#include <cstdio>
#include <memory>
#include <utility>

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/capture_tools/data/services/main_preview_snapshot_frame_sink.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/domain/services/main_preview_snapshot_service.h"
#include "tour_player.h"

namespace zv::tour {

namespace {

// The run's snapshot service: the application's own sink, with the folder deletion on request.
class TourSnapshotService final : public MainPreviewSnapshotService {
public:
    explicit TourSnapshotService(MainPreviewSnapshotService& sink) : sink_(sink) {}

    void deleteNextFolder() { *deleteNextFolder_ = true; }

    QCoro::Task<SnapshotResult> captureNextFrame(SnapshotRequest request, LocalCameraStreamKey key) override {
        auto capturing = sink_.captureNextFrame(std::move(request), std::move(key));
        return afterTheSink(std::move(capturing), deleteNextFolder_);
    }

private:
    static QCoro::Task<SnapshotResult> afterTheSink(QCoro::Task<SnapshotResult> capturing,
                                                    std::shared_ptr<bool> deleteNextFolder) {
        SnapshotResult saved = co_await std::move(capturing);
        if (std::exchange(*deleteNextFolder, false)) {
            const QString folder = QFileInfo(saved.path).absolutePath();
            const bool deleted = QDir(folder).removeRecursively();
            std::printf("main_window_tour: %s the snapshot's folder %s\n",
                        deleted ? "deleted" : "could not delete", qPrintable(folder));
            std::fflush(stdout);
        }
        co_return saved;
    }

    MainPreviewSnapshotService& sink_;
    // shared: a snapshot under way reads it when the sink answers, whether this service is gone or not
    std::shared_ptr<bool> deleteNextFolder_ = std::make_shared<bool>(false);
};

}  // namespace

void useTourSnapshotService(ProviderContainer& container) {
    container.overrideFactory(mainPreviewSnapshotServiceProvider, [](ProviderContainer& c) {
        return std::unique_ptr<MainPreviewSnapshotService>(
            std::make_unique<TourSnapshotService>(c.read(mainPreviewSnapshotFrameSinkProvider)));
    });
}

QString Player::runSnapshot(const Step&) {
    auto* service = dynamic_cast<TourSnapshotService*>(&container_.read(mainPreviewSnapshotServiceProvider));
    if (!service) return QStringLiteral("the snapshot service is not the tour's");
    service->deleteNextFolder();
    return {};
}

}  // namespace zv::tour

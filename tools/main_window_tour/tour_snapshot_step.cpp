// The snapshot step: the next snapshot's folder, or only its file, is deleted once the application's
// sink has written it and before the window hears of it, the moment a user deleting it would make the
// snapshot go unnoticed.
#include <cstdio>
#include <memory>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/capture_tools/data/services/main_preview_snapshot_frame_sink.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/domain/services/main_preview_snapshot_service.h"
#include "tour_player.h"

namespace zv::tour {

namespace {

// The run's snapshot service: the application's own sink, with the deletion on request.
class TourSnapshotService final : public MainPreviewSnapshotService {
public:
    enum class Deletion { none, folder, file };

    explicit TourSnapshotService(MainPreviewSnapshotService& sink) : sink_(sink) {}

    void deleteNext(Deletion what) { *deleteNext_ = what; }

    QCoro::Task<SnapshotResult> captureNextFrame(SnapshotRequest request, LocalCameraStreamKey key) override {
        auto capturing = sink_.captureNextFrame(std::move(request), std::move(key));
        return afterTheSink(std::move(capturing), deleteNext_);
    }

private:
    static QCoro::Task<SnapshotResult> afterTheSink(QCoro::Task<SnapshotResult> capturing,
                                                    std::shared_ptr<Deletion> deleteNext) {
        SnapshotResult saved = co_await std::move(capturing);
        const Deletion what = std::exchange(*deleteNext, Deletion::none);
        if (what == Deletion::folder) {
            const QString folder = QFileInfo(saved.path).absolutePath();
            const bool deleted = QDir(folder).removeRecursively();
            std::printf("main_window_tour: %s the snapshot's folder %s\n",
                        deleted ? "deleted" : "could not delete", qPrintable(folder));
            std::fflush(stdout);
        } else if (what == Deletion::file) {
            const bool deleted = QFile::remove(saved.path);
            std::printf("main_window_tour: %s the snapshot's file %s\n",
                        deleted ? "deleted" : "could not delete", qPrintable(saved.path));
            std::fflush(stdout);
        }
        co_return saved;
    }

    MainPreviewSnapshotService& sink_;
    // shared: a snapshot under way reads it when the sink answers, whether this service is gone or not
    std::shared_ptr<Deletion> deleteNext_ = std::make_shared<Deletion>(Deletion::none);
};

}  // namespace

void useTourSnapshotService(ProviderContainer& container) {
    container.overrideFactory(mainPreviewSnapshotServiceProvider, [](ProviderContainer& c) {
        return std::unique_ptr<MainPreviewSnapshotService>(
            std::make_unique<TourSnapshotService>(c.read(mainPreviewSnapshotFrameSinkProvider)));
    });
}

QString Player::runSnapshot(const Step& step) {
    auto* service = dynamic_cast<TourSnapshotService*>(&container_.read(mainPreviewSnapshotServiceProvider));
    if (!service) return QStringLiteral("the snapshot service is not the tour's");
    service->deleteNext(step.target == QStringLiteral("delete-file") ? TourSnapshotService::Deletion::file
                                                                     : TourSnapshotService::Deletion::folder);
    return {};
}

}  // namespace zv::tour

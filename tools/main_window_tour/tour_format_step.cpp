// The format step: the main local camera switches to another stream format the way the format
// panel switches it, inside the main camera lifecycle guard, with the preview stopped before and
// started after the change.
#include <memory>

#include <QTest>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/errors/app_errors.h"
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "tour_player.h"

namespace zv::tour {

namespace {

// The ownership is taken by value: a coroutine copies such parameters into its frame, while a
// reference could dangle after the first suspension.
QCoro::Task<void> applyUnderOwnership(ProviderContainer* container, int index,
                                      MainCameraLifecycleOwnership ownership) {
    auto port = container->readShared(mainPreviewCommandPortProvider);
    // Both steps carry the ownership along, so the preview is stopped and restarted inside the
    // guarded run already under way. They hold the port and the ownership by copy.
    ApplyMainLocalCameraStreamFormatUseCase::StopStep stop = [port, ownership](const QString&) {
        return port->stopInTransactionOrThrow(ownership, QStringLiteral("stop preview for format change"),
                                              LocalCameraStreamStopReason::formatChanged, true);
    };
    ApplyMainLocalCameraStreamFormatUseCase::StartStep start = [port, ownership]() {
        return port->startInTransactionOrThrow(ownership,
                                               QStringLiteral("restart preview after format change"));
    };
    // Kept in a local so that the use case outlives the wait for its call.
    auto apply = std::make_shared<ApplyMainLocalCameraStreamFormatUseCase>(
        container->read(eventBusProvider), container->read(localCameraMainSessionStoreProvider),
        container->read(quorbelDeviceDatasourceProvider),
        container->read(localCameraStreamOrchestratorProvider), stop, start);
    auto change = apply->call(index);
    co_await std::move(change);
}

// Turns the guarded run into two shared results the waiting step can poll. The error is written
// before done is set, so whoever sees done also sees the final error.
QCoro::Task<void> applyFormat(ProviderContainer* container, int index, std::shared_ptr<QString> error,
                              std::shared_ptr<bool> done) {
    auto guard = container->readShared(mainCameraLifecycleGuardProvider);
    auto run = guard->runExclusive([container, index](const MainCameraLifecycleOwnership& ownership) {
        return applyUnderOwnership(container, index, ownership);
    });
    try {
        co_await std::move(run);
    } catch (...) {
        *error = errorText(std::current_exception());
    }
    *done = true;
}

}  // namespace

// Bridges the coroutine to a blocking step: the run starts at once, and the wait below keeps the
// event loop turning so that it can proceed.
QString Player::runFormat(const Step& step) {
    auto error = std::make_shared<QString>();
    auto done = std::make_shared<bool>(false);
    // The returned task is dropped on purpose; a QCoro coroutine runs on without it. Both results
    // are shared because the run may end after this step has timed out, when plain locals would be
    // gone.
    applyFormat(&container_, step.index, error, done);
    if (!QTest::qWaitFor([&] { return *done; }, options_.untilTimeoutMs))
        return QStringLiteral("the format change did not end within %1 ms").arg(options_.untilTimeoutMs);
    // Gives the event loop another 200 ms after the change has ended, before the result is
    // reported.
    QTest::qWait(200);
    return error->isEmpty() ? QString() : QStringLiteral("the format change failed: ") + *error;
}

}  // namespace zv::tour

// The grid step: fills the simulation grid's first slots with the listed local cameras and streams
// them, through the grid's own notifier, as the Simulation page's dialogs and Stream All would.
#include <memory>

#include <QTest>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"
#include "tour_player.h"

namespace zv::tour {

namespace {

// The camera list is taken by value because it must last across the suspensions; the grid is a
// bare pointer and has to outlive the run.
QCoro::Task<void> fillAndStream(SimulationGridNotifier* grid, QList<CrossFeatureCameraOption> cameras,
                                std::shared_ptr<QString> error, std::shared_ptr<bool> done) {
    try {
        // Slots are configured one after another, each awaited before the next: three cameras fill
        // slots 0, 1 and 2 in list order. The first exception skips the remaining slots and the
        // streaming.
        for (int slot = 0; slot < cameras.size(); ++slot) {
            const CrossFeatureCameraOption& option = cameras.at(slot);
            auto configuring = grid->configureSlot(option.identity, SimulationConfigType::defaultConfig,
                                                   option.discoveryIndex, std::nullopt, slot);
            co_await std::move(configuring);
        }
        auto streaming = grid->streamAll();
        co_await std::move(streaming);
    } catch (...) {
        *error = errorText(std::current_exception());
    }
    *done = true;
}

}  // namespace

// Here step.index is a number of cameras, not a position.
QString Player::runGrid(const Step& step) {
    auto& options = container_.read(crossFeatureCameraOptionsProvider);
    // The watch is held until the step returns, so the options stay observed during both waits.
    const WatchToken keepScanning = options.watch();
    QList<CrossFeatureCameraOption> cameras;
    // Rebuilt from nothing at each poll, since the list may change between polls. With step.index
    // 2 and three local cameras listed, the first two that have an identity are taken.
    auto listed = [&] {
        cameras.clear();
        for (const auto& option : options.state()) {
            if (option.cameraType == CameraType::local && option.identity && cameras.size() < step.index)
                cameras.append(option);
        }
        return cameras.size() == step.index;
    };
    if (!QTest::qWaitFor(listed, options_.untilTimeoutMs)) {
        return QStringLiteral("only %1 local camera(s) listed within %2 ms")
            .arg(cameras.size())
            .arg(options_.untilTimeoutMs);
    }
    auto& grid = container_.read(simulationGridNotifierProvider);
    // shared: with the run below, which may still end after this step has given up waiting.
    auto error = std::make_shared<QString>();
    auto done = std::make_shared<bool>(false);
    fillAndStream(&grid, cameras, error, done);
    // Needs both the end of the run and the exact number of streaming slots, because the end alone
    // does not show that every slot streams.
    auto streaming = [&] {
        int n = 0;
        for (const auto& slot : grid.state().slotList()) n += slot->isStreaming() ? 1 : 0;
        return *done && n == step.index;
    };
    if (!QTest::qWaitFor(streaming, options_.untilTimeoutMs)) {
        // The grid's own error is preferred; the exception's text fills in when the grid has none,
        // and with neither the message ends after the time.
        const QString why = grid.state().error().value_or(*error);
        return QStringLiteral("the grid's %1 slot(s) did not all stream within %2 ms%3")
            .arg(step.index)
            .arg(options_.untilTimeoutMs)
            .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    }
    return error->isEmpty() ? QString() : QStringLiteral("filling the grid failed: ") + *error;
}

}  // namespace zv::tour

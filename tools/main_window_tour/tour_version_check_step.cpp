// The answered step: the version check About started has answered, and app.log holds its line.
#include <cstdio>

#include <QFile>
#include <QTest>

#include "core/di/provider_container.h"
#include "core/utils/app_logger.h"
#include "features/app_update/presentation/providers/app_update_notifier.h"
#include "support/time_scale.h"
#include "tour_player.h"

namespace zv::tour {

namespace {

// Three attempts of at most 30 s each, 2 s and 3 s apart.
constexpr int kVersionCheckAnswerLimitMs = 100000;

// The run's refresh counter, which the refresh step turns; the application itself never does.
class TurnableVersionCheckCounter final : public AppVersionRefreshNotifier {
public:
    void turn() { setState(state() + 1); }
};

}  // namespace

void useTurnableVersionCheckCounter(ProviderContainer& container) {
    container.overrideWith(appVersionRefreshProvider, std::unique_ptr<AppVersionRefreshNotifier>(
                                                          std::make_unique<TurnableVersionCheckCounter>()));
}

QString Player::runRefreshVersionCheck() {
    if (!container_.exists(refreshableAppVersionProvider))
        return QStringLiteral("no version check was started (About was not opened)");
    auto* counter = dynamic_cast<TurnableVersionCheckCounter*>(&container_.read(appVersionRefreshProvider));
    if (!counter) return QStringLiteral("the version check's refresh counter is not the tour's");
    counter->turn();
    QTest::qWait(200);  // lets the refreshed check start before the next step looks
    return {};
}

QString Player::runAnswered(const Step&) {
    if (!container_.exists(refreshableAppVersionProvider))
        return QStringLiteral("no version check was started (About was not opened)");
    const auto& version = container_.read(refreshableAppVersionProvider);
    const int limitMs = zv::test::scaledMs(kVersionCheckAnswerLimitMs);
    if (!QTest::qWaitFor([&] { return !version.state().isLoading; }, limitMs))
        return QStringLiteral("the version check did not answer within %1 ms").arg(limitMs);
    const auto& entity = version.state().value;
    if (!entity)
        return QStringLiteral(
            "the version check answered nothing (\"Error checking app version\" in app.log)");
    // As the file holds it: a peer's control characters in the version come escaped.
    const QString line =
        AppLogger::escapeControlCharacters(AppLogger::maskUrlUserInfo(entity->comparisonLogLine()));
    auto& logger = AppLogger::instance();
    logger.flushNow();
    const auto path = logger.currentLogFilePath();
    if (!path) return QStringLiteral("the application log has no file");
    QFile log(*path);
    if (!log.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read %1").arg(*path);
    if (!QString::fromUtf8(log.readAll()).contains(line))
        return QStringLiteral("%1 does not hold \"%2\"").arg(*path, line);
    std::printf("main_window_tour: version check answered: %s\n", qPrintable(line));
    std::fflush(stdout);
    return {};
}

}  // namespace zv::tour

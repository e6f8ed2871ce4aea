// The logger at the program's start: what is logged before the event loop runs is in the file as it
// is logged, so that an end with no flush (a second termination signal) loses none of it.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/utils/app_logger.h"

namespace zv {
namespace {

TEST(LoggerStartup, WritesAtOnceUntilTheEventLoopRunsThenQueuesForItsFlushes) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    AppLogger::Options options;
    options.flushPeriodMs = 3600 * 1000;  // no periodic flush within the test
    options.directoryResolver = [&] { return tmp.path(); };
    options.developerLog = [](const LogEntry&) {};
    options.printer = [](const QString&) {};
    AppLogger logger(std::move(options));
    const auto written = [&] {
        QFile file(tmp.filePath(QStringLiteral("app.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    logger.initialize();
    logger.log(QStringLiteral("queued before"), QStringLiteral("Main"), LogLevel::info);
    EXPECT_FALSE(written().contains(QStringLiteral("queued before")));

    logger.writeAtOnceUntilTheEventLoopRuns();
    EXPECT_TRUE(written().contains(QStringLiteral("queued before"))) << "what waited is written first";
    logger.log(QStringLiteral("Application version: 1.2.3"), QStringLiteral("Main"), LogLevel::info);
    EXPECT_TRUE(written().contains(QStringLiteral("Application version: 1.2.3")));
    EXPECT_EQ(logger.queueLength(), 0);

    QCoreApplication::processEvents();
    EXPECT_FALSE(logger.isWritingAtOnce());
    logger.log(QStringLiteral("after the start"), QStringLiteral("Main"), LogLevel::info);
    EXPECT_EQ(logger.queueLength(), 1);
    EXPECT_FALSE(written().contains(QStringLiteral("after the start")));
    logger.flushNow();
    EXPECT_TRUE(written().contains(QStringLiteral("after the start")));
}

}  // namespace
}  // namespace zv

// The one time scale of the tests' waits (tests/support/time_scale.h).
#include <limits>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "support/time_scale.h"

namespace zv::test {
namespace {

TEST(TestTimeScale, AcceptsOnlyAPositiveNumber) {
    struct Case {
        const char* value;
        double factor;  // 0: refused
    };
    const Case cases[] = {
        {"", 1},    {"  ", 1}, {"4", 4},   {" 2.5 ", 2.5}, {"0.5", 0.5}, {"0", 0},   {"-2", 0},
        {"abc", 0}, {"4x", 0}, {"nan", 0}, {"inf", 0},     {"1e400", 0}, {"4,5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const TimeScaleReading reading = readTimeScale(QByteArray(c.value));
        if (c.factor == 0) {
            EXPECT_EQ(reading.error,
                      QStringLiteral("ZV_TEST_TIME_SCALE must be a positive number such as 4 (how many times "
                                     "longer the tests may wait), not \"%1\"")
                          .arg(QString::fromLatin1(c.value)));
            EXPECT_EQ(reading.factor, 1);
        } else {
            EXPECT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
            EXPECT_DOUBLE_EQ(reading.factor, c.factor);
        }
    }
}

// A wait that runs out lasts its scaled limit, not less; no wait and no limit stay as they are.
TEST(TestTimeScale, AWaitLastsItsScaledLimit) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(waitUntil([] { return false; }, 60));
    // Only a lower bound, which load can only make easier to meet; the wait's deadline may run on
    // a coarse clock, a few milliseconds early.
    EXPECT_GE(clock.elapsed(), qint64(60 * timeScale() * 0.9));
    EXPECT_EQ(scaledMs(0), 0);
    EXPECT_EQ(scaledMs(-1), -1);
    EXPECT_GE(scaledMs(std::numeric_limits<int>::max()), 1) << "capped, never wrapped";
}

// A test binary given a bad value stops before any test runs, naming the value.
TEST(TestTimeScale, ABadValueStopsTheTestsWithTheReason) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZV_TEST_TIME_SCALE"), QStringLiteral("fast"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TestTimeScale.AcceptsOnlyAPositiveNumber")});
    ASSERT_TRUE(child.waitForFinished(scaledMs(30000)));
    EXPECT_EQ(child.exitCode(), 2);
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("ZV_TEST_TIME_SCALE must be a positive number such as 4")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("not \"fast\""))) << errors.toStdString();
    EXPECT_FALSE(child.readAllStandardOutput().contains("[ RUN"));
}

}  // namespace
}  // namespace zv::test

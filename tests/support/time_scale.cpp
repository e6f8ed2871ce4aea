/*
 * Turns one environment variable into a factor and applies it to the lengths of waits. The
 * variable is parsed on first use and the reading kept, so later changes to the environment have
 * no effect. timeScaleProblem() only reports a refused value, while timeScale(), and through it
 * scaledMs(), ends the process on one.
 */
#include "support/time_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <QtGlobal>

namespace zv::test {

namespace {

constexpr const char* kVariable = "ZV_TEST_TIME_SCALE";

const TimeScaleReading& environmentReading() {
    static const TimeScaleReading reading = readTimeScale(qgetenv(kVariable));
    return reading;
}

}  // namespace

TimeScaleReading readTimeScale(const QByteArray& value) {
    const QByteArray text = value.trimmed();
    if (text.isEmpty()) return {};
    bool ok = false;
    const double factor = text.toDouble(&ok);
    if (ok && std::isfinite(factor) && factor > 0) return {factor, {}};
    return {1, QStringLiteral("%1 must be a positive number such as 4 (how many times longer the tests may "
                              "wait), not \"%2\"")
                   .arg(QLatin1String(kVariable), QString::fromLocal8Bit(value))};
}

QString timeScaleProblem() { return environmentReading().error; }

double timeScale() {
    const TimeScaleReading& reading = environmentReading();
    if (!reading.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(reading.error));
        std::exit(2);
    }
    return reading.factor;
}

int scaledMs(int ms) {
    if (ms <= 0) return ms;
    const double scaled = std::round(ms * timeScale());
    // Compared as a double, because casting one beyond int's range is undefined.
    if (scaled >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    // A positive wait stays at least 1: 1 ms at factor 0.1 rounds to 0 and is raised.
    return std::max(1, static_cast<int>(scaled));
}

}  // namespace zv::test

#pragma once

#include <QByteArray>
#include <QString>

namespace zv::test {

// One factor for every wait of the tests and of the tour: ZV_TEST_TIME_SCALE, a positive number,
// 1 when unset or empty. A machine busy with other work (shared CI, scripts/stress-test) gives a
// larger one, so that what a test waits for may take that much longer before the wait gives up.
// It lengthens only waits for something to happen: never a product limit a test hands in on
// purpose, nor a check that something took at least so long.

// The factor a value of the variable stands for; error says why a value is refused (then factor
// is 1).
struct TimeScaleReading {
    double factor = 1;
    QString error;
};
TimeScaleReading readTimeScale(const QByteArray& value);

// Why the environment's value is refused; empty when it is fine. A program checks this first and
// stops with the text, before anything waits.
QString timeScaleProblem();

// The environment's factor, read once. A refused value stops the process with the reason.
double timeScale();

// A wait of ms milliseconds under the time scale, rounded and capped at the largest int; zero and
// negative values (no wait, no limit) stay as they are.
int scaledMs(int ms);

}  // namespace zv::test

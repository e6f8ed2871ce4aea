#include <cstdio>

#include <gtest/gtest.h>

#include "support/time_scale.h"

#ifdef ZV_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

namespace {

// Work a test queued before it ended (coroutines resumed from the event loop, deleteLater) runs
// before the next test starts, so it neither leaks at exit nor lands in another test.
void drainPostedEvents() {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class DrainAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { drainPostedEvents(); }
};

}  // namespace

int main(int argc, char** argv) {
    // A refused time scale stops every test binary at once, saying why, instead of waiting wrongly.
    if (const QString problem = zv::test::timeScaleProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test broadcasts a discovery probe; a test that needs one names its loopback peer.
    qputenv("ZV_BRALIX_DISCOVERY_TARGETS", QByteArray());
    // Nor asks for the version document; a test that does names its loopback peer.
    qputenv("ZV_DOWNLOAD_SERVICE_URL", QByteArray());
    // The tests speak to loopback peers only: a proxy of the machine's environment would carry their
    // requests elsewhere. A test that needs a proxy sets one.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        qunsetenv(name);
    }
    ::testing::InitGoogleTest(&argc, argv);
    TestApp app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DrainAfterEachTest);
    const int result = RUN_ALL_TESTS();
    drainPostedEvents();
    return result;
}

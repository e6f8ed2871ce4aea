#pragma once

// Simulated Bralix network cameras on loopback, as the tests of the network path start them.
// Header-only: only test areas that link bralix_camera_sim_lib include it.
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "bralix_camera_sim.h"
#include "rtsp_video_server.h"
#include "sim_camera.h"
#include "support/test_support.h"

namespace zv::test {

struct BralixCameraRigOptions {
    int cameras = 1;
    // The first camera's address (127.0.0.0/8); the others count on from it. Every camera takes a
    // free HTTP port, and a free RTSP port at its first stream.
    QString firstAddress = QStringLiteral("127.0.0.2");
    // Whether stop() fails the test when a client left a connection open. A test that leaves one
    // on purpose turns it off and calls expectNothingOpen() where the connections must be gone.
    bool checkOpenConnectionsAtStop = true;
};

// The simulation with its cameras added; start() binds them and the discovery responder
// (127.0.0.1, a free port). The rig stops the simulation when it goes, after the test's clients:
// declare it before them.
class BralixCameraRig {
public:
    explicit BralixCameraRig(BralixCameraRigOptions options = {}) : options_(std::move(options)) {
        sim_.setUdpEndpoint(QStringLiteral("127.0.0.1"), 0);
        const quint32 first = QHostAddress(options_.firstAddress).toIPv4Address();
        for (int i = 0; i < options_.cameras; ++i) {
            bralixsim::CameraConfig config;
            config.address = QHostAddress(first + quint32(i)).toString();
            QString error;
            if (!sim_.addCamera(config, &error)) {
                ADD_FAILURE() << "simulated Bralix camera " << config.address.toStdString() << ": "
                              << error.toStdString();
            }
        }
    }
    ~BralixCameraRig() { stop(); }
    BralixCameraRig(const BralixCameraRig&) = delete;
    BralixCameraRig& operator=(const BralixCameraRig&) = delete;

    // False (and the test fails with the reason) when a camera or the responder cannot bind.
    [[nodiscard]] bool start() {
        if (sim_.cameras().size() != options_.cameras) return false;
        QString error;
        if (!sim_.start(&error)) {
            ADD_FAILURE() << "the simulated Bralix cameras did not start: " << error.toStdString();
            return false;
        }
        return true;
    }

    // Stops the simulation. Unless the options say otherwise, first waits a moment for the test's
    // clients to close their connections and fails the test for those still open. A test that
    // already failed fatally is not blamed again.
    void stop() {
        if (!sim_.isRunning()) return;
        // The test's own handlers may point at what the test already destroyed.
        for (bralixsim::SimCamera* camera : sim_.cameras()) camera->disconnect();
        sim_.disconnect();
        if (options_.checkOpenConnectionsAtStop && !::testing::Test::HasFatalFailure()) expectNothingOpen();
        sim_.stop();
    }

    // For a test that leaves a connection open on purpose, its client living on past the rig.
    void allowOpenConnectionsAtStop() { options_.checkOpenConnectionsAtStop = false; }

    // Fails the test, naming what is left, when after limitMs a camera still has a client
    // connection, event stream or RTSP connection open.
    bool expectNothingOpen(int limitMs = 3000) {
        if (waitUntil([&] { return leftOpen().isEmpty(); }, limitMs)) return true;
        ADD_FAILURE() << leftOpen().join(QStringLiteral("; ")).toStdString()
                      << " - a client of the test was not closed";
        return false;
    }

    bralixsim::BralixCameraSim& sim() { return sim_; }
    bralixsim::SimCamera* camera(int index = 0) const { return sim_.camera(index); }
    QString address(int index = 0) const { return sim_.camera(index)->address(); }
    int httpPort(int index = 0) const { return sim_.camera(index)->httpPort(); }
    QString baseUrl(int index = 0) const { return sim_.camera(index)->baseUrl(); }
    QString rtspUrl(int index = 0) const { return sim_.camera(index)->rtspUrl(); }
    // Where a discovery probe goes to reach the cameras.
    QString discoveryTarget() const { return sim_.udpAddress(); }
    quint16 discoveryPort() const { return sim_.udpPort(); }

    // GStreamer sets itself up once per process, seconds on a machine's first run; until then a
    // started stream's RTSP port refuses.
    static bool waitForVideoSetUp(int limitMs = 60000) {
        bralixsim::RtspVideoServer::prepare();
        return waitUntil([] { return bralixsim::RtspVideoServer::isPrepared(); }, limitMs);
    }

private:
    QStringList leftOpen() const {
        QStringList out;
        for (const bralixsim::SimCamera* camera : sim_.cameras()) {
            QStringList open;
            if (const int n = camera->openConnections()) {
                QStringList unanswered;
                for (const bralixsim::RequestRecord& r : camera->requests()) {
                    if (r.status == 0) unanswered << QString::fromLatin1(r.method + ' ' + r.rawPath);
                }
                open << QStringLiteral("%1 HTTP connection(s)").arg(n) +
                            (unanswered.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" (unanswered: %1)").arg(unanswered.join(", ")));
            }
            if (const int n = camera->openEventStreams()) open << QStringLiteral("%1 event stream(s)").arg(n);
            if (camera->video() != nullptr) {
                if (const int n = camera->video()->openConnections()) {
                    open << QStringLiteral("%1 RTSP connection(s)").arg(n);
                }
            }
            if (!open.isEmpty()) {
                out << QStringLiteral("the simulated Bralix camera %1 still has %2 open")
                           .arg(camera->baseUrl(), open.join(QStringLiteral(", ")));
            }
        }
        return out;
    }

    BralixCameraRigOptions options_;
    bralixsim::BralixCameraSim sim_;
};

}  // namespace zv::test

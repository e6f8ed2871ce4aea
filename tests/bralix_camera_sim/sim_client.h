#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bralix_camera_sim.h"
#include "support/bralix_camera_rig.h"

namespace bralixsim::test {

using Json = nlohmann::ordered_json;

// What a raw TCP exchange with a camera gave back.
struct RawExchange {
    bool connected = false;
    bool closedByPeer = false;
    QByteArray bytes;
};

// Sends the chunks one after the other (letting the event loop run between them) and collects
// the answer until the peer closes, done(bytes) holds, or the time is up.
RawExchange exchange(const QString& host, quint16 port, const QList<QByteArray>& chunks,
                     const std::function<bool(const QByteArray&)>& done = {}, int timeoutMs = 5000);

struct HttpResponse {
    bool complete = false;  // a status line and a full Content-Length body arrived
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool closedByPeer = false;
    QByteArray header(const QByteArray& name) const;
    Json json() const;  // discarded value when the body is not JSON
};

HttpResponse parseResponse(const QByteArray& bytes);

// One request with Content-Length (when a body is given), answered through exchange().
HttpResponse request(const SimCamera& camera, const QByteArray& method, const QByteArray& path,
                     const QByteArray& body = {}, const QList<QByteArray>& extraHeaders = {});

// A file of a test package.
struct ZipFile {
    QString name;
    QByteArray data;
    bool deflate = true;
    int mode = 0644;
};
QByteArray makeZip(const QList<ZipFile>& files);
QByteArray manifestJson(const Json& overrides = Json::object(), const QStringList& drop = {});
// The package a detection model upload sends: manifest first, then model and labels.
QList<ZipFile> goodPackageFiles();

// A multipart/form-data body with one file part; the boundary goes into contentType.
QByteArray multipartBody(const QByteArray& partName, const QByteArray& fileName, const QByteArray& data,
                         QByteArray* contentType);

// Datagrams that come back to a fresh socket for one datagram sent to the responder: as many as
// the responder logged sending.
QList<QByteArray> probe(const BralixCameraSim& sim, const QByteArray& payload);

// Two default cameras on free ports and a responder on a free port.
class SimFixture : public ::testing::Test {
protected:
    void SetUp() override;
    SimCamera& cam(int i = 0) { return *sim.camera(i); }
    HttpResponse get(const QByteArray& path, int i = 0) { return request(cam(i), "GET", path); }
    HttpResponse put(const QByteArray& path, const QByteArray& body, int i = 0) {
        return request(cam(i), "PUT", path, body);
    }
    HttpResponse post(const QByteArray& path, const QByteArray& body = {}, int i = 0) {
        return request(cam(i), "POST", path, body);
    }

    zv::test::BralixCameraRig rig{{.cameras = 2}};
    BralixCameraSim& sim = rig.sim();
};

}  // namespace bralixsim::test

/*
 * Plays the network client for the camera simulator tests and builds the upload bodies they send.
 * An HTTP call runs through three steps: request() writes the head and body as one byte string,
 * exchange() carries it over a fresh TCP socket, and parseResponse() splits what came back. For
 * uploads, a file list is packed by makeZip() and its bytes can then be wrapped by
 * multipartBody(). The waits on the network are bounded, and a timed-out exchange hands back what
 * had arrived instead of throwing.
 */
#include "sim_client.h"

#include <archive_entry.h>

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>

#include <archive.h>

#include "support/test_support.h"

namespace bralixsim::test {

// A refused or late connection returns with connected false and no bytes, before anything is sent.
RawExchange exchange(const QString& host, quint16 port, const QList<QByteArray>& chunks,
                     const std::function<bool(const QByteArray&)>& done, int timeoutMs) {
    RawExchange r;
    QTcpSocket socket;
    bool failed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { r.bytes += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { r.closedByPeer = true; });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError e) {
        // A peer's close is reported as an error too, yet it is a normal end here. Any other error
        // sets failed, which ends the connect wait early instead of using up timeoutMs.
        if (e != QAbstractSocket::RemoteHostClosedError) failed = true;
    });
    socket.connectToHost(host, port);
    zv::test::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState || failed; },
                        timeoutMs);
    r.connected = socket.state() == QAbstractSocket::ConnectedState;
    if (!r.connected) return r;
    for (const QByteArray& chunk : chunks) {
        socket.write(chunk);
        // Flushing and then settling hands each chunk to the system on its own, instead of letting
        // the socket's buffer join it with the next.
        socket.flush();
        zv::test::settle(3);
    }
    // Calling an empty done would throw, so it is tested first; without one, only the peer's close
    // or the timeout ends this wait.
    zv::test::waitUntil([&] { return r.closedByPeer || (done && done(r.bytes)); }, timeoutMs);
    r.bytes += socket.readAll();
    // Our own abort must not count as the peer closing.
    QObject::disconnect(&socket, nullptr, nullptr, nullptr);
    socket.abort();
    return r;
}

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        // Names match whatever their case, and the first match wins when a header is repeated.
        if (k.toLower() == name.toLower()) return v;
    }
    return {};
}

Json HttpResponse::json() const { return Json::parse(body.toStdString(), nullptr, false); }

HttpResponse parseResponse(const QByteArray& bytes) {
    HttpResponse r;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0) return r;
    // Splitting at '\n' leaves a '\r' on the lines, which the trimmed() calls below remove.
    // "HTTP/1.1 200 OK" then splits into three parts, and part 1 gives status 200.
    QList<QByteArray> lines = bytes.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.takeFirst().trimmed().split(' ');
    if (statusLine.size() < 2) return r;
    r.status = statusLine[1].toInt();
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or with nothing before it, is skipped.
        if (colon > 0) r.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    r.body = bytes.mid(end + 4);
    const QByteArray length = r.header("Content-Length");
    // The sizes must match exactly: a short body, surplus bytes or a missing Content-Length all
    // leave complete false.
    r.complete = !length.isEmpty() && r.body.size() == length.toLongLong();
    return r;
}

HttpResponse request(const SimCamera& camera, const QByteArray& method, const QByteArray& path,
                     const QByteArray& body, const QList<QByteArray>& extraHeaders) {
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: " + camera.address().toUtf8() + "\r\n";
    head += "Accept: application/json\r\n";
    bool hasType = false;
    for (const QByteArray& h : extraHeaders) {
        head += h + "\r\n";
        hasType = hasType || h.toLower().startsWith("content-type:");
    }
    // A PUT or POST without a body still announces "Content-Length: 0"; a GET without one sends
    // neither header.
    if (!body.isEmpty() || method != "GET") {
        if (!hasType) head += "Content-Type: application/json\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    head += "\r\n";
    const RawExchange x = exchange(camera.address(), camera.httpPort(), {head + body});
    HttpResponse r = parseResponse(x.bytes);
    r.closedByPeer = x.closedByPeer;
    return r;
}

QByteArray makeZip(const QList<ZipFile>& files) {
    QByteArray out;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // Asks libarchive not to pad the last block, so the bytes end where the ZIP ends.
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(
        a, &out, nullptr,
        [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<QByteArray*>(data)->append(static_cast<const char*>(buffer), qsizetype(length));
            // Returning the full length tells libarchive that everything was taken.
            return la_ssize_t(length);
        },
        nullptr);
    for (const ZipFile& f : files) {
        // The compression choice applies to entries whose header is written later, so it is set
        // before archive_write_header().
        if (f.deflate) {
            archive_write_zip_set_compression_deflate(a);
        } else {
            archive_write_zip_set_compression_store(a);
        }
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, f.name.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, f.mode);
        archive_entry_set_size(e, f.data.size());
        archive_write_header(a, e);
        archive_write_data(a, f.data.constData(), size_t(f.data.size()));
        archive_entry_free(e);
    }
    // Closing writes the ZIP's central directory through the callback, so it must come before out
    // is returned.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

QByteArray manifestJson(const Json& overrides, const QStringList& drop) {
    Json m = Json::object();
    m["schema_version"] = "1.0";
    m["name"] = "SSDLite MobileNet v2 detection";
    m["target"] = "imx95";
    m["task"] = "detection";
    m["format"] = "tflite";
    m["adapter"] = "ssd_mobilenet_v2";
    m["model"] = "model.tflite";
    m["labels"] = "labels.txt";
    // Overrides go in before the drops, so a key named in both ends up absent.
    for (const auto& item : overrides.items()) m[item.key()] = item.value();
    for (const QString& key : drop) m.erase(key.toStdString());
    return QByteArray::fromStdString(m.dump());
}

QList<ZipFile> goodPackageFiles() {
    return {{"manifest.json", manifestJson()},
            {"model.tflite", QByteArray(4096, '\x11')},
            {"labels.txt", "person\nbicycle\ncar\n"}};
}

QByteArray multipartBody(const QByteArray& partName, const QByteArray& fileName, const QByteArray& data,
                         QByteArray* contentType) {
    const QByteArray boundary = "----zv-test-boundary-7f3a";
    *contentType = "multipart/form-data; boundary=\"" + boundary + "\"";
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + partName + "\"; filename=\"" +
           fileName + "\"\r\nContent-Type: application/zip\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
}

QList<QByteArray> probe(const BralixCameraSim& sim, const QByteArray& payload) {
    QUdpSocket socket;
    EXPECT_TRUE(socket.bind(QHostAddress("127.0.0.1"), 0));
    QList<QByteArray> received;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams()) received << socket.receiveDatagram().data();
    });
    // Taken before sending, so this is the index of the new entry: with 2 probes logged, the wait
    // is for a third, read at index 2.
    const qsizetype before = sim.udpProbes().size();
    socket.writeDatagram(payload, QHostAddress(sim.udpAddress()), sim.udpPort());
    // The responder logs a probe once it has sent its replies: what it sent is what may come back.
    EXPECT_TRUE(zv::test::waitUntil([&] { return sim.udpProbes().size() > before; }, 5000))
        << "no probe logged";
    // EXPECT_TRUE does not stop the function, so this return keeps the index below in range.
    if (sim.udpProbes().size() <= before) return received;
    const qsizetype sent = sim.udpProbes()[before].sent.size();
    EXPECT_TRUE(zv::test::waitUntil([&] { return received.size() >= sent; }, 5000))
        << received.size() << " of " << sent << " replies arrived";
    return received;
}

// A fatal failure here makes GoogleTest skip the test body, so no test runs against a rig that did
// not start.
void SimFixture::SetUp() { ASSERT_TRUE(rig.start()); }

}  // namespace bralixsim::test

#include "core/services/http_client.h"

#include <array>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/async/cancel_token.h"
#include "core/di/core_providers.h"
#include "core/services/error_message_service.h"
#include "core/services/http_transfer.h"
#include "http_tls_fixture.h"
#include "support/closed_loopback_port.h"
#include "support/fifo_watchdog.h"
#include "support/full_backlog_port.h"
#include "support/http_test_support.h"
#include "support/peak_memory.h"
#include "support/test_support.h"

using namespace zv;

namespace {

// A loopback HTTP peer that answers each request by its mode; with TLS it speaks https with the
// test authority's certificate for 127.0.0.1.
class TestServer {
public:
    enum class Mode {
        json,
        notFound,
        silent,
        trickle,
        cutBody,
        binary,
        flood,
        redirect,
        badChunk,
        chunked,
        encoded,
        endlessHeadLine,
        endlessHeadLines,
        slowHead,
        held,       // the json answer, after holdMs
        raw,        // rawAnswer as it stands
        basicAuth,  // 401 with a Basic challenge unless the request carries user:secret
        endless,    // rawAnswer, then endlessPiece over and over, as fast as the client reads
        unasked,    // {"n":<request count>}, kept alive, and a moment later an answer nobody asked for
    };
    Mode mode = Mode::json;
    QByteArray lastRequest;
    int requestCount = 0;
    QByteArray payload = QByteArray(200000, 'z');
    // flood: a body of this many bytes, made as the socket drains; announced unless floodUnannounced.
    qint64 floodBytes = 100 * 1000 * 1000;
    bool floodUnannounced = false;
    qint64 floodSent = 0;  // bytes the kernel took from the peer
    QUrl redirectTarget;
    // encoded: this body, sent with this Content-Encoding.
    QByteArray encodedBody;
    QByteArray contentEncoding = "gzip";
    // cutBody: the close follows the part at once instead of a moment later.
    bool cutAtOnce = false;
    // Connections whose client closed them (the peer's read or write met the close).
    int closedByClient = 0;
    int holdMs = 0;
    QByteArray rawAnswer;
    QByteArray endlessPiece;
    // The request is read only this long after its connection came: its body waits in the sockets.
    int readPauseMs = 0;
    int unaskedSent = 0;
    // Whether the last unasked answer sits in the client's socket: written, and acknowledged by its
    // side of the connection.
    bool unaskedArrived() const {
        if (!unaskedOn) return false;
        const auto* tls = qobject_cast<const QSslSocket*>(unaskedOn.data());
        int unacknowledged = -1;
        return unaskedOn->bytesToWrite() == 0 && (!tls || tls->encryptedBytesToWrite() == 0) &&
               ::ioctl(int(unaskedOn->socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 &&
               unacknowledged == 0;
    }
    // Connections accepted, open now, and open at once at most.
    int accepted = 0;
    int open = 0;
    int mostOpen = 0;

    explicit TestServer(const QHostAddress& address = QHostAddress::LocalHost, bool tls = false) : tls_(tls) {
        if (tls) {
            auto ssl = std::make_unique<QSslServer>();
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(QSslCertificate(QByteArray(test::kTestServerCertificate)));
            config.setPrivateKey(QSslKey(QByteArray(test::kTestServerKey), QSsl::Rsa));
            ssl->setSslConfiguration(config);
            server_ = std::move(ssl);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        server_->listen(address);
        auto take = [this] {
            while (auto* s = server_->nextPendingConnection()) {
                ++accepted;
                mostOpen = std::max(mostOpen, ++open);
                if (readPauseMs > 0) {
                    // Qt reads no more than this while nobody takes it; the kernel's buffers fill.
                    s->setReadBufferSize(16 * 1024);
                    QTimer::singleShot(readPauseMs, s, [this, s] {
                        s->setReadBufferSize(0);
                        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { onData(s); });
                        onData(s);
                    });
                } else {
                    QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { onData(s); });
                }
                QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
                    --open;
                    s->deleteLater();
                });
            }
        };
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), take);
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), take);
    }
    QUrl url(const QString& path = "/v1/item") const {
        return QUrl(QStringLiteral("%1://%2:%3%4")
                        .arg(tls_ ? "https" : "http")
                        .arg(server_->serverAddress().toString())
                        .arg(server_->serverPort())
                        .arg(path));
    }
    quint16 port() const { return server_->serverPort(); }

private:
    void onData(QTcpSocket* s) {
        QByteArray& buf = buffers_[s];
        buf += s->readAll();
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buf.left(end);
        int length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toInt();
        }
        if (buf.size() < end + 4 + length) return;
        lastRequest = buf;
        ++requestCount;
        buffers_.remove(s);
        if (head.startsWith("GET /moved ")) {
            s->write("HTTP/1.1 302 Found\r\nLocation: " + url().toEncoded() +
                     "\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        respond(s);
    }
    void respond(QTcpSocket* s) {
        switch (mode) {
            case Mode::json:
                reply(s, "200 OK", R"({"b":2,"a":[1,2.5]})", "application/json");
                break;
            case Mode::notFound:
                reply(s, "404 Not Found", R"({"error":"missing"})", "application/json");
                break;
            case Mode::held:
                QTimer::singleShot(holdMs, s,
                                   [s] { reply(s, "200 OK", R"({"held":1})", "application/json"); });
                break;
            case Mode::raw:
                s->write(rawAnswer);
                break;
            case Mode::endless: {
                s->write(rawAnswer);
                watchClose(s);
                auto more = [s, piece = endlessPiece.repeated(
                                    std::max<qsizetype>(1, 16384 / endlessPiece.size()))] {
                    while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 256 * 1024)
                        s->write(piece);
                };
                QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
                more();
                break;
            }
            case Mode::unasked: {
                reply(s, "200 OK", "{\"n\":" + QByteArray::number(requestCount) + "}", "application/json");
                watchClose(s);
                QTimer::singleShot(50, s, [this, s, n = requestCount] {
                    reply(s, "200 OK", "{\"unasked\":" + QByteArray::number(n) + "}", "application/json");
                    s->flush();
                    unaskedOn = s;
                    ++unaskedSent;
                });
                break;
            }
            case Mode::basicAuth:
                if (lastRequest.contains("\r\nAuthorization: Basic " + QByteArray("user:secret").toBase64() +
                                         "\r\n")) {
                    reply(s, "200 OK", R"({"signed":"in"})", "application/json");
                } else {
                    s->write(
                        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"registry\"\r\n"
                        "Content-Length: 0\r\n\r\n");
                }
                break;
            case Mode::binary:
                reply(s, "200 OK", payload, "application/octet-stream");
                break;
            case Mode::silent:
                watchClose(s);
                break;  // read the request, never answer
            case Mode::cutBody:
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nonly a part");
                s->flush();
                if (cutAtOnce)
                    s->disconnectFromHost();
                else
                    QTimer::singleShot(20, s, [s] { s->disconnectFromHost(); });
                break;
            case Mode::flood: {
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" +
                         (floodUnannounced ? QByteArray("Connection: close\r\n")
                                           : "Content-Length: " + QByteArray::number(floodBytes) + "\r\n") +
                         "\r\n[");
                auto left = std::make_shared<qint64>(floodBytes - 1);
                auto more = [this, s, left] {
                    while (*left > 0 && s->bytesToWrite() < 256 * 1024) {
                        const qint64 n = std::min<qint64>(*left, 64 * 1024);
                        s->write(QByteArray(n, ' '));
                        *left -= n;
                    }
                    if (*left == 0) s->disconnectFromHost();
                };
                QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, more](qint64 n) {
                    floodSent += n;
                    more();
                });
                more();
                break;
            }
            case Mode::redirect:
                s->write("HTTP/1.1 302 Found\r\nLocation: " + redirectTarget.toEncoded() +
                         "\r\nContent-Length: 0\r\n\r\n");
                break;
            case Mode::badChunk:
                s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n");
                s->flush();
                QTimer::singleShot(20, s, [s] { s->disconnectFromHost(); });
                break;
            case Mode::chunked:
                s->write(
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
                    "chunked\r\n\r\n5\r\n{\"a\":\r\n2\r\n1}\r\n0\r\n\r\n");
                break;
            case Mode::encoded:
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: " +
                         contentEncoding + "\r\nContent-Length: " + QByteArray::number(encodedBody.size()) +
                         "\r\n\r\n" + encodedBody);
                break;
            case Mode::endlessHeadLine:
            case Mode::endlessHeadLines: {
                // A status line, then header bytes without end, written as fast as the client reads.
                const bool line = mode == Mode::endlessHeadLine;
                s->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n") +
                         (line ? "X-Padding: " : ""));
                QByteArray piece;
                for (int i = 0; i < 256; ++i)
                    piece += line ? QByteArray(256, 'a') : "X-Padding: aaaaaaaa\r\n";
                watchClose(s);
                auto more = [s, piece] {
                    while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 256 * 1024)
                        s->write(piece);
                };
                QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
                more();
                break;
            }
            case Mode::slowHead: {
                // A header line a byte every 20 ms: it would end after some seconds.
                s->write("HTTP/1.1 200 OK\r\nX-Slow: ");
                watchClose(s);
                auto* t = new QTimer(s);
                auto left = std::make_shared<int>(200);
                QObject::connect(t, &QTimer::timeout, s, [s, t, left] {
                    s->write(--*left > 0 ? "s" : "\r\nContent-Length: 2\r\n\r\n{}");
                    if (*left == 0) t->stop();
                });
                t->start(20);
                break;
            }
            case Mode::trickle: {
                // A byte every 10 ms of a body that never ends: never stalled, never finished.
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
                watchClose(s);
                auto* t = new QTimer(s);
                QObject::connect(t, &QTimer::timeout, s, [s] { s->write("x"); });
                t->start(10);
                break;
            }
        }
    }
    // Counts the connection once its client has closed it.
    void watchClose(QTcpSocket* s) {
        QObject::connect(s, &QTcpSocket::disconnected, s, [this] { ++closedByClient; });
    }
    static void reply(QTcpSocket* s, const char* status, const QByteArray& body, const char* type) {
        s->write(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
                 "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    bool tls_;
    QPointer<QTcpSocket> unaskedOn;
    QHash<QTcpSocket*, QByteArray> buffers_;
    std::unique_ptr<QTcpServer> server_;  // last: its sockets' handlers use the rest as they go
};

quint32 crc32Of(const QByteArray& data) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The gzip form of the bytes: qCompress's zlib stream re-wrapped (its deflate data between a gzip
// head and a trailer of CRC-32 and length).
QByteArray gzip(const QByteArray& data) {
    const QByteArray zlib = qCompress(data, 9).mid(4);  // without qCompress's own length prefix
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    out += zlib.mid(2, zlib.size() - 6);
    auto appendLe = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    };
    appendLe(crc32Of(data));
    appendLe(quint32(data.size()));
    return out;
}

}  // namespace

TEST(HttpClient, DefaultsAndSharedProvider) {
    ProviderContainer c;
    HttpClient& client = c.read(httpClientProvider);
    EXPECT_EQ(&client, &c.read(httpClientProvider));
    EXPECT_EQ(client.defaults().connectTimeoutMs, 3000);
    EXPECT_GT(client.defaults().transferTimeoutMs, 0) << "a stalled exchange must not wait forever";
    EXPECT_GT(client.defaults().stallTimeoutMs, 0);
}

TEST(HttpClient, GetAndPostJsonWithDefaultHeadersAndAnyStatus) {
    TestServer server;
    HttpClient client;
    const HttpResponse r = test::await(client.get(server.url()));
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.json().dump(), R"({"b":2,"a":[1,2.5]})");
    EXPECT_EQ(r.header("content-type").value_or(""), "application/json");
    const QByteArray req = server.lastRequest.toLower();
    EXPECT_TRUE(req.startsWith("get /v1/item http/1.1"));
    EXPECT_TRUE(req.contains("accept: application/json"));
    EXPECT_TRUE(req.contains("content-type: application/json"));

    HttpRequestOptions o;
    o.headers = {{"Accept", "text/plain"}, {"X-Key", "k1"}};
    nlohmann::ordered_json body{{"z", 1}, {"a", "two"}};
    test::await(client.postJson(server.url("/post"), body, o));
    EXPECT_TRUE(server.lastRequest.startsWith("POST /post HTTP/1.1"));
    EXPECT_TRUE(server.lastRequest.endsWith(R"({"z":1,"a":"two"})"));
    EXPECT_TRUE(server.lastRequest.toLower().contains("accept: text/plain"));
    EXPECT_FALSE(server.lastRequest.toLower().contains("accept: application/json"));
    EXPECT_TRUE(server.lastRequest.contains("X-Key: k1"));

    server.mode = TestServer::Mode::notFound;
    const HttpResponse missing = test::await(client.get(server.url()));
    EXPECT_EQ(missing.statusCode, 404);
    EXPECT_EQ(missing.json()["error"], "missing");
}

TEST(HttpClient, PutJsonMultipartFileAndRedirectsByRequest) {
    TestServer server;
    HttpClient client;
    test::await(client.putJson(server.url("/put"), nlohmann::ordered_json{{"value", 7}, {"a", true}}));
    EXPECT_TRUE(server.lastRequest.startsWith("PUT /put HTTP/1.1"));
    EXPECT_TRUE(server.lastRequest.toLower().contains("content-type: application/json"));
    EXPECT_TRUE(server.lastRequest.endsWith(R"({"value":7,"a":true})"));

    QTemporaryDir tmp;
    const QString path = tmp.path() + "/pkg.zip";
    // Bytes up to the literal's end: a longer count would read past it.
    const QByteArray zipBytes("PK\x03\x04 zip bytes", sizeof("PK\x03\x04 zip bytes") - 1);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(zipBytes);
    }
    // A quote or line break in a file name must not end the header early.
    const HttpResponse r = test::await(
        client.postMultipartFile(server.url("/upload"), {"package", path, "we\"ird\r\nname.zip"}));
    EXPECT_EQ(r.statusCode, 200);
    const QByteArray& req = server.lastRequest;
    EXPECT_TRUE(req.startsWith("POST /upload HTTP/1.1"));
    EXPECT_TRUE(req.toLower().contains("content-type: multipart/form-data; boundary=")) << req.toStdString();
    EXPECT_FALSE(req.toLower().contains("content-type: application/json"));
    EXPECT_TRUE(req.toLower().contains("accept: application/json"));
    EXPECT_TRUE(req.contains(
        "Content-Disposition: form-data; name=\"package\"; filename=\"we%22ird%0D%0Aname.zip\"\r\n"))
        << req.toStdString();
    EXPECT_TRUE(req.contains(zipBytes));

    const int before = server.requestCount;
    // A package swapped for a FIFO is refused as one, not waited on.
    const QString fifo = tmp.path() + "/fifo.zip";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const test::FifoWatchdog watchdog({fifo}, "the upload of a FIFO");
    for (const QString& unreadable : {tmp.path() + "/missing.zip", tmp.path(), fifo}) {
        const auto failure = test::httpFailureOf([&] {
            test::await(client.postMultipartFile(server.url("/upload"), {"package", unreadable, "x.zip"}));
        });
        ASSERT_TRUE(failure.has_value()) << unreadable.toStdString();
        EXPECT_EQ(failure->kind(), HttpErrorKind::file);
        EXPECT_TRUE(failure->message().startsWith("Cannot read " + unreadable + ": "));
    }
    EXPECT_TRUE(test::httpFailureOf([&] {
                    test::await(client.postMultipartFile(server.url("/upload"), {"package", fifo, "x.zip"}));
                })
                    ->message()
                    .endsWith(": it is a named pipe (FIFO), not a regular file"));
    test::settle();
    EXPECT_EQ(server.requestCount, before) << "nothing is sent for a file that cannot be read";
}

// The first address is the one the caller checked; a redirect must not take the request (or a
// download) anywhere else. The second peer is on another loopback address, so nothing leaves the
// machine even when a redirect were followed.
TEST(HttpClient, EveryRedirectIsRefusedAndNamed) {
    TestServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    TestServer server;
    server.mode = TestServer::Mode::redirect;
    server.redirectTarget = elsewhere.url("/stolen");
    HttpClient client;
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/artifact.bin";
    const std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"get", [&] { test::await(client.get(server.url())); }},
        {"post", [&] { test::await(client.postJson(server.url(), nlohmann::ordered_json::object())); }},
        {"download", [&] { test::await(client.downloadToFile(server.url(), target)); }},
    };
    for (const auto& [name, call] : calls) {
        const auto failure = test::httpFailureOf(call);
        ASSERT_TRUE(failure.has_value()) << name;
        EXPECT_EQ(failure->kind(), HttpErrorKind::badResponse) << name;
        EXPECT_EQ(failure->statusCode(), std::optional<int>(302)) << name;
        EXPECT_EQ(failure->message(), "Refused redirect (HTTP 302) from " + server.url().toString() + " to " +
                                          elsewhere.url("/stolen").toString())
            << name;
    }
    test::settle();
    EXPECT_EQ(server.requestCount, 3);
    EXPECT_EQ(elsewhere.requestCount, 0);
    EXPECT_FALSE(QFile::exists(target));
}

TEST(HttpClient, AnUnreadableChunkedBodyIsNoAnswer) {
    TestServer server;
    HttpClient client;
    server.mode = TestServer::Mode::chunked;
    EXPECT_EQ(test::await(client.get(server.url())).body, R"({"a":1})");
    server.mode = TestServer::Mode::badChunk;
    const auto failure = test::httpFailureOf([&] { test::await(client.post(server.url(), {}), 10000); });
    ASSERT_TRUE(failure.has_value()) << "a chunk size that cannot be read is not an empty answer";
    EXPECT_EQ(failure->kind(), HttpErrorKind::connection);
    EXPECT_EQ(failure->statusCode(), std::optional<int>(200));
}

// A peer may announce any length or none and send without end: the answer is read only up to its
// limit, announced or not, and the process never holds much more than that.
TEST(HttpClient, AnswersAreCutAtTheirLimitWhileTheyArrive) {
    HttpClient client;
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/artifact.bin";
    constexpr qint64 kLimit = 1024 * 1024;
    HttpRequestOptions limited;
    limited.maxAnswerBytes = kLimit;
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "announced" : "unannounced");
        TestServer server;
        server.mode = TestServer::Mode::flood;
        server.floodUnannounced = !announced;
        const test::PeakResidentGrowth memory;
        const auto failure =
            test::httpFailureOf([&] { test::await(client.get(server.url(), limited), 20000); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), HttpErrorKind::tooLarge);
        EXPECT_EQ(failure->toText(), "HttpException [answer too large]: Answer of " +
                                         server.url().toString() +
                                         " is larger than its limit of 1048576 bytes");
        const auto download = test::httpFailureOf(
            [&] { test::await(client.downloadToFile(server.url(), target, limited), 20000); });
        ASSERT_TRUE(download.has_value());
        EXPECT_EQ(download->kind(), HttpErrorKind::tooLarge);
        EXPECT_TRUE(download->message().startsWith("Download of ")) << download->message().toStdString();
        EXPECT_FALSE(QFile::exists(target));
        test::settle();
        // Of the 100 MB only the limit, Qt's read buffer and the sockets' buffers ever moved.
        EXPECT_LT(server.floodSent, 2 * 16 * 1024 * 1024);
        if (memory.bytes() >= 0) {
            EXPECT_LT(memory.bytes(), kLimit + 32 * 1024 * 1024);
        }
    }

    // The default limit of a request is a few MiB; a download's is far larger.
    EXPECT_EQ(client.defaults().maxAnswerBytes, 4 * 1024 * 1024);
    TestServer big;
    big.mode = TestServer::Mode::flood;
    big.floodBytes = 5 * 1024 * 1024;
    const auto overDefault = test::httpFailureOf([&] { test::await(client.get(big.url()), 20000); });
    ASSERT_TRUE(overDefault.has_value());
    EXPECT_EQ(overDefault->kind(), HttpErrorKind::tooLarge);
    EXPECT_EQ(test::await(client.downloadToFile(big.url(), target), 20000), big.floodBytes);
}

TEST(HttpClient, CompressedAnswersCountWhatTheyInflateToAndAreCutAtOnce) {
    HttpClient client;
    TestServer server;
    server.mode = TestServer::Mode::encoded;
    // Small gzip and deflate (zlib) answers are read as what they inflate to.
    server.encodedBody = gzip(R"({"a":1})");
    const HttpResponse small = test::await(client.get(server.url()), 20000);
    EXPECT_EQ(small.body, R"({"a":1})");
    EXPECT_TRUE(server.lastRequest.contains("Accept-Encoding: gzip, deflate\r\n"));
    server.contentEncoding = "deflate";
    server.encodedBody = qCompress(QByteArray(R"({"b":2})"), 9).mid(4);
    EXPECT_EQ(test::await(client.get(server.url()), 20000).body, R"({"b":2})");

    // 64 MiB of blanks in a few dozen KiB, against a limit of 1 MiB: refused as too large as soon as
    // the limit is passed, long before any time limit (both far longer than the test waits).
    server.contentEncoding = "gzip";
    server.encodedBody = gzip(QByteArray(64 * 1024 * 1024, ' '));
    ASSERT_LT(server.encodedBody.size(), 1024 * 1024);
    HttpRequestOptions options;
    options.stallTimeoutMs = 120000;
    options.transferTimeoutMs = 120000;
    options.maxAnswerBytes = 1024 * 1024;
    const test::PeakResidentGrowth memory;
    const auto failure = test::httpFailureOf([&] { test::await(client.get(server.url(), options), 60000); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->toText(), "HttpException [answer too large]: Answer of " + server.url().toString() +
                                     " is too large once decoded: more than its limit of 1048576 bytes");
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/artifact.bin";
    const auto download = test::httpFailureOf(
        [&] { test::await(client.downloadToFile(server.url(), target, options), 60000); });
    ASSERT_TRUE(download.has_value());
    EXPECT_EQ(download->kind(), HttpErrorKind::tooLarge) << download->toText().toStdString();
    EXPECT_FALSE(QFile::exists(target));
    if (memory.bytes() >= 0) {
        EXPECT_LT(memory.bytes(), 32 * 1024 * 1024) << "the 64 MiB were never inflated whole";
    }

    // A body that does not inflate, one cut before its stream ends, an encoding that was not asked
    // for and more codings than any server means are no answers, and say why.
    struct Broken {
        const char* name;
        QByteArray encoding;
        QByteArray body;
        const char* why;
    };
    const QByteArray whole = gzip(QByteArray(5000, 'x'));
    const Broken broken[] = {
        {"not gzip", "gzip",
         QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10) + QByteArray(4000, '\xff'), "invalid"},
        {"cut short", "gzip", whole.left(whole.size() - 12),
         "the compressed body ends before its stream does"},
        {"brotli", "br", QByteArray("abc"), "an encoding that was not asked for: br"},
        {"codings without end", "gzip, gzip, gzip, gzip, gzip", gzip(gzip(gzip(gzip(gzip("{}"))))),
         "more than 4 content codings"},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.name);
        server.contentEncoding = b.encoding;
        server.encodedBody = b.body;
        const auto unread =
            test::httpFailureOf([&] { test::await(client.get(server.url(), options), 60000); });
        ASSERT_TRUE(unread.has_value());
        EXPECT_EQ(unread->kind(), HttpErrorKind::connection);
        EXPECT_TRUE(
            unread->message().startsWith("Answer of " + server.url().toString() + " cannot be read: "))
            << unread->message().toStdString();
        EXPECT_TRUE(unread->message().contains(QString::fromUtf8(b.why))) << unread->message().toStdString();
    }
    test::settle();
}

TEST(HttpClient, BodyCutShortAfterTheStatusIsAConnectionError) {
    TestServer server;
    server.mode = TestServer::Mode::cutBody;
    HttpClient client;
    // Qt reports some closes as errors and takes others as the end of the body: either way the
    // 11 bytes of an announced 1000 are no answer, whether the close follows at once or a moment later.
    for (const bool atOnce : {false, true}) {
        for (int round = 0; round < 5; ++round) {
            server.cutAtOnce = atOnce;
            const auto failure = test::httpFailureOf([&] { test::await(client.get(server.url()), 10000); });
            ASSERT_TRUE(failure.has_value()) << "at once: " << atOnce << ", round " << round;
            EXPECT_EQ(failure->kind(), HttpErrorKind::connection);
            EXPECT_EQ(failure->statusCode(), std::optional<int>(200));
        }
    }
}

TEST(HttpClient, NeverWaitsForever) {
    TestServer server;
    HttpClient client;
    struct Case {
        const char* name;
        TestServer::Mode mode;
        HttpRequestOptions options;
        HttpErrorKind expected;
    };
    HttpRequestOptions stall;
    stall.stallTimeoutMs = 100;
    HttpRequestOptions overall;
    overall.stallTimeoutMs = 5000;
    overall.transferTimeoutMs = 250;
    const std::vector<Case> cases{
        {"peer never answers", TestServer::Mode::silent, stall, HttpErrorKind::stallTimeout},
        {"peer trickles forever", TestServer::Mode::trickle, overall, HttpErrorKind::transferTimeout},
    };
    for (const auto& c : cases) {
        server.mode = c.mode;
        const auto failure =
            test::httpFailureOf([&] { test::await(client.get(server.url(), c.options), 10000); });
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->kind(), c.expected) << c.name;
        EXPECT_EQ(ErrorMessageService::getNetworkErrorMessage(*failure),
                  "Connection timeout while fetching app version check. Please check your internet "
                  "connection and try again.")
            << c.name;
    }
}

// A peer whose answer's header never ends, as one line or as lines without end, fast enough that no
// time limit is near: each kind of request ends at the header's byte bound, says so, and closes its
// connection; the same client's next request to the peer is answered.
TEST(HttpClient, AHeaderThatNeverEndsIsCutAtItsBoundAndItsConnectionCloses) {
    TestServer server;
    HttpClient client;
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/artifact.bin";
    HttpRequestOptions patient;
    patient.stallTimeoutMs = 120000;
    patient.transferTimeoutMs = 120000;
    patient.headerTimeoutMs = 120000;
    const std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"get", [&] { test::await(client.get(server.url(), patient), 30000); }},
        {"post",
         [&] {
             test::await(client.postJson(server.url(), nlohmann::ordered_json::object(), patient), 30000);
         }},
        {"download", [&] { test::await(client.downloadToFile(server.url(), target, patient), 30000); }},
    };
    for (const auto mode : {TestServer::Mode::endlessHeadLine, TestServer::Mode::endlessHeadLines}) {
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(std::string(name) +
                         (mode == TestServer::Mode::endlessHeadLine ? ", one line" : ", lines"));
            server.mode = mode;
            const int closedBefore = server.closedByClient;
            const auto failure = test::httpFailureOf(call);
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->kind(), HttpErrorKind::headerTooLarge);
            EXPECT_EQ(failure->toText(), "HttpException [header too large]: The answer's header from " +
                                             server.url().toString() + " is larger than 64 KiB");
            EXPECT_TRUE(test::waitUntil([&] { return server.closedByClient == closedBefore + 1; }, 10000))
                << "the peer still holds its connection open";
            EXPECT_FALSE(QFile::exists(target));
            server.mode = TestServer::Mode::json;
            EXPECT_EQ(test::await(client.get(server.url()), 10000).statusCode, 200);
        }
    }
}

// A header that does end, but only after its time limit: not a stall (bytes keep coming), and said
// as what it is, whatever the request sends and however its answer is read.
TEST(HttpClient, AHeaderSlowerThanItsTimeLimitEndsTheRequest) {
    TestServer server;
    server.mode = TestServer::Mode::slowHead;
    HttpClient client;
    EXPECT_GT(client.defaults().headerTimeoutMs, 0) << "no header may take for ever";
    HttpRequestOptions o;
    o.stallTimeoutMs = 60000;
    o.transferTimeoutMs = 60000;
    o.headerTimeoutMs = 300;
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/artifact.bin";
    const QString upload = tmp.path() + "/upload.bin";
    {
        QFile f(upload);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("model bytes");
    }
    // An event stream's end, as the failure of a request.
    auto streamed = [&] {
        std::optional<std::optional<HttpException>> ended;
        HttpStreamHandlers h;
        h.ended = [&ended](const std::optional<HttpException>& failure) { ended = failure; };
        const auto stream = client.openStream(server.url(), std::move(h), o);
        if (!test::waitUntil([&] { return ended.has_value(); }, 30000)) throw std::runtime_error("no end");
        if (*ended) throw **ended;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"get", [&] { test::await(client.get(server.url(), o), 30000); }},
        {"post", [&] { test::await(client.post(server.url(), "{}", o), 30000); }},
        {"put",
         [&] { test::await(client.putJson(server.url(), nlohmann::ordered_json::object(), o), 30000); }},
        {"upload",
         [&] {
             test::await(client.postMultipartFile(server.url(), {"model", upload, "m.bin"}, o), 30000);
         }},
        {"download", [&] { test::await(client.downloadToFile(server.url(), target, o), 30000); }},
        {"stream", streamed},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        const int closedBefore = server.closedByClient;
        const auto failure = test::httpFailureOf(call);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), HttpErrorKind::headerTimeout);
        EXPECT_EQ(failure->toText(), "HttpException [header timeout]: The answer's header from " +
                                         server.url().toString() + " did not end within 300 ms");
        EXPECT_TRUE(test::waitUntil([&] { return server.closedByClient == closedBefore + 1; }, 10000));
        EXPECT_FALSE(QFile::exists(target));
    }
}

// The header's time limit runs from the answer's first byte: a request whose peer thinks longer than
// the limit before it answers, or whose body takes longer than the limit to go out, is answered
// (the stall and overall limits bound those waits).
TEST(HttpClient, TheHeadersTimeLimitRunsFromTheAnswersFirstByte) {
    TestServer server;
    HttpClient client;
    HttpRequestOptions o;
    o.headerTimeoutMs = 300;
    QTemporaryDir tmp;
    // More than the sockets' buffers on both sides hold while the peer does not read.
    const QString model = tmp.path() + "/model.bin";
    {
        QFile f(model);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray mebibyte(1024 * 1024, 'm');
        for (int i = 0; i < 32; ++i) f.write(mebibyte);
    }
    struct Case {
        const char* name;
        TestServer::Mode mode;
        int holdMs;       // the peer thinks this long before it answers
        int readPauseMs;  // the peer reads the request only this long after the connection came
        std::function<HttpResponse()> call;
    };
    const nlohmann::ordered_json setting{{"exposure", 12}};
    const std::vector<Case> cases{
        {"a PUT whose peer thinks", TestServer::Mode::held, test::scaledMs(600), 0,
         [&] { return test::await(client.putJson(server.url(), setting, o), 30000); }},
        {"a POST whose peer thinks", TestServer::Mode::held, test::scaledMs(600), 0,
         [&] { return test::await(client.postJson(server.url("/stream/start"), setting, o), 30000); }},
        {"an upload slower than the limit", TestServer::Mode::json, 0, test::scaledMs(600),
         [&] {
             return test::await(client.postMultipartFile(server.url(), {"model", model, "model.bin"}, o),
                                60000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.mode = c.mode;
        server.holdMs = c.holdMs;
        server.readPauseMs = c.readPauseMs;
        std::optional<HttpResponse> answer;
        const auto failure = test::httpFailureOf([&] { answer = c.call(); });
        ASSERT_FALSE(failure.has_value()) << failure->toText().toStdString();
        EXPECT_EQ(answer->statusCode, 200);
    }
    EXPECT_GT(server.lastRequest.size(), 32 * 1024 * 1024) << "the upload arrived whole";
}

// An event stream's answer is read as it arrives; its header has the same bounds as any answer's,
// and deleting the stream closes its connection.
TEST(HttpClient, AStreamHandsOnItsAnswerUnderTheHeadersBounds) {
    TestServer server;
    HttpClient client;
    struct Seen {
        int status = 0;
        QByteArray body;
        std::optional<std::optional<HttpException>> ended;
    };
    auto open = [&](Seen& seen) {
        HttpStreamHandlers h;
        h.status = [&seen](int status) { seen.status = status; };
        h.body = [&seen](const QByteArray& bytes) { seen.body += bytes; };
        h.ended = [&seen](const std::optional<HttpException>& failure) { seen.ended = failure; };
        return client.openStream(server.url(), std::move(h));
    };

    server.mode = TestServer::Mode::chunked;
    Seen whole;
    auto stream = open(whole);
    ASSERT_TRUE(test::waitUntil([&] { return whole.ended.has_value(); }, 10000));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, R"({"a":1})");
    EXPECT_FALSE(whole.ended->has_value()) << whole.ended->value().toText().toStdString();

    for (const auto mode : {TestServer::Mode::endlessHeadLine, TestServer::Mode::endlessHeadLines}) {
        server.mode = mode;
        const int closedBefore = server.closedByClient;
        Seen endless;
        stream = open(endless);
        ASSERT_TRUE(test::waitUntil([&] { return endless.ended.has_value(); }, 20000));
        ASSERT_TRUE(endless.ended->has_value());
        EXPECT_EQ(endless.ended->value().kind(), HttpErrorKind::headerTooLarge);
        EXPECT_EQ(endless.status, 0) << "no status of an answer whose header never ended";
        EXPECT_TRUE(test::waitUntil([&] { return server.closedByClient == closedBefore + 1; }, 10000));
    }

    // A stream let go of while its header is still coming: the connection closes, nothing is heard.
    server.mode = TestServer::Mode::slowHead;
    const int closedBefore = server.closedByClient;
    const int requestsBefore = server.requestCount;
    Seen dropped;
    stream = open(dropped);
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount == requestsBefore + 1; }, 10000));
    stream.reset();
    EXPECT_TRUE(test::waitUntil([&] { return server.closedByClient == closedBefore + 1; }, 10000));
    test::settle();
    EXPECT_FALSE(dropped.ended.has_value());
}

// Whatever ends a request, its connection closes with it: the peer sees it go.
TEST(HttpClient, EveryEndOfARequestClosesItsConnection) {
    TestServer server;
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/artifact.bin";
    HttpRequestOptions stall;
    stall.stallTimeoutMs = 100;
    HttpRequestOptions overall;
    overall.transferTimeoutMs = 250;
    auto token = std::make_shared<CancelToken>();
    HttpRequestOptions cancellable;
    cancellable.cancel = token;
    struct Case {
        const char* name;
        TestServer::Mode mode;
        std::function<void(HttpClient&)> run;
        HttpErrorKind expected;
    };
    const std::vector<Case> cases{
        {"stall limit", TestServer::Mode::silent,
         [&](HttpClient& c) { test::await(c.get(server.url(), stall), 10000); }, HttpErrorKind::stallTimeout},
        {"overall limit", TestServer::Mode::trickle,
         [&](HttpClient& c) { test::await(c.downloadToFile(server.url(), target, overall), 10000); },
         HttpErrorKind::transferTimeout},
        {"cancel", TestServer::Mode::silent,
         [&](HttpClient& c) {
             auto request = c.get(server.url(), cancellable);
             test::waitUntil([&] { return server.requestCount == 1; });
             token->cancel();
             test::await(std::move(request), 10000);
         },
         HttpErrorKind::cancelled},
        {"the client goes", TestServer::Mode::silent,
         [&](HttpClient&) {
             auto gone = std::make_unique<HttpClient>();
             auto request = gone->get(server.url());
             test::waitUntil([&] { return server.requestCount == 1; });
             gone.reset();
             test::await(std::move(request), 10000);
         },
         HttpErrorKind::cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.mode = c.mode;
        server.requestCount = 0;
        server.closedByClient = 0;
        HttpClient client;
        const auto failure = test::httpFailureOf([&] { c.run(client); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), c.expected);
        EXPECT_TRUE(test::waitUntil([&] { return server.closedByClient == 1; }, 10000));
    }
}

TEST(HttpClient, ConnectionThatNeverCompletesHitsTheConnectTimeout) {
    test::FullBacklogPort port;
    HttpClient client;
    HttpRequestOptions o;
    o.connectTimeoutMs = 200;
    o.stallTimeoutMs = 60000;
    o.transferTimeoutMs = 60000;
    const auto failure = test::httpFailureOf([&] {
        test::await(client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port.port())), o), 20000);
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), HttpErrorKind::connectionTimeout);
    EXPECT_TRUE(
        failure->toText().startsWith("HttpException [connection timeout]: No connection within 200 ms"));
}

TEST(HttpClient, RefusedConnectionIsAConnectionError) {
    const quint16 port = test::closedLoopbackPort();
    ASSERT_NE(port, 0);
    HttpClient client;
    const auto failure = test::httpFailureOf(
        [&] { test::await(client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)))); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), HttpErrorKind::connection);
    EXPECT_TRUE(failure->toText().startsWith("HttpException [connection error]: "));
}

TEST(HttpClient, DownloadReplacesTheFileOnlyWhenComplete) {
    TestServer server;
    HttpClient client;
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/driver.tar.gz";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous");
    }
    auto content = [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    HttpRequestOptions stall;
    stall.stallTimeoutMs = 100;
    const std::vector<std::pair<TestServer::Mode, HttpErrorKind>> failing{
        {TestServer::Mode::notFound, HttpErrorKind::badResponse},
        {TestServer::Mode::cutBody, HttpErrorKind::connection},
        {TestServer::Mode::silent, HttpErrorKind::stallTimeout},
    };
    for (const auto& [mode, kind] : failing) {
        server.mode = mode;
        const auto failure = test::httpFailureOf(
            [&] { test::await(client.downloadToFile(server.url(), target, stall), 10000); });
        ASSERT_TRUE(failure.has_value()) << static_cast<int>(mode);
        EXPECT_EQ(failure->kind(), kind) << static_cast<int>(mode);
        EXPECT_EQ(content(), "previous") << static_cast<int>(mode);
        EXPECT_EQ(failure->statusCode(), mode == TestServer::Mode::notFound  ? std::optional<int>(404)
                                         : mode == TestServer::Mode::cutBody ? std::optional<int>(200)
                                                                             : std::nullopt);
    }

    server.mode = TestServer::Mode::binary;
    qint64 lastProgress = 0;
    const qint64 written = test::await(client.downloadToFile(
        server.url(), target, {}, [&](qint64 received, qint64) { lastProgress = received; }));
    EXPECT_EQ(written, server.payload.size());
    EXPECT_EQ(lastProgress, server.payload.size());
    EXPECT_EQ(content(), server.payload);

    const auto badTarget = test::httpFailureOf(
        [&] { test::await(client.downloadToFile(server.url(), tmp.path() + "/no/such/dir/file", {})); });
    ASSERT_TRUE(badTarget.has_value());
    EXPECT_EQ(badTarget->kind(), HttpErrorKind::file);
}

TEST(HttpClient, ADownloadEndsAtItsTimeLimitOrItsCancelAndLeavesNothing) {
    TestServer server;
    server.mode = TestServer::Mode::trickle;
    HttpClient client;
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/artifact.bin";

    HttpRequestOptions timed;
    timed.transferTimeoutMs = 250;
    const auto late =
        test::httpFailureOf([&] { test::await(client.downloadToFile(server.url(), target, timed), 10000); });
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->kind(), HttpErrorKind::transferTimeout);
    EXPECT_EQ(late->message(), "The download took longer than 250 ms (" + server.url().toString() + ")");
    EXPECT_GT(client.defaults().downloadTimeoutMs, 0) << "no download runs without an end";

    HttpRequestOptions cancellable;
    auto token = std::make_shared<CancelToken>();
    cancellable.cancel = token;
    qint64 received = 0;
    auto download = client.downloadToFile(server.url(), target, cancellable,
                                          [&](qint64 bytes, qint64) { received = bytes; });
    QTimer::singleShot(150, [&] { token->cancel(); });
    const auto cancelled = test::httpFailureOf([&] { test::await(std::move(download), 10000); });
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_EQ(cancelled->kind(), HttpErrorKind::cancelled);
    EXPECT_EQ(cancelled->message(), "Download of " + server.url().toString() + " cancelled");
    EXPECT_GT(received, 0) << "it was under way";
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "no partial file";

    // Cancelled before it starts: nothing is sent.
    const int before = server.requestCount;
    const auto early =
        test::httpFailureOf([&] { test::await(client.downloadToFile(server.url(), target, cancellable)); });
    ASSERT_TRUE(early.has_value());
    EXPECT_EQ(early->kind(), HttpErrorKind::cancelled);
    test::settle();
    EXPECT_EQ(server.requestCount, before);
}

namespace {

// A loopback HTTP proxy that logs the request line of each request it is sent and carries it on:
// "CONNECT host:port" opens a tunnel, an absolute address ("GET http://host:port/path") is
// forwarded to its host. With endlessConnectAnswer its answer to CONNECT is header lines without end
// (one line without end with endlessConnectLine).
class LoggingProxy {
public:
    QList<QByteArray> requestLines;
    QList<QByteArray> authorizations;  // the Proxy-Authorization of each request, empty when none
    bool endlessConnectAnswer = false;
    bool endlessConnectLine = false;
    int closedByClient = 0;

    LoggingProxy() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (auto* c = server_.nextPendingConnection()) {
                QObject::connect(c, &QTcpSocket::readyRead, c, [this, c] { onData(c); });
                QObject::connect(c, &QTcpSocket::disconnected, c, [this, c] {
                    ++closedByClient;
                    c->deleteLater();
                });
            }
        });
    }
    QByteArray url(const QByteArray& userInfo = {}) const {
        return "http://" + (userInfo.isEmpty() ? QByteArray() : userInfo + '@') +
               "127.0.0.1:" + QByteArray::number(server_.serverPort());
    }
    quint16 port() const { return server_.serverPort(); }

private:
    void onData(QTcpSocket* c) {
        if (QTcpSocket* upstream = upstreams_.value(c)) {
            upstream->write(c->readAll());
            return;
        }
        QByteArray& buf = buffers_[c];
        buf += c->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buf.left(end);
        QByteArray rest = buf.mid(end + 4);
        buffers_.remove(c);
        const QList<QByteArray> lines = head.split('\n');
        const QByteArray requestLine = lines.first().trimmed();
        requestLines.push_back(requestLine);
        QByteArray authorization;
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("proxy-authorization:")) authorization = line.mid(20).trimmed();
        }
        authorizations.push_back(authorization);
        const QList<QByteArray> words = requestLine.split(' ');
        if (words.size() != 3) return;
        const bool tunnel = words[0] == "CONNECT";
        if (tunnel && endlessConnectAnswer) {
            c->write(endlessConnectLine ? "HTTP/1.1 200 Connection established\r\nX-Padding: "
                                        : "HTTP/1.1 200 Connection established\r\n");
            const QByteArray piece = endlessConnectLine ? QByteArray(4096, 'a')
                                                        : QByteArray("X-Padding: aaaaaaaa\r\n").repeated(256);
            auto more = [c, piece] {
                while (c->state() == QAbstractSocket::ConnectedState && c->bytesToWrite() < 256 * 1024)
                    c->write(piece);
            };
            QObject::connect(c, &QTcpSocket::bytesWritten, c, more);
            more();
            return;
        }
        const QUrl target(tunnel ? "http://" + QString::fromLatin1(words[1]) : QString::fromLatin1(words[1]));
        auto* upstream = new QTcpSocket(c);
        upstreams_.insert(c, upstream);
        QObject::connect(upstream, &QTcpSocket::readyRead, c,
                         [c, upstream] { c->write(upstream->readAll()); });
        QObject::connect(upstream, &QTcpSocket::disconnected, c, [c] { c->disconnectFromHost(); });
        QObject::connect(c, &QTcpSocket::disconnected, upstream, [this, c, upstream] {
            upstreams_.remove(c);
            upstream->abort();
        });
        QByteArray forward;
        if (!tunnel) {
            // The request as its host takes it: the path alone, the proxy's own fields left out.
            QByteArray path = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
            forward = words[0] + ' ' + (path.isEmpty() ? QByteArray("/") : path) + ' ' + words[2] + "\r\n";
            for (const QByteArray& line : lines.mid(1)) {
                if (!line.toLower().startsWith("proxy-")) forward += line.trimmed() + "\r\n";
            }
            forward += "\r\n";
        }
        QObject::connect(upstream, &QTcpSocket::connected, c, [c, upstream, tunnel, sent = forward + rest] {
            if (tunnel) c->write("HTTP/1.1 200 Connection established\r\n\r\n");
            upstream->write(sent);
        });
        upstream->connectToHost(target.host(), quint16(target.port()));
    }

    QHash<QTcpSocket*, QByteArray> buffers_;
    QHash<QTcpSocket*, QTcpSocket*> upstreams_;
    QTcpServer server_;  // last: its sockets' handlers use the rest as they go
};

// The test authority's certificate as a file, for a client that trusts it.
struct TestAuthorityFile {
    QTemporaryDir dir;
    QString path = dir.path() + "/ca.pem";
    TestAuthorityFile() {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(test::kTestCaCertificate);
    }
};

HttpClientDefaults trusting(const QString& caBundlePath) {
    HttpClientDefaults d;
    d.caBundlePath = caBundlePath;
    return d;
}

// Every task's end, whichever way it ends, in the order given.
QCoro::Task<std::vector<std::optional<HttpException>>> allEnded(
    std::vector<QCoro::Task<HttpResponse>> tasks) {
    std::vector<std::optional<HttpException>> ends;
    for (auto& task : tasks) {
        try {
            const HttpResponse r = co_await std::move(task);
            if (r.statusCode != 200)
                ends.emplace_back(HttpException(HttpErrorKind::badResponse, QString::number(r.statusCode)));
            else
                ends.emplace_back(std::nullopt);
        } catch (const HttpException& e) {
            ends.emplace_back(e);
        }
    }
    co_return ends;
}

}  // namespace

// The proxies of the environment, as every tool on the machine reads them: https through a CONNECT
// tunnel, plain http as a forwarded request, no_proxy going direct, a proxy's own credentials from
// its address, and never a password in a failure's text.
TEST(HttpClient, RequestsGoThroughTheProxyOfTheEnvironment) {
    TestAuthorityFile authority;
    TestServer plain;
    TestServer secure(QHostAddress::LocalHost, true);
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, QByteArray>> variables;
        QUrl url;
        QByteArray requestLine;    // what the proxy is sent; empty: nothing
        QByteArray authorization;  // the proxy's credentials it is sent
    };
    LoggingProxy proxy;
    const std::vector<Case> cases{
        {"https as a tunnel",
         {{"https_proxy", proxy.url()}},
         secure.url(),
         "CONNECT 127.0.0.1:" + QByteArray::number(secure.port()) + " HTTP/1.1",
         ""},
        {"https as a tunnel, upper case",
         {{"HTTPS_PROXY", proxy.url()}},
         secure.url(),
         "CONNECT 127.0.0.1:" + QByteArray::number(secure.port()) + " HTTP/1.1",
         ""},
        {"plain http forwarded",
         {{"http_proxy", proxy.url()}},
         plain.url(),
         "GET " + plain.url().toEncoded() + " HTTP/1.1",
         ""},
        {"the proxy's own credentials",
         {{"http_proxy", proxy.url("proxyuser:proxysecret")}},
         plain.url(),
         "GET " + plain.url().toEncoded() + " HTTP/1.1",
         "Basic " + QByteArray("proxyuser:proxysecret").toBase64()},
        {"no_proxy goes direct",
         {{"http_proxy", proxy.url()}, {"no_proxy", "example.org,127.0.0.1"}},
         plain.url(),
         "",
         ""},
        {"NO_PROXY goes direct",
         {{"https_proxy", proxy.url()}, {"NO_PROXY", "127.0.0.1"}},
         secure.url(),
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ProxyVariables environment(c.variables);
        proxy.requestLines.clear();
        proxy.authorizations.clear();
        HttpClient client(trusting(authority.path));
        const HttpResponse r = test::await(client.get(c.url), 20000);
        EXPECT_EQ(r.statusCode, 200);
        EXPECT_EQ(r.json().dump(), R"({"b":2,"a":[1,2.5]})");
        if (c.requestLine.isEmpty()) {
            EXPECT_TRUE(proxy.requestLines.isEmpty()) << proxy.requestLines.value(0).toStdString();
        } else {
            ASSERT_EQ(proxy.requestLines.size(), 1);
            EXPECT_EQ(proxy.requestLines[0], c.requestLine);
            EXPECT_EQ(proxy.authorizations[0], c.authorization);
        }
    }

    // The header's time limit runs from the answer's first byte, not from the proxy's answer to
    // CONNECT: a server that thinks longer than the limit before it answers is no slow header.
    secure.mode = TestServer::Mode::held;
    secure.holdMs = test::scaledMs(600);
    HttpRequestOptions thinking;
    thinking.headerTimeoutMs = test::scaledMs(300);
    for (const bool proxied : {false, true}) {
        SCOPED_TRACE(proxied ? "through the proxy" : "direct");
        const test::ProxyVariables environment(
            proxied ? std::vector<std::pair<const char*, QByteArray>>{{"https_proxy", proxy.url()}}
                    : std::vector<std::pair<const char*, QByteArray>>{});
        HttpClient client(trusting(authority.path));
        EXPECT_EQ(test::await(client.get(secure.url(), thinking), 20000).statusCode, 200);
    }

    // A proxy that is not there fails the request as a connection error, and the request does not
    // go around it to the server. (A proxy's password in curl's words: HttpClientSecrets.)
    const quint16 closedPort = test::closedLoopbackPort();
    ASSERT_NE(closedPort, 0);
    const test::ProxyVariables environment(
        {{"http_proxy", "http://proxyuser:proxysecret@127.0.0.1:" + QByteArray::number(closedPort)}});
    const int acceptedBefore = plain.accepted;
    HttpClient client;
    const auto failure = test::httpFailureOf([&] { test::await(client.get(plain.url()), 20000); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), HttpErrorKind::connection) << failure->toText().toStdString();
    EXPECT_EQ(plain.accepted, acceptedBefore);
}

// A proxy's answer to CONNECT is a header like any other: lines without end are cut at the same
// bound; one line without end at curl's bound of a line, as an answer that cannot be read.
TEST(HttpClient, AProxysEndlessAnswerIsCutAtTheHeadersBound) {
    TestAuthorityFile authority;
    TestServer secure(QHostAddress::LocalHost, true);
    LoggingProxy proxy;
    proxy.endlessConnectAnswer = true;
    const test::ProxyVariables environment({{"https_proxy", proxy.url()}});
    HttpClient client(trusting(authority.path));
    HttpRequestOptions patient;
    patient.connectTimeoutMs = 120000;
    patient.headerTimeoutMs = 120000;
    for (const bool oneLine : {false, true}) {
        SCOPED_TRACE(oneLine ? "one line" : "lines");
        proxy.endlessConnectLine = oneLine;
        const int closedBefore = proxy.closedByClient;
        const auto failure =
            test::httpFailureOf([&] { test::await(client.get(secure.url(), patient), 30000); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->toText().toStdString(),
                  oneLine ? "HttpException [connection error]: The proxy's answer cannot be read"
                          : "HttpException [header too large]: The answer's header from " +
                                secure.url().toString().toStdString() + " is larger than 64 KiB");
        EXPECT_TRUE(test::waitUntil([&] { return proxy.closedByClient == closedBefore + 1; }, 10000));
    }
}

// user:password in an address answer a Basic challenge.
TEST(HttpClient, CredentialsInTheAddressAnswerABasicChallenge) {
    TestServer server;
    server.mode = TestServer::Mode::basicAuth;
    HttpClient client;
    EXPECT_EQ(test::await(client.get(server.url())).statusCode, 401) << "no credentials, no entry";
    QUrl signedIn = server.url();
    signedIn.setUserName("user");
    signedIn.setPassword("secret");
    const HttpResponse r = test::await(client.get(signedIn));
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.json()["signed"], "in");
}

// A host meets at most six connections at once: a screen's twenty requests queue for them, their
// connect limit not running while they wait, and each connection serves request after request.
TEST(HttpClient, AHostGetsAtMostSixConnectionsEachUsedAgain) {
    TestServer server;
    HttpClient client;
    EXPECT_EQ(test::await(client.get(server.url())).statusCode, 200);
    EXPECT_EQ(test::await(client.postJson(server.url(), nlohmann::ordered_json::object())).statusCode, 200);
    EXPECT_EQ(server.accepted, 1) << "the second request goes over the first one's connection";

    server.mode = TestServer::Mode::held;
    server.holdMs = test::scaledMs(400);
    HttpRequestOptions o;
    o.connectTimeoutMs = test::scaledMs(300);  // shorter than a queued request waits
    std::vector<QCoro::Task<HttpResponse>> requests;
    for (int i = 0; i < 20; ++i) requests.push_back(client.get(server.url(), o));
    const auto ends = test::await(allEnded(std::move(requests)), 60000);
    for (const auto& end : ends) EXPECT_FALSE(end.has_value()) << end->toText().toStdString();
    EXPECT_EQ(server.requestCount, 22);
    EXPECT_LE(server.mostOpen, 6);
    EXPECT_GT(server.mostOpen, 1) << "the host's requests go side by side";
    EXPECT_LE(server.accepted, 6) << "a connection whose answer was read whole takes the next request";
}

// https is checked against the trusted certificates: a peer whose certificate they do not vouch
// for, or that names another host, is refused before anything is sent.
TEST(HttpClient, HttpsPeersAreCheckedAgainstTheTrustedCertificates) {
    TestAuthorityFile authority;
    TestServer local(QHostAddress::LocalHost, true);
    TestServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")), true);
    struct Case {
        const char* name;
        QString caBundle;
        QUrl url;
        const char* why;  // in the failure's text; nullptr: answered
    };
    const std::vector<Case> cases{
        {"trusted", authority.path, local.url(), nullptr},
        {"an authority the system does not know", {}, local.url(), "certificate"},
        {"a certificate for another host", authority.path, elsewhere.url(), "127.0.0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client(trusting(c.caBundle));
        const int before = local.requestCount + elsewhere.requestCount;
        const auto failure =
            test::httpFailureOf([&] { EXPECT_EQ(test::await(client.get(c.url), 20000).statusCode, 200); });
        if (!c.why) {
            EXPECT_FALSE(failure.has_value()) << failure->toText().toStdString();
            continue;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), HttpErrorKind::connection);
        EXPECT_TRUE(failure->message().contains(c.why)) << failure->message().toStdString();
        EXPECT_EQ(local.requestCount + elsewhere.requestCount, before);
    }
}

// HTTP as servers write it: a length repeated in a list, codings in two fields, gzip of several
// members, raw deflate and a coding list with identity in it are all the one body.
TEST(HttpClient, AnswersAreReadAsHttpDefinesThem) {
    const QByteArray body = R"({"x":[1,2,3],"y":"zzzzzzzzzzzzzzzzzzzzzzzzz"})";
    ASSERT_EQ(body.size(), 45);
    auto rawDeflate = [](const QByteArray& data) {
        const QByteArray zlib = qCompress(data, 9).mid(4);
        return zlib.mid(2, zlib.size() - 6);  // without the zlib head and its checksum
    };
    auto answer = [](const QByteArray& fields, const QByteArray& content) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + fields +
               "Content-Length: " + QByteArray::number(content.size()) + "\r\n\r\n" + content;
    };
    const QByteArray twoMembers = gzip(body.left(20)) + gzip(body.mid(20));
    const struct {
        const char* name;
        QByteArray raw;
    } cases[] = {
        {"a length repeated", "HTTP/1.1 200 OK\r\nContent-Length: 45, 45\r\n\r\n" + body},
        {"a length in two fields",
         "HTTP/1.1 200 OK\r\nContent-Length: 45\r\nContent-Length: 45\r\n\r\n" + body},
        {"gzip of two members", answer("Content-Encoding: gzip\r\n", twoMembers)},
        {"raw deflate", answer("Content-Encoding: deflate\r\n", rawDeflate(body))},
        {"two codings in two fields",
         answer("Content-Encoding: deflate\r\nContent-Encoding: gzip\r\n", gzip(qCompress(body, 9).mid(4)))},
        {"a list with identity", answer("Content-Encoding: gzip, identity\r\n", gzip(body))},
        {"a folded field", answer("Content-Encoding: identity,\r\n gzip\r\n", gzip(body))},
    };
    TestServer server;
    server.mode = TestServer::Mode::raw;
    HttpClient client;
    QTemporaryDir tmp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.rawAnswer = c.raw;
        EXPECT_EQ(test::await(client.get(server.url()), 20000).body, body);
        const QString target = tmp.path() + "/answer.json";
        EXPECT_EQ(test::await(client.downloadToFile(server.url(), target), 20000), body.size());
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), body);
    }

    // Lengths that disagree leave no telling where the answer ends: no answer.
    for (const QByteArray& lengths : {QByteArray("Content-Length: 45, 46\r\n"),
                                      QByteArray("Content-Length: 45\r\nContent-Length: 46\r\n")}) {
        SCOPED_TRACE(lengths.toStdString());
        server.rawAnswer = "HTTP/1.1 200 OK\r\n" + lengths + "\r\n" + body + 'z';
        const auto failure = test::httpFailureOf([&] { test::await(client.get(server.url()), 20000); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->toText(), "HttpException [connection error]: The answer from " +
                                         server.url().toString() +
                                         " cannot be read: it has a bad body length");
    }
}

namespace zv {
namespace {

// A request may outlive its client (a panel closed mid-request): the client takes its transfers
// with it, and the waiting request must end as cancelled without touching the freed transfer.
TEST(HttpClient, RequestsEndCancelledWhenTheirClientGoesAway) {
    TestServer server;
    server.mode = TestServer::Mode::silent;
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/artifact.bin";
    auto client = std::make_unique<HttpClient>();
    auto get = client->get(server.url());
    auto download = client->downloadToFile(server.url(), target, {});
    QTimer::singleShot(50, [&] { client.reset(); });
    const auto getFailure = test::httpFailureOf([&] { test::await(std::move(get), 10000); });
    ASSERT_TRUE(getFailure.has_value());
    EXPECT_EQ(getFailure->kind(), HttpErrorKind::cancelled);
    const auto failure = test::httpFailureOf([&] { test::await(std::move(download), 10000); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), HttpErrorKind::cancelled);
    EXPECT_FALSE(QFile::exists(target));
    test::settle();
}

}  // namespace
}  // namespace zv

// A kept connection on which the peer sent an answer nobody asked for is not used again: each
// request reads its own answer, never the one that waited on the connection.
TEST(HttpClient, EachRequestReadsItsOwnAnswer) {
    TestAuthorityFile authority;
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "https" : "http");
        TestServer server(QHostAddress::LocalHost, tls);
        server.mode = TestServer::Mode::unasked;
        HttpClient client(trusting(authority.path));
        for (int n = 1; n <= 5; ++n) {
            const HttpResponse r = test::await(client.get(server.url()), 20000);
            EXPECT_EQ(r.body, "{\"n\":" + QByteArray::number(n) + "}");
            // The unasked answer is in the client's socket before the next request goes out.
            ASSERT_TRUE(test::waitUntil([&] { return server.unaskedSent == n && server.unaskedArrived(); }));
        }
        EXPECT_EQ(server.accepted, 5) << "a connection that held an unasked answer is not used again";
    }
}

// What a body sends that decodes to nothing, and its framing, are bounded too: bytes after the
// compressed data, empty gzip members, a chunk's size line or trailers without end, and a body
// whose bytes as sent outgrow what it decodes to are refused; a few bytes of padding are not.
TEST(HttpClient, TheBodysBytesAsSentAreBounded) {
    const QByteArray json = R"({"a":1})";
    auto answer = [](const QByteArray& content) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: "
               "gzip\r\nContent-Length: " +
               QByteArray::number(content.size()) + "\r\n\r\n" + content;
    };
    const QByteArray chunkedHead =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A gzip member of nothing: its head, an empty final block, a CRC-32 and a length of zero.
    const QByteArray emptyMember = QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10) +
                                   QByteArray("\x03\x00", 2) + QByteArray(8, '\0');
    const QByteArray emptyMembers = emptyMember.repeated(1000);
    const QByteArray oneByteMembers = gzip("x").repeated(8 * 1024);  // 8 KiB decoded, about 170 KB sent
    QByteArray longExtensions;                                       // 100 bytes of data in 300 KB of framing
    for (int i = 0; i < 100; ++i) longExtensions += "1;" + QByteArray(3000, 'e') + "\r\nx\r\n";
    longExtensions += "0\r\n\r\n";

    HttpRequestOptions o;
    o.maxAnswerBytes = 16 * 1024;
    o.stallTimeoutMs = 120000;
    o.transferTimeoutMs = 120000;
    o.headerTimeoutMs = 120000;
    TestServer server;
    HttpClient client;
    const QString url = server.url().toString();
    const QString sentTooMuch = "HttpException [answer too large]: Answer of " + url + " sends more than " +
                                QString::number(16 * 1024 + 8 * 1024 + 64 * 1024) + " bytes for its body";
    struct Case {
        const char* name;
        TestServer::Mode mode;
        QByteArray raw;
        QByteArray endlessPiece;
        QString failure;  // empty: the answer is read
    };
    const std::vector<Case> cases{
        {"a few bytes of padding", TestServer::Mode::raw, answer(gzip(json) + QByteArray(16, '\0')), {}, {}},
        {"bytes after the compressed data",
         TestServer::Mode::raw,
         answer(gzip(json) + QByteArray(60 * 1024, 'x')),
         {},
         "HttpException [connection error]: Answer of " + url +
             " cannot be read: more than 4 KiB of it decode to nothing"},
        {"empty gzip members",
         TestServer::Mode::raw,
         answer(gzip(json) + emptyMembers),
         {},
         "HttpException [connection error]: Answer of " + url +
             " cannot be read: more than 4 KiB of it decode to nothing"},
        {"one-byte gzip members", TestServer::Mode::raw, answer(oneByteMembers), {}, sentTooMuch},
        {"long chunk extensions", TestServer::Mode::raw, chunkedHead + longExtensions, {}, sentTooMuch},
        {"a chunk's size line without end", TestServer::Mode::endless, chunkedHead + "5;", "x",
         "HttpException [connection error]: Unreadable chunked answer from " + url +
             ": a chunk's size line passes 4 KiB"},
        {"trailers without end", TestServer::Mode::endless, chunkedHead + "2\r\n{}\r\n0\r\n",
         "X-Trailer: aaaaaaaa\r\n",
         "HttpException [connection error]: Unreadable chunked answer from " + url +
             ": its trailers pass 64 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.mode = c.mode;
        server.rawAnswer = c.raw;
        server.endlessPiece = c.endlessPiece;
        const int closedBefore = server.closedByClient;
        std::optional<HttpResponse> read;
        const auto failure =
            test::httpFailureOf([&] { read = test::await(client.get(server.url(), o), 30000); });
        if (c.failure.isEmpty()) {
            ASSERT_FALSE(failure.has_value()) << failure->toText().toStdString();
            EXPECT_EQ(read->body, json);
            continue;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->toText().toStdString(), c.failure.toStdString());
        if (c.mode == TestServer::Mode::endless) {
            EXPECT_TRUE(test::waitUntil([&] { return server.closedByClient == closedBefore + 1; }, 10000));
        }
    }
}

// What a peer did wrong is named in the user's words, whatever curl calls it.
TEST(HttpClient, AMisbehavingPeerIsNamedInTheUsersWords) {
    TestServer server;
    server.mode = TestServer::Mode::raw;
    HttpClient client;
    const QString unreadable =
        "HttpException [connection error]: The answer from " + server.url().toString() + " cannot be read: ";
    const QString unreadableChunks =
        "HttpException [connection error]: Unreadable chunked answer from " + server.url().toString() + ": ";
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char* name;
        QByteArray raw;
        QString text;
    } cases[] = {
        {"no HTTP at all", "SSH-2.0-OpenSSH_9.2\r\n\r\n", unreadable + "it is not an HTTP answer"},
        {"a status that is no number", "HTTP/1.1 abc OK\r\nContent-Length: 2\r\n\r\n{}",
         unreadable + "it is not an HTTP answer"},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n{}",
         unreadable + "it has a bad body length or a header field that cannot be read"},
        {"a length past any number", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n{}",
         unreadable + "it has a bad body length"},
        {"a chunk size that is no number", chunked + "zz\r\n{}\r\n0\r\n\r\n",
         unreadableChunks + "it holds a chunk that cannot be read"},
        {"a chunk size past any number", chunked + "10000000000000002\r\n{}\r\n0\r\n\r\n",
         unreadableChunks + "it holds a chunk that cannot be read"},
        {"chunk data that runs on", chunked + "1\r\n{}\r\n0\r\n\r\n",
         unreadableChunks + "it holds a chunk that cannot be read"},
        {"chunked, then another coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n{}",
         unreadable + "its Transfer-Encoding leaves no telling where it ends"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.rawAnswer = c.raw;
        const auto failure = test::httpFailureOf([&] { test::await(client.get(server.url()), 20000); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->toText().toStdString(), c.text.toStdString());
    }
}

// An option curl refuses fails the request and names it: the request never goes without it (here
// the certificates it trusts, and its address; curl takes no text longer than 8 MB).
TEST(HttpClient, AnOptionCurlRefusesFailsTheRequest) {
    TestServer secure(QHostAddress::LocalHost, true);
    const QString tooLong(9 * 1000 * 1000, 'a');
    const struct {
        const char* name;
        QString caBundle;
        QUrl url;
        QString text;
    } cases[] = {
        {"the certificates", "/tmp/" + tooLong, secure.url(),
         "curl refused CURLOPT_CAINFO for the request: A libcurl function was given a bad argument"},
        {"the address",
         {},
         secure.url("/" + tooLong),
         "curl refused CURLOPT_URL for the request: A libcurl function was given a bad argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client(trusting(c.caBundle));
        const auto failure = test::httpFailureOf([&] { test::await(client.get(c.url), 20000); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), HttpErrorKind::connection);
        EXPECT_EQ(failure->message().toStdString(), c.text.toStdString());
    }
    test::settle();
    EXPECT_EQ(secure.accepted, 0) << "nothing goes out";
}

// A handler that turns the event loop inside curl (a dialog, a coroutine resumed there) loses
// nothing: what curl could not take meanwhile (here the timer of a request that no socket event
// will ever wake, up to its connect time-out) happens once the handler returns.
TEST(HttpClient, AHandlerThatTurnsTheEventLoopLosesNothing) {
    test::FullBacklogPort port;
    TestServer server;
    HttpClient client;
    // The handler turns the loop past the request's time-out, which must not have fallen due
    // before the handler began: on a busy machine the stream's answer may come later than that,
    // and the request goes again with a longer time-out.
    bool inTime = false;
    for (int tries = 0, connectMs = test::scaledMs(200); tries < 6 && !inTime; ++tries, connectMs *= 2) {
        SCOPED_TRACE(connectMs);
        HttpRequestOptions connecting;
        connecting.connectTimeoutMs = connectMs;
        connecting.transferTimeoutMs = 0;
        const QDeadlineTimer due(connectMs);
        auto waiting = client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port.port())), connecting);
        bool turned = false;
        HttpStreamHandlers h;
        h.status = [&inTime, &turned, &due, connectMs](int) {
            inTime = !due.hasExpired();
            QEventLoop loop;
            QTimer::singleShot(2 * connectMs, &loop, &QEventLoop::quit);
            loop.exec();
            turned = true;
        };
        const auto stream = client.openStream(server.url(), std::move(h));
        ASSERT_TRUE(test::waitUntil([&turned] { return turned; }));
        const auto failure = test::httpFailureOf([&] { test::await(std::move(waiting), 20000); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), HttpErrorKind::connectionTimeout);
    }
    EXPECT_TRUE(inTime) << "the handler began before the request's time-out fell due";
}

// A handler may delete its own transfer, or the client that runs it: the connection closes, and
// the transport (or a new client) goes on serving requests.
TEST(HttpClient, AHandlerMayDeleteItsTransferOrItsClient) {
    TestServer server;
    server.mode = TestServer::Mode::trickle;
    auto* transport = new HttpTransport;
    auto request = [&server] {
        HttpTransferRequest r;
        r.method = "GET";
        r.url = server.url();
        return r;
    };
    HttpTransfer* transfer = nullptr;
    bool headSeen = false;
    HttpTransfer::Handlers deleting;
    deleting.head = [&](const HttpAnswerHead&) {
        headSeen = true;
        delete std::exchange(transfer, nullptr);
        return true;
    };
    transfer = new HttpTransfer(*transport, request(), {}, std::move(deleting));
    transfer->start();
    ASSERT_TRUE(test::waitUntil([&] { return headSeen; }));
    EXPECT_TRUE(test::waitUntil([&] { return server.closedByClient == 1; }, 10000));
    server.mode = TestServer::Mode::json;
    bool finished = false;
    HttpTransfer::Handlers plain;
    plain.finished = [&finished] { finished = true; };
    auto next = std::make_unique<HttpTransfer>(*transport, request(), HttpTransferLimits{}, std::move(plain));
    next->start();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    EXPECT_EQ(next->end(), HttpTransfer::End::complete);
    next.reset();
    HttpTransport::release(transport);

    server.mode = TestServer::Mode::trickle;
    auto client = std::make_unique<HttpClient>();
    std::optional<std::optional<HttpException>> ended;
    HttpStreamHandlers letGo;
    letGo.status = [&client](int) { client.reset(); };
    letGo.ended = [&ended](const std::optional<HttpException>& failure) { ended = failure; };
    auto stream = client->openStream(server.url(), std::move(letGo));
    ASSERT_TRUE(test::waitUntil([&] { return ended.has_value(); }));
    ASSERT_TRUE(ended->has_value());
    EXPECT_EQ(ended->value().kind(), HttpErrorKind::cancelled);
    EXPECT_TRUE(test::waitUntil([&] { return server.closedByClient == 2; }, 10000));
    stream.reset();
    HttpClient again;
    server.mode = TestServer::Mode::json;
    EXPECT_EQ(test::await(again.get(server.url()), 20000).statusCode, 200);
}

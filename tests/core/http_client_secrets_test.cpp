// What the client's failures say of an address that holds a password, and which peers the proxy
// of the environment never carries.
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/async/cancel_token.h"
#include "core/services/http_client.h"
#include "core/services/http_proxy_environment.h"
#include "support/http_test_support.h"
#include "support/test_support.h"

using namespace zv;

namespace http_secrets_test {
namespace {

// A loopback peer that records each request line and answers every request with `reply`, then
// closes the connection, or keeps it open without a byte more (keepOpen).
class LoopbackPeer {
public:
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    bool keepOpen = false;
    QList<QByteArray> requestLines;

    explicit LoopbackPeer(const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1"))) {
        listening_ = server_.listen(address);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* c = server_.nextPendingConnection()) {
                QObject::connect(c, &QTcpSocket::readyRead, c, [this, c] { onData(c); });
                QObject::connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
            }
        });
    }
    bool isListening() const { return listening_; }
    // The peer's address, with user information when given.
    QUrl url(const QString& path = QStringLiteral("/api/x"), const QString& password = {}) const {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(server_.serverAddress().toString());
        url.setPort(server_.serverPort());
        url.setPath(path);
        if (!password.isNull()) {
            url.setUserName(QStringLiteral("user"));
            url.setPassword(password);
        }
        return url;
    }
    QByteArray proxyAddress() const { return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()); }

private:
    void onData(QTcpSocket* c) {
        QByteArray& buffer = buffers_[c];
        buffer += c->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        requestLines << buffer.left(buffer.indexOf("\r\n"));
        buffers_.remove(c);
        c->write(reply);
        if (!keepOpen) c->disconnectFromHost();
    }

    QTcpServer server_;
    bool listening_ = false;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// A password as a user gives it and as it stands written in an address (a proxy variable).
struct Password {
    const char* name;
    QString given;
    QByteArray written;
};

// Each holds "Secret", which no text may show in any form ("Top%20Secret", "Top Secret" ...).
const std::vector<Password>& passwords() {
    static const std::vector<Password> all{
        {"plain", QStringLiteral("TopSecret"), "TopSecret"},
        {"encoded blank", QStringLiteral("Top Secret"), "Top%20Secret"},
        {"decoded blank", QStringLiteral("Top Secret"), "Top Secret"},
        {"@", QStringLiteral("Top@Secret"), "Top@Secret"},
        {":", QStringLiteral("Top:Secret"), "Top:Secret"},
        {"non-ASCII", QString::fromUtf8("T\xC3\xB6pSecret\xE2\x82\xAC"), "T\xC3\xB6pSecret\xE2\x82\xAC"},
    };
    return all;
}

}  // namespace

// Every failure that names the request's address names it without its user information: the
// password reaches no text, however it is written and whichever way the request fails; a proxy
// variable's password stays out of curl's own words about it.
TEST(HttpClientSecrets, NoFailureTextShowsTheAddressesPassword) {
    LoopbackPeer peer;
    ASSERT_TRUE(peer.isListening());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HttpClient client;
    struct Road {
        const char* name;
        std::function<void(LoopbackPeer&, const Password&)> shape;
        std::function<void(const QUrl&)> request;
        const char* says;  // the start of the failure's text
    };
    HttpRequestOptions brief;
    brief.stallTimeoutMs = test::scaledMs(300);
    HttpRequestOptions small;
    small.maxAnswerBytes = 10;
    HttpRequestOptions cancelled;
    auto token = std::make_shared<CancelToken>();
    token->cancel();
    cancelled.cancel = token;
    const auto get = [&client](const HttpRequestOptions& options) {
        return [&client, options](const QUrl& url) { test::await(client.get(url, options)); };
    };
    const auto download = [&client, &dir](const HttpRequestOptions& options) {
        return [&client, &dir, options](const QUrl& url) {
            test::await(client.downloadToFile(url, dir.filePath(QStringLiteral("file")), options));
        };
    };
    const auto answer = [](QByteArray reply, bool keepOpen = false) {
        return [reply, keepOpen](LoopbackPeer& p, const Password&) {
            p.reply = reply;
            p.keepOpen = keepOpen;
        };
    };
    const std::vector<Road> roads{
        {"refused redirect, to an address with the password too",
         [](LoopbackPeer& p, const Password& password) {
             QUrl elsewhere(QStringLiteral("http://127.0.0.2:1/moved"));
             elsewhere.setUserName(QStringLiteral("user"));
             elsewhere.setPassword(password.given);
             p.reply =
                 "HTTP/1.1 302 Found\r\nLocation: " + elsewhere.toEncoded() + "\r\nContent-Length: 0\r\n\r\n";
             p.keepOpen = false;
         },
         get({}), "HttpException [bad response]: Refused redirect (HTTP 302) from http://127.0.0.1:"},
        {"error status of a download", answer("HTTP/1.1 500 Oops\r\nContent-Length: 2\r\n\r\n{}"),
         download({}), "HttpException [bad response]: HTTP 500 for http://127.0.0.1:"},
        {"stall time-out", answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", true), get(brief),
         "HttpException [receive timeout]: No data moved for"},
        {"cut short", answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"), download({}),
         "HttpException [connection error]: Download of http://127.0.0.1:"},
        {"too large", answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + QByteArray(100, 'x')),
         get(small), "HttpException [answer too large]: Answer of http://127.0.0.1:"},
        {"cancelled", answer({}, true), get(cancelled),
         "HttpException [request cancelled]: Request to http://127.0.0.1:"},
    };
    for (const Road& road : roads) {
        for (const Password& password : passwords()) {
            SCOPED_TRACE(std::string(road.name) + ", " + password.name);
            road.shape(peer, password);
            const auto failure =
                test::httpFailureOf([&] { road.request(peer.url(QStringLiteral("/x"), password.given)); });
            ASSERT_TRUE(failure.has_value());
            const QString text = failure->toText();
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(road.says))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Secret"))) << text.toStdString();
        }
    }

    // A proxy variable curl refuses: its refusal quotes the variable, password and all. With a
    // scheme curl does not speak, its words pass through the log's mask on their way to the
    // failure; without a scheme (here refused for its port) they hold no "://" for the log's mask to
    // find, and the variable's own user information is taken out of them.
    struct Refused {
        const char* name;
        QByteArray scheme;
        QByteArray proxy;  // after the user information
    };
    const Refused refusedProxies[] = {
        {"a scheme curl does not speak", "foo://", "127.0.0.1:1"},
        {"no scheme, a port no address has", "", "127.0.0.1:70000"},
    };
    for (const Refused& refused : refusedProxies) {
        for (const Password& password : passwords()) {
            SCOPED_TRACE(std::string(refused.name) + ", " + password.name);
            const test::ProxyVariables proxy(
                {{"http_proxy", refused.scheme + "user:" + password.written + '@' + refused.proxy}});
            HttpClient proxied;
            const auto failure = test::httpFailureOf([&] { test::await(proxied.get(peer.url())); });
            ASSERT_TRUE(failure.has_value());
            const QString text = failure->toText();
            EXPECT_FALSE(text.contains(QStringLiteral("Secret"))) << text.toStdString();
            EXPECT_EQ(failure->kind(), HttpErrorKind::connection) << text.toStdString();
            // curl's words quoted the variable, user information and all: the check above had a
            // password to find.
            EXPECT_TRUE(text.contains(QStringLiteral("***@") + QString::fromLatin1(refused.proxy)))
                << text.toStdString();
        }
    }
}

// The simulated cameras answer at 127.0.0.2 and 127.0.0.3: a demo's or tour's loopback peers go
// direct whatever proxy the machine sets, and what no_proxy held stays.
TEST(HttpClientSecrets, LoopbackPeersAreReachedDirectlyPastTheProxyOfTheEnvironment) {
    LoopbackPeer proxy;
    ASSERT_TRUE(proxy.isListening());
    proxy.reply = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    for (const char* address : {"127.0.0.1", "127.0.0.2", "127.0.0.3", "::1"}) {
        auto peer = std::make_unique<LoopbackPeer>(QHostAddress(QString::fromLatin1(address)));
        if (peer->isListening()) peers.push_back(std::move(peer));
    }
    ASSERT_GE(peers.size(), 3u) << "127.0.0.1-3 answer on every Linux loopback";
    // Without the loopback rule the proxy carries the request: it is there to be passed by.
    {
        const test::ProxyVariables variables({{"http_proxy", proxy.proxyAddress()}});
        HttpClient client;
        EXPECT_EQ(test::await(client.get(peers[1]->url())).statusCode, 502);
        ASSERT_EQ(proxy.requestLines.size(), 1);
        EXPECT_TRUE(proxy.requestLines[0].startsWith("GET http://127.0.0.2:"));
    }
    const test::ProxyVariables variables({{"http_proxy", proxy.proxyAddress()}, {"NO_PROXY", "example.org"}});
    sendLoopbackDirect();
    EXPECT_EQ(qgetenv("no_proxy"), QByteArray(kLoopbackNoProxy) + ",example.org");
    EXPECT_EQ(qgetenv("NO_PROXY"), QByteArray(kLoopbackNoProxy) + ",example.org");
    HttpClient client;
    proxy.requestLines.clear();
    for (const auto& peer : peers) {
        SCOPED_TRACE(peer->url().toString().toStdString());
        EXPECT_EQ(test::await(client.get(peer->url())).statusCode, 200);
    }
    QUrl byName = peers[0]->url();
    byName.setHost(QStringLiteral("localhost"));
    EXPECT_EQ(test::await(client.get(byName)).statusCode, 200);
    EXPECT_TRUE(proxy.requestLines.isEmpty()) << proxy.requestLines.value(0).toStdString();
}

}  // namespace http_secrets_test

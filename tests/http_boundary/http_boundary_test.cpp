// The HTTP client at its boundaries: a name lookup that does not end must not hold the event loop,
// and curl starts with the first request. Functions of this program stand in front of getaddrinfo,
// curl_global_init and curl_multi_init; each calls the real one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <curl/curl.h>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/async/cancel_token.h"
#include "core/services/http_client.h"
#include "support/closed_loopback_port.h"
#include "support/http_test_support.h"
#include "support/test_support.h"

namespace {

template <class F>
F nextOf(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::atomic<int> globalStarts{0};
std::atomic<int> multiStarts{0};

// The name server of this host does not answer: its lookup waits for the lookup time (as a
// resolver waits before it gives up), or until the test that made it lets it go.
constexpr const char* kSlowHost = "slow-lookup.zv.test";
std::atomic<int> slowLookups{0};
// Those that waited their whole time: nobody let them go before.
std::atomic<int> wholeLookups{0};
std::atomic<int> lookupMs{30000};
// Never destroyed: a lookup thread curl left behind may still wait on them at exit.
std::mutex& gate = *new std::mutex;
std::condition_variable& letGo = *new std::condition_variable;
unsigned long generation = 0;

void letLookupsGo() {
    {
        const std::lock_guard<std::mutex> lock(gate);
        ++generation;
    }
    letGo.notify_all();
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    if (node && std::strcmp(node, kSlowHost) == 0) {
        ++slowLookups;
        std::unique_lock<std::mutex> lock(gate);
        const unsigned long at = generation;
        if (!letGo.wait_for(lock, std::chrono::milliseconds(lookupMs.load()),
                            [at] { return generation != at; }))
            ++wholeLookups;
        return EAI_AGAIN;
    }
    static const auto next =
        nextOf<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
    return next(node, service, hints, result);
}

extern "C" CURLcode curl_global_init(long flags) {
    ++globalStarts;
    static const auto next = nextOf<CURLcode (*)(long)>("curl_global_init");
    return next(flags);
}

extern "C" CURLM* curl_multi_init() {
    ++multiStarts;
    static const auto next = nextOf<CURLM* (*)()>("curl_multi_init");
    return next();
}

using namespace zv;

// curl (and its TLS library) starts with the first request, not with a client: a window whose
// clients send nothing never pays for it. First in this program, so that nothing started curl yet.
TEST(HttpClientStart, CurlStartsWithTheFirstRequestNotWithAClient) {
    const int globalBefore = globalStarts;
    const int multiBefore = multiStarts;
    {
        HttpClient idle;
        HttpClient another;
        test::settle();
    }
    EXPECT_EQ(multiStarts, multiBefore) << "no client started curl's connections";
    if (globalBefore == 0) {
        EXPECT_EQ(globalStarts, 0) << "no client started curl";
    }
    HttpClient client;
    const auto failure = test::httpFailureOf([&] {
        test::await(client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(test::closedLoopbackPort()))),
                    20000);
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), HttpErrorKind::connection);
    EXPECT_EQ(multiStarts, multiBefore + 1);
    EXPECT_GE(globalStarts, 1);
}

// A request that ends while its host's name is still looked up (its connect limit, a cancel, the
// client's end; a proxy's name too) ends at once: the lookup is left to its own thread, and neither
// the request's end nor its client's waits for it (curl would wait for the whole lookup).
class SlowLookup : public ::testing::Test {
protected:
    void SetUp() override { lookupMs = test::scaledMs(30000); }
    void TearDown() override { letLookupsGo(); }
};

TEST_F(SlowLookup, ARequestEndingDuringALookupReturnsAtOnce) {
    const QUrl slowUrl(
        QStringLiteral("http://%1:%2/status").arg(QLatin1String(kSlowHost)).arg(test::closedLoopbackPort()));
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, QByteArray>> proxy;  // the proxy variables
        HttpErrorKind expected;
        // Starts the request on the client; it ends, or the test ends it, while its lookup runs.
        std::function<QCoro::Task<HttpResponse>(std::unique_ptr<HttpClient>&)> run;
    };
    HttpRequestOptions connecting;
    connecting.connectTimeoutMs = test::scaledMs(300);
    // Ended by the test, not by a limit of their own.
    HttpRequestOptions patient;
    patient.connectTimeoutMs = 600000;
    auto token = std::make_shared<CancelToken>();
    HttpRequestOptions cancellable = patient;
    cancellable.cancel = token;
    auto lookupBegun = [](int before) { return test::waitUntil([before] { return slowLookups > before; }); };
    const std::vector<Case> cases{
        {"its connect limit",
         {},
         HttpErrorKind::connectionTimeout,
         [&](std::unique_ptr<HttpClient>& client) { return client->get(slowUrl, connecting); }},
        {"a cancel",
         {},
         HttpErrorKind::cancelled,
         [&](std::unique_ptr<HttpClient>& client) {
             const int before = slowLookups;
             auto request = client->get(slowUrl, cancellable);
             EXPECT_TRUE(lookupBegun(before));
             token->cancel();
             return request;
         }},
        {"the client's end",
         {},
         HttpErrorKind::cancelled,
         [&](std::unique_ptr<HttpClient>& client) {
             const int before = slowLookups;
             auto request = client->get(slowUrl, patient);
             EXPECT_TRUE(lookupBegun(before));
             client.reset();
             return request;
         }},
        {"its proxy's connect limit",
         {{"http_proxy", QByteArray("http://") + kSlowHost + ":3128"}},
         HttpErrorKind::connectionTimeout,
         [&](std::unique_ptr<HttpClient>& client) {
             return client->get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(test::closedLoopbackPort())),
                                connecting);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ProxyVariables proxy(c.proxy);
        const int before = slowLookups;
        const int wholeBefore = wholeLookups;
        auto client = std::make_unique<HttpClient>();
        auto request = c.run(client);
        const auto failure = test::httpFailureOf([&] { test::await(std::move(request), 60000); });
        client.reset();
        EXPECT_GT(slowLookups, before) << "the lookup went through the slow name server";
        EXPECT_EQ(wholeLookups, wholeBefore) << "the request and its client ended while their lookup waited";
        letLookupsGo();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), c.expected) << failure->toText().toStdString();
    }
}

/*
 * Checks which addresses a service may be reached at and which links it may hand out. Plain http
 * is accepted only for loopback hosts, https for remote ones too. For a link the base counts as
 * well, so the same address can pass for one base and fail for another.
 */
#include "core/config/service_address_rules.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(ServiceAddressRules, PlainHttpOnlyOnThisMachine) {
    struct Case {
        const char* base;
        bool allowed;
    };
    const Case bases[] = {
        {"https://services.example", true},  {"HTTPS://services.example:8443/api", true},
        {"http://127.0.0.1:8080", true},     {"http://127.0.0.2", true},
        {"http://localhost:9000", true},     {"http://LOCALHOST", true},
        {"http://[::1]:8080", true},         {"http://services.example", false},
        {"http://192.0.2.1:8080", false},    {"http://localhost.example", false},
        {"http://127.0.0.1.example", false}, {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},       {"https://", false},
        {"not an address", false},           {"", false},
    };
    for (const Case& c : bases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(ServiceAddressRules::isAllowedBaseUrl(QUrl(QString::fromLatin1(c.base))), c.allowed);
    }
}

TEST(ServiceAddressRules, LinkedAddressesStayAsCloseAsTheirBase) {
    const QUrl loopback(QStringLiteral("http://127.0.0.1:8080"));
    const QUrl remote(QStringLiteral("https://services.example"));
    struct Case {
        QUrl base;
        const char* linked;
        bool allowed;
    };
    // A loopback base may link to another loopback name or port; a remote base may not link to
    // loopback over http. The relative link is refused, not resolved against its base.
    const Case cases[] = {
        {loopback, "http://127.0.0.1:8080/files/a.img", true},
        {loopback, "http://localhost/files/a.img", true},
        {loopback, "https://cdn.example/a.img", true},
        {loopback, "http://cdn.example/a.img", false},
        {remote, "https://cdn.example/a.img", true},
        {remote, "http://127.0.0.1/a.img", false},
        {remote, "file:///tmp/a.img", false},
        {remote, "data:text/plain,abc", false},
        {remote, "/relative/a.img", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linked);
        EXPECT_EQ(ServiceAddressRules::isAllowedLinkedUrl(c.base, QUrl(QString::fromLatin1(c.linked))),
                  c.allowed);
    }
}

}  // namespace
}  // namespace zv

/*
 * Tests how Stillgrab treats the reply to getDownloadDirectory, with a lambda standing in for the
 * channel, or with a host that is already gone. Text is returned, any other tested type is a
 * FormatException, and channel errors arrive as they were thrown.
 */
#include <gtest/gtest.h>

#include "stillgrab/stillgrab.h"
#include "support/test_support.h"

using namespace zv;

namespace {

// The captures live in the lambda, not in the coroutine, so the lambda and the QString behind
// method must both outlive the awaited task.
Stillgrab::Invoke answering(EncodableValue answer, QString* method) {
    return [answer, method](QString name, EncodableValue) -> QCoro::Task<EncodableValue> {
        *method = name;
        co_return answer;
    };
}

}  // namespace

TEST(StillgrabBridgeTest, DownloadDirectoryMustBeAText) {
    QString method;
    Stillgrab good(answering(EncodableValue("/tmp/stillgrab-x"), &method));
    EXPECT_EQ(zv::test::await(good.getDownloadDirectory()), QStringLiteral("/tmp/stillgrab-x"));
    EXPECT_EQ(method, QStringLiteral("getDownloadDirectory"));

    for (const EncodableValue& answer :
         {EncodableValue(), EncodableValue(3), EncodableValue(EncodableList{})}) {
        Stillgrab bad(answering(answer, &method));
        EXPECT_THROW(zv::test::await(bad.getDownloadDirectory()), FormatException);
    }
}

TEST(StillgrabBridgeTest, ChannelErrorsReachTheCallerUnchanged) {
    Stillgrab stillgrab([](QString, EncodableValue) -> QCoro::Task<EncodableValue> {
        // The co_return below is never reached, but it makes the lambda a coroutine, so the
        // exception travels inside the task and appears on await.
        throw PlatformException(QStringLiteral("NO_DOWNLOAD_DIRECTORY"), QStringLiteral("cannot"));
        co_return EncodableValue();
    });
    try {
        zv::test::await(stillgrab.getDownloadDirectory());
        FAIL() << "no exception";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("NO_DOWNLOAD_DIRECTORY"));
        EXPECT_EQ(e.message(), QStringLiteral("cannot"));
    }
}

TEST(StillgrabBridgeTest, WithoutAHostTheChannelIsMissing) {
    auto host = std::make_unique<PluginHost>();
    Stillgrab stillgrab(host.get());
    // Stillgrab was built from this host's pointer, so it has to notice that the host is gone
    // instead of calling into it.
    host.reset();
    EXPECT_THROW(zv::test::await(stillgrab.getDownloadDirectory()), MissingPluginException);
}

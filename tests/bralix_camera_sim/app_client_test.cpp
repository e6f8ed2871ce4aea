/*
 * Drives the simulated camera with the application's HTTP client instead of the fixture's request
 * helpers. JSON calls, a refused load, an encoded path and a file upload run in turn against one
 * camera. Replies are checked on the client side, while the camera's state and recorded requests
 * show what arrived.
 */
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/services/http_client.h"
#include "sim_client.h"
#include "support/test_support.h"

namespace bralixsim::test {
namespace {

// The application reaches the camera through its own HTTP client: its framing, its multipart
// bodies and its percent-encoding must all be understood.
using AppClient = SimFixture;

TEST_F(AppClient, JsonCallsEncodedNamesAndMultipartUpload) {
    zv::HttpClient client;
    const QString base = cam().baseUrl();

    const zv::HttpResponse status = zv::test::await(client.get(QUrl(base + "/system/status")));
    EXPECT_EQ(status.statusCode, 200);
    EXPECT_EQ(Json::parse(status.body.toStdString())["device_name"], "Bralix Sim 1");

    const zv::HttpResponse write =
        zv::test::await(client.putJson(QUrl(base + "/image/settings/sharpness"), Json{{"value", 70}}));
    EXPECT_EQ(write.statusCode, 200);
    EXPECT_EQ(cam().state().setting("sharpness")->value, 70);

    const zv::HttpResponse refused =
        zv::test::await(client.post(QUrl(base + "/ai/models/demo-yolov8-int16/load"), QByteArray()));
    // A refusal comes back as an ordinary response with its status, not as an exception out of
    // await.
    EXPECT_EQ(refused.statusCode, 409);

    // A setting name encoded the way a URL path segment is.
    ImageSetting odd;
    // The slash has to travel as %2F, or the name would split into two path segments: "a/b c" is
    // sent as "a%2Fb%20c".
    odd.name = "a/b c";
    odd.max = 5;
    cam().state().settings.append(odd);
    QUrl url(base);
    // StrictMode takes the path as already encoded, so the percent signs are not encoded a second
    // time.
    url.setPath("/image/settings/" + QString::fromUtf8(QUrl::toPercentEncoding("a/b c")), QUrl::StrictMode);
    const zv::HttpResponse encoded = zv::test::await(client.get(url));
    EXPECT_EQ(encoded.statusCode, 200) << cam().requests().last().rawPath.toStdString();
    EXPECT_EQ(cam().requests().last().segments.last(), "a/b c");

    QTemporaryDir folder;
    const QString package = folder.filePath("ssd.zip");
    {
        // The inner block closes the file, which flushes it to disk before the client opens it by
        // path.
        QFile file(package);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(makeZip(goodPackageFiles()));
    }
    const zv::HttpResponse uploaded = zv::test::await(
        client.postMultipartFile(QUrl(base + "/ai/models/upload"), {"package", package, "ssd.zip"}));
    EXPECT_EQ(uploaded.statusCode, 200) << uploaded.body.toStdString();
    EXPECT_EQ(Json::parse(uploaded.body.toStdString())["source"], "uploaded");
    EXPECT_EQ(cam().requests().last().parts.value(0).fileName, "ssd.zip");
    EXPECT_EQ(cam().requests().last().zipEntries.size(), 3);
}

}  // namespace
}  // namespace bralixsim::test

/*
 * Sends requests to the simulated camera through Qt's own HTTP client and checks both the replies
 * and what the camera recorded. Each request goes through finish, which runs the event loop until
 * the reply is done and copies out the result. One test covers JSON reads and writes, an error
 * status, an encoded path segment and a multipart upload.
 */
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "sim_client.h"
#include "support/test_support.h"

namespace bralixsim::test {
namespace {

// The application reaches the camera through QNetworkAccessManager: its framing, its multipart
// bodies and its percent-encoding must all be understood.
using QtClient = SimFixture;

struct Reply {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

Reply finish(QNetworkReply* reply) {
    // The camera answers from this thread's event loop, so a blocking wait would stall both sides.
    // If no response arrives, the status attribute is unset and reads as 0.
    zv::test::waitUntil([&] { return reply->isFinished(); }, 10000);
    Reply r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->error()};
    reply->deleteLater();
    return r;
}

TEST_F(QtClient, JsonCallsEncodedNamesAndMultipartUpload) {
    QNetworkAccessManager nam;
    auto json = [&](const QString& path) {
        QNetworkRequest request(QUrl(cam().baseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Accept", "application/json");
        return request;
    };

    const Reply status = finish(nam.get(json("/system/status")));
    EXPECT_EQ(status.status, 200);
    EXPECT_EQ(Json::parse(status.body.toStdString())["device_name"], "Bralix Sim 1");

    const Reply write = finish(nam.put(json("/image/settings/sharpness"), QByteArray("{\"value\":70}")));
    EXPECT_EQ(write.status, 200);
    EXPECT_EQ(cam().state().setting("sharpness")->value, 70);

    const Reply refused = finish(nam.post(json("/ai/models/demo-yolov8-int16/load"), QByteArray()));
    EXPECT_EQ(refused.status, 409);
    EXPECT_NE(refused.error, QNetworkReply::NoError);

    // A setting name encoded the way a URL path segment is.
    ImageSetting odd;
    odd.name = "a/b c";
    odd.max = 5;
    cam().state().settings.append(odd);
    QUrl url(cam().baseUrl());
    // The slash is encoded first, giving "a%2Fb%20c". StrictMode keeps those escapes; the default
    // mode would encode each percent sign again as %25. The camera must split the path before
    // decoding, or the name would fall into two segments.
    url.setPath("/image/settings/" + QString::fromUtf8(QUrl::toPercentEncoding("a/b c")), QUrl::StrictMode);
    QNetworkRequest oddRequest(url);
    const Reply encoded = finish(nam.get(oddRequest));
    EXPECT_EQ(encoded.status, 200) << cam().requests().last().rawPath.toStdString();
    EXPECT_EQ(cam().requests().last().segments.last(), "a/b c");

    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QVariant("form-data; name=\"package\"; filename=\"ssd.zip\""));
    part.setBody(makeZip(goodPackageFiles()));
    multipart->append(part);
    QNetworkReply* reply = nam.post(QNetworkRequest(QUrl(cam().baseUrl() + "/ai/models/upload")), multipart);
    // The multipart body must outlive the transfer. As a child of the reply, it is deleted along
    // with it after finish calls deleteLater.
    multipart->setParent(reply);
    const Reply uploaded = finish(reply);
    EXPECT_EQ(uploaded.status, 200) << uploaded.body.toStdString();
    EXPECT_EQ(Json::parse(uploaded.body.toStdString())["source"], "uploaded");
    EXPECT_EQ(cam().requests().last().parts.value(0).fileName, "ssd.zip");
    EXPECT_EQ(cam().requests().last().zipEntries.size(), 3);
}

}  // namespace
}  // namespace bralixsim::test

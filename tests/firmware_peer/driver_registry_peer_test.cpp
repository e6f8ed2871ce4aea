/*
 * Talks raw HTTP to a FirmwareCataloguePeer on the loopback address and checks its driver
 * registry: catalogs, resolutions, packages, faults and refused requests. All requests pass
 * through registrySend, with JSON builders supplying the resolution bodies and tarNames opening
 * the downloaded packages. A package check runs in the order a client would follow, taking the
 * URL, size and digest from a resolution and then fetching the bytes. Each test has its own peer,
 * so recorded requests, faults and loaded fixtures do not leak into the next.
 */
#include <archive_entry.h>

#include <QTcpSocket>
#include <QUrl>

#include <archive.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "firmware_catalogue_peer.h"
#include "support/test_support.h"

namespace fwpeer {
namespace {

using Json = nlohmann::ordered_json;

// Status 0 means that no complete answer head arrived. json() throws on a body that is not JSON,
// so tests that expect a body should check the status first.
struct RegistryAnswer {
    int status = 0;
    QByteArray body;
    Json json() const { return Json::parse(body.constBegin(), body.constEnd()); }
};

// One request with a body, the head written as given (so a lying Content-Length can be sent).
RegistryAnswer registrySend(quint16 port, const QByteArray& method, const QByteArray& target,
                            const QByteArray& body = {}, std::optional<qint64> contentLength = std::nullopt) {
    RegistryAnswer a;
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(zv::test::scaledMs(2000))) return a;
    // contentLength changes the declared length alone; the body is sent as it is.
    s.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
            "Content-Length: " + QByteArray::number(contentLength.value_or(body.size())) + "\r\n\r\n" + body);
    QByteArray all;
    bool closed = false;
    // The handlers fill these locals while waitUntil lets events run. The end of the answer is the
    // peer closing the connection, not the Content-Length of the response; if it stays open, the
    // wait runs out and whatever arrived is parsed.
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { all += s.readAll(); });
    QObject::connect(&s, &QTcpSocket::disconnected, [&] { closed = true; });
    zv::test::waitUntil([&] { return closed; }, 5000);
    // Takes bytes that may still be buffered when the connection closes.
    all += s.readAll();
    const qsizetype end = all.indexOf("\r\n\r\n");
    if (end < 0) return a;
    // "HTTP/1.1 404 Not Found" split at spaces has 404 at index 1; a malformed line gives an empty
    // value and so status 0.
    a.status = all.left(end).split(' ').value(1).toInt();
    // The 4 steps over the blank line, \r\n\r\n, that ends the head.
    a.body = all.mid(end + 4);
    return a;
}

// Entry names of a gzip tar, or why it could not be read.
QStringList tarNames(const QByteArray& bytes, QString* error) {
    // Names read before a failure are still returned, and error is written on failure alone, so a
    // caller must start with an empty error and check it.
    QStringList names;
    struct archive* a = archive_read_new();
    archive_read_support_filter_gzip(a);
    archive_read_support_format_tar(a);
    // libarchive reads straight from this buffer, so bytes must stay alive and unchanged until
    // archive_read_free.
    if (archive_read_open_memory(a, bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK) {
        *error = QString::fromUtf8(archive_error_string(a));
    } else {
        struct archive_entry* e = nullptr;
        int rc = ARCHIVE_OK;
        while ((rc = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
            names << QString::fromUtf8(archive_entry_pathname(e));
            archive_read_data_skip(a);
        }
        // End of archive is the one normal way out of the loop; any other code means the listing
        // is incomplete.
        if (rc != ARCHIVE_EOF) *error = QString::fromUtf8(archive_error_string(a));
    }
    // Runs on both paths and also releases the entry, which belongs to the archive and must not be
    // freed by itself.
    archive_read_free(a);
    return names;
}

// Category and model are fixed and the interface and module are null, so the profile decides the
// answer; tests overwrite single fields when they need another case.
Json nvidiaRequest(const QString& profile) {
    return Json{
        {"schemaVersion", "1.0"},
        {"categoryId", "nvidia_jetson_devkit"},
        {"platformModelId", "jetson-agx-orin-devkit"},
        {"architecture", "aarch64"},
        {"selection",
         {{"driverProfileId", profile.toStdString()}, {"interfaceType", nullptr}, {"cameraModule", nullptr}}},
        {"rawEnvironment", {{"architecture", "aarch64"}}},
        {"installedDriverSignals", Json::object()}};
}

// The interface and module stay the same for each profile, even for a krob one, so profile and
// adapter are what vary. There is no category or model here.
Json piRequest(const QString& profile, const char* adapter) {
    return Json{{"schemaVersion", "1.0"},
                {"selection",
                 {{"driverProfileId", profile.toStdString()},
                  {"interfaceType", "mipi_csi2"},
                  {"cameraModule", "KROA-AR0144-C"},
                  {"adapter", adapter}}},
                {"rawEnvironment", Json::object()},
                {"installedDriverSignals", Json::object()}};
}

class DriverRegistryPeer : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // Port 0 lets the system pick a free port, which is why requests use peer.port(). A failed
        // start ends the test before its body runs.
        ASSERT_TRUE(peer.start(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
    }
    RegistryAnswer get(const QByteArray& target) { return registrySend(peer.port(), "GET", target); }
    // The family is the last part of the path, and the body is sent as compact JSON.
    RegistryAnswer resolve(const char* family, const Json& body) {
        return registrySend(peer.port(), "POST", QByteArray("/api/v1/driver/resolutions/") + family,
                            QByteArray::fromStdString(body.dump()));
    }
    FirmwareCataloguePeer peer;
};

TEST_F(DriverRegistryPeer, ServesBothCatalogs) {
    const RegistryAnswer nvidia = get("/api/v1/driver/catalog/nvidia");
    ASSERT_EQ(nvidia.status, 200);
    const Json categories = nvidia.json()["family"]["categories"];
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0]["id"], "nvidia_jetson_devkit");
    EXPECT_EQ(categories[0]["models"].size(), 2u);
    const Json options = categories[0]["models"][0]["driverOptions"];
    EXPECT_EQ(options[0]["interfaceLabel"], "MIPI CSI-2");
    // The default is flagged on the second option, so a client has to look for the flag and not
    // take the first entry.
    EXPECT_EQ(options[1]["default"], true);

    const RegistryAnswer pi = get("/api/v1/driver/catalog/raspberry-pi");
    ASSERT_EQ(pi.status, 200);
    const Json models = pi.json()["family"]["categories"][0]["models"];
    EXPECT_EQ(models[0]["id"], "pi4");
    EXPECT_EQ(models[1]["id"], "pi5");
    // The special profiles follow the ordinary ones, never first in a model.
    for (const Json& category : categories) {
        for (const Json& model : category["models"]) {
            const QString first =
                QString::fromStdString(model["driverOptions"][0]["driverProfileId"].get<std::string>());
            EXPECT_FALSE(DriverRegistry::specialProfileIds().contains(first)) << first.toStdString();
        }
    }

    // An unknown family is 404, while a known path with the wrong method is 405: catalogs refuse
    // POST and resolutions refuse GET.
    EXPECT_EQ(get("/api/v1/driver/catalog/other").status, 404);
    EXPECT_EQ(registrySend(peer.port(), "POST", "/api/v1/driver/catalog/nvidia", "{}").status, 405);
    EXPECT_EQ(get("/api/v1/driver/resolutions/nvidia").status, 405);
    ASSERT_FALSE(peer.requests().isEmpty());
    // Refused requests are recorded too; the latest one is the GET that got 405.
    EXPECT_EQ(peer.requests().back().method, "GET");
}

TEST_F(DriverRegistryPeer, AnswersEverySpecialProfile) {
    struct Case {
        const char* profile;
        const char* level;
        bool supported;
        // Null when the answer must carry no artifacts.
        const char* package;
    };
    // supported is not the same as a "supported" level: outdated metadata still comes with the
    // usual package. A profile nobody knows asks for a new selection and is not an HTTP error.
    const Case cases[] = {
        {"agx-orin-kroa-ar0144", "supported", true, "zv_camera_driver.tar.gz"},
        {"zv-test-metadata-outdated", "metadata_outdated", true, "zv_camera_driver.tar.gz"},
        {"zv-test-selection-required", "selection_required", false, nullptr},
        {"zv-test-release-unavailable", "release_unavailable", false, nullptr},
        {"zv-test-unsupported", "unsupported", false, nullptr},
        {"zv-test-exit-3", "supported", true, "zv_camera_driver_exit_3.tar.gz"},
        {"zv-test-top-folder", "supported", true, "zv_camera_driver_top_folder.tar.gz"},
        {"zv-test-many-lines", "supported", true, "zv_camera_driver_many_lines.tar.gz"},
        {"zv-test-not-utf8", "supported", true, "zv_camera_driver_not_utf8.tar.gz"},
        {"zv-test-linked-installer", "supported", true, "zv_camera_driver_linked_installer.tar.gz"},
        {"zv-test-slow-download", "supported", true, "zv_camera_driver_slow.tar.gz"},
        {"no-such-profile", "selection_required", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        const RegistryAnswer a = resolve("nvidia", nvidiaRequest(QString::fromLatin1(c.profile)));
        // Refusals are told in the body, so even an unsupported profile answers 200.
        ASSERT_EQ(a.status, 200);
        const Json j = a.json();
        EXPECT_EQ(j["supportLevel"], c.level);
        EXPECT_EQ(j["supported"], c.supported);
        EXPECT_EQ(j.contains("artifacts"), c.package != nullptr);
        // Besides skipping checks that do not apply, this keeps the null name out of the URL built
        // below.
        if (!c.package) continue;
        const Json package = j["artifacts"]["driverPackage"];
        EXPECT_EQ(package["fileName"], c.package);
        // The URL must carry this peer's own address and port, so that a client downloads from the
        // peer that answered.
        EXPECT_EQ(package["url"], (peer.baseUrl() + "/driver-packages/" + c.package).toStdString());
        EXPECT_EQ(j["installer"]["runner"], "bash_pkexec");
        EXPECT_EQ(j["installer"]["scriptSource"], "package");
        EXPECT_EQ(j["release"]["platformModelId"], "jetson-agx-orin-devkit");
    }
    // A known profile does not help when the model is unknown: that is unsupported, whereas an
    // unknown profile on a known model gives selection_required.
    Json unknownModel = nvidiaRequest(QStringLiteral("agx-orin-kroa-ar0144"));
    unknownModel["platformModelId"] = "jetson-nano";
    EXPECT_EQ(resolve("nvidia", unknownModel).json()["supportLevel"], "unsupported");
}

TEST_F(DriverRegistryPeer, RaspberryPiNeedsAnAdapterAndOffersIt) {
    const Json j = resolve("raspberry-pi", piRequest(QStringLiteral("pi5-krob-ar0144"), "rpi22")).json();
    EXPECT_EQ(j["supportLevel"], "supported");
    // The adapter comes back twice, in the resolved selection and as the installer option's
    // selected value, and the two have to agree.
    EXPECT_EQ(j["resolvedSelection"]["adapter"], "rpi22");
    EXPECT_EQ(j["installer"]["options"][0]["id"], "adapter");
    EXPECT_EQ(j["installer"]["options"][0]["selectedValueId"], "rpi22");
    // An adapter that is not on offer asks for another choice and does not make the profile
    // unsupported.
    EXPECT_EQ(
        resolve("raspberry-pi", piRequest(QStringLiteral("pi5-krob-ar0144"), "rpi99")).json()["supportLevel"],
        "selection_required");
    // The board's models are not asked for: a pi4 option resolves as well.
    EXPECT_EQ(
        resolve("raspberry-pi", piRequest(QStringLiteral("pi4-kroa-ar0144"), "rpi15")).json()["supported"],
        true);
}

TEST_F(DriverRegistryPeer, PackagesMatchTheirDigestAndHoldTheInstaller) {
    for (const char* profile : {"agx-orin-kroa-ar0144", "zv-test-exit-3", "zv-test-top-folder",
                                "zv-test-many-lines", "zv-test-not-utf8", "zv-test-linked-installer"}) {
        SCOPED_TRACE(profile);
        const Json package = resolve("nvidia", nvidiaRequest(QString::fromLatin1(profile)))
                                 .json()["artifacts"]["driverPackage"];
        // Only the path is kept, because registrySend connects to the peer itself and writes the
        // path into the request line.
        const QByteArray target =
            QUrl(QString::fromStdString(package["url"].get<std::string>())).path().toUtf8();
        const RegistryAnswer bytes = get(target);
        ASSERT_EQ(bytes.status, 200);
        // Size and digest are compared with what the resolution promised, so packing the archive
        // differently between the two requests would fail here.
        EXPECT_EQ(bytes.body.size(), package["sizeBytes"].get<qint64>());
        EXPECT_EQ(FirmwareCataloguePeer::sha256Hex(bytes.body).toStdString(),
                  package["sha256"].get<std::string>());
        QString error;
        const QStringList names = tarNames(bytes.body, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // This one package keeps the installer inside a folder, zv-camera-driver/; the others have
        // it at the root.
        const bool wrapped = QLatin1String(profile) == QLatin1String("zv-test-top-folder");
        EXPECT_TRUE(names.contains(wrapped ? "zv-camera-driver/install.sh" : "install.sh"))
            << names.join(' ').toStdString();
    }
    EXPECT_EQ(get("/driver-packages/none.tar.gz").status, 404);
}

TEST_F(DriverRegistryPeer, WrongDigestKnobChangesThePackageOnly) {
    // Taken straight from the registry before the fault is set, so the reference does not depend
    // on the download being tested.
    const QByteArray whole = *peer.driverRegistry().packageBytes(QStringLiteral("zv_camera_driver.tar.gz"));
    // The 1 limits the fault to a single request, which is why the second download at the end is
    // whole again.
    Fault digest{QStringLiteral("/driver-packages/*"), 1};
    digest.wrongDigest = true;
    peer.setFaults({digest});
    const RegistryAnswer a = get("/driver-packages/zv_camera_driver.tar.gz");
    // The length stays right and the content alone differs, so a client that checks just the size
    // would not notice.
    EXPECT_EQ(a.body.size(), whole.size());
    EXPECT_NE(a.body, whole);
    EXPECT_EQ(peer.requests().back().fault, "wrong_digest");
    EXPECT_EQ(get("/driver-packages/zv_camera_driver.tar.gz").body, whole);
}

TEST_F(DriverRegistryPeer, RefusesBodiesTooLargeOrNotObjects) {
    // Declares one byte over the limit but sends two bytes, so the peer has to refuse on the
    // declared length; waiting for the rest would not end.
    const RegistryAnswer tooLarge =
        registrySend(peer.port(), "POST", "/api/v1/driver/resolutions/nvidia", "{}", kMaxRequestBody + 1);
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(peer.requests().back().status, 413);
    // Valid JSON that is not an object is refused just like broken or empty text.
    for (const QByteArray& body :
         {QByteArray("[]"), QByteArray("null"), QByteArray("{not json"), QByteArray()}) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(registrySend(peer.port(), "POST", "/api/v1/driver/resolutions/nvidia", body).status, 400);
    }
    // A body up to the limit arrives whole, also when it comes in pieces.
    const QByteArray big = "{\"pad\":\"" + QByteArray(kMaxRequestBody - 10, 'x') + "\"}";
    // The text before the padding is 8 bytes and the text after it 2, so 8 + (kMaxRequestBody -
    // 10) + 2 lands exactly on the limit.
    ASSERT_LE(big.size(), kMaxRequestBody);
    EXPECT_EQ(registrySend(peer.port(), "POST", "/api/v1/driver/resolutions/nvidia", big).status, 200);
    EXPECT_EQ(peer.requests().back().body, big);
}

TEST_F(DriverRegistryPeer, FixtureReplacesTheCatalogsAndRefusesNonsense) {
    QString error;
    // A refused fixture returns false with a reason; for an unknown family the reason names it.
    EXPECT_FALSE(peer.driverRegistry().loadFixture("[]", &error));
    EXPECT_FALSE(peer.driverRegistry().loadFixture(R"({"catalogs": {"other": {}}})", &error));
    EXPECT_TRUE(error.contains("other")) << error.toStdString();
    ASSERT_TRUE(peer.driverRegistry().loadFixture(
        R"({"releaseVersion": "2.0.0", "catalogs": {"nvidia": {"catalogRevision": "r9", "family": {"id": "nvidia",
           "categories": [{"id": "c", "models": [{"id": "m", "driverOptions": [{"driverProfileId": "p"}]}]}]}}}})",
        &error))
        << error.toStdString();
    EXPECT_EQ(get("/api/v1/driver/catalog/nvidia").json()["catalogRevision"], "r9");
    // The fixture replaces the whole set, so a family it leaves out is gone and not kept from the
    // built-in catalogs.
    EXPECT_EQ(get("/api/v1/driver/catalog/raspberry-pi").status, 404);
    Json request = nvidiaRequest(QStringLiteral("p"));
    // The category and model must exist in the new catalog, so the builder's Jetson values are
    // replaced.
    request["categoryId"] = "c";
    request["platformModelId"] = "m";
    const Json j = resolve("nvidia", request).json();
    // The release version in a resolution comes from the fixture's releaseVersion.
    EXPECT_EQ(j["release"]["version"], "2.0.0");
    EXPECT_TRUE(j["supported"].get<bool>());
}

}  // namespace
}  // namespace fwpeer

/*
 * Runs the firmware catalogue client and its downloads against a local HTTP peer that can be told
 * to misbehave. A test sets faults on the peer, makes a call through the repository or the API,
 * and then compares the result or error text with the requests the peer recorded. The download
 * tests first fetch one artifact's record, then ask for its file with the listed size and digest,
 * and look at what is left in a temporary folder. Faults have to be set before the call they are
 * meant for.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "core/async/cancel_token.h"
#include "core/errors/app_errors.h"
#include "features/firmware_management/data/services/firmware_download_rules.h"
#include "firmware_test_support.h"
#include "support/held_thread_pool.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

using fwpeer::Fault;

// Answers a request whose path matches the pattern with exactly this body, which lets a test send
// JSON that a proper catalogue would not produce.
Fault rawBody(const char* pattern, QByteArray body) {
    Fault f{QString::fromLatin1(pattern), 1};
    f.rawBody = std::move(body);
    return f;
}

// Turns a failure into the text the tests compare. A call that succeeds gives a marker instead of
// an empty string, so an unexpected success shows up clearly in a failed comparison.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return QStringLiteral("<no error>");
}

class FirmwareApi : public ::testing::Test {
protected:
    CatalogueRig rig;
};

// The product name holds a space and a slash. Both must be escaped, giving HZ%20A%2F1, or the
// slash would split the name into two path segments and address another resource.
TEST_F(FirmwareApi, SendsEachNameAsOneEncodedSegmentWithQueryInOrder) {
    QString error;
    ASSERT_TRUE(rig.peer.loadFixture(
        R"({"products":[{"product":"HZ A/1","uvc":{"stable":[{"version":"1.0"}]}}]})", &error));
    const auto list = await(rig.repository->getVersionList(FirmwareChannel::stable, FirmwareKind::uvc,
                                                           QStringLiteral("HZ A/1"), FirmwareMcuType::none));
    ASSERT_EQ(list.versions.size(), 1);
    const auto& noMcu = rig.peer.requests().last();
    EXPECT_EQ(noMcu.rawTarget, "/api/v1/products/HZ%20A%2F1/uvc/versions?channel=stable");
    // With no MCU type the parameter is left out altogether, not sent with an empty value.
    EXPECT_EQ(noMcu.queryKeys, QStringList{"channel"});
    EXPECT_EQ(noMcu.header("Accept"), "application/json");
    EXPECT_EQ(noMcu.header("Content-Type"), "application/json");

    await(rig.api->getLatestVersion(QStringLiteral("HZ A/1"), FirmwareKind::sensor, FirmwareChannel::beta,
                                    FirmwareMcuType::ti));
    // With an MCU type the query has two keys, channel before mcu, and the type is sent in
    // capitals.
    const auto& ti = rig.peer.requests().last();
    EXPECT_EQ(ti.rawTarget, "/api/v1/products/HZ%20A%2F1/sensor/versions/latest?channel=beta&mcu=TI");
    EXPECT_EQ(ti.queryKeys, (QStringList{"channel", "mcu"}));

    EXPECT_EQ(await(rig.api->getProduct(QStringLiteral("HZ A/1"))).product, "HZ A/1");
    EXPECT_EQ(rig.peer.requests().last().rawTarget, "/api/v1/products/HZ%20A%2F1?include_versions=none");
    // Only the request matters here: the call fails, but the peer has recorded its target by then.
    // The version's slash is escaped just like the product's.
    EXPECT_THROW(
        await(rig.api->getVersionDetail(QStringLiteral("HZ A/1"), FirmwareKind::uvc, FirmwareChannel::stable,
                                        FirmwareMcuType::nxp, QStringLiteral("1.0/x"))),
        std::exception);
    EXPECT_EQ(rig.peer.requests().last().rawTarget,
              "/api/v1/products/HZ%20A%2F1/uvc/versions/1.0%2Fx?channel=stable&mcu=NXP");
    // Covers the requests of all the calls above, the failed one included.
    for (const auto& r : rig.peer.requests()) {
        SCOPED_TRACE(r.rawTarget.toStdString());
        EXPECT_EQ(r.header("User-Agent"), "ZantriViewer/1.0");
    }
}

// Reads one record of each kind and compares its fields with the peer's default catalogue, ending
// with an artifact whose listed size must match the bytes the peer holds for it.
TEST_F(FirmwareApi, ReadsTheCatalogueRecords) {
    const FirmwareProduct product = await(rig.repository->getProduct(QStringLiteral("HZB-AR0822-C")));
    EXPECT_EQ(product, (FirmwareProduct{QStringLiteral("HZB-AR0822-C"), true}));

    const auto series = await(rig.api->getSeriesDetail(QStringLiteral("HZB")));
    EXPECT_EQ(series.products, (QStringList{"HZB-AR0822-C", "KROB-AR0144-M"}));

    const auto beta = await(rig.repository->getVersionList(
        FirmwareChannel::beta, FirmwareKind::sensor, QStringLiteral("HZB-AR0822-C"), FirmwareMcuType::nxp));
    ASSERT_EQ(beta.versions.size(), 1);
    EXPECT_EQ(beta.versions[0],
              (FirmwareVersion{QStringLiteral("3.2.0-beta"), FirmwareChannel::beta, FirmwareMcuType::nxp}));

    const auto latest = await(rig.repository->getLatestVersion(
        FirmwareChannel::stable, FirmwareKind::uvc, FirmwareMcuType::none, QStringLiteral("HZC-AR0234-C")));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->version, "2.2.0");

    const auto detail = await(
        rig.repository->getVersionDetail(FirmwareChannel::stable, FirmwareKind::uvc, FirmwareMcuType::none,
                                         QStringLiteral("HZC-AR0234-C"), QStringLiteral("2.2.0")));
    ASSERT_EQ(detail.artifacts.size(), 1);
    const FirmwareArtifact& a = detail.artifacts[0];
    EXPECT_EQ(a.artifactName, "HZC-AR0234-C_uvc_2.2.0.img");
    EXPECT_EQ(a.releaseDate->date(), QDate(2024, 3, 5));
    EXPECT_EQ(a.releaseNotes.size(), 2);
    EXPECT_TRUE(a.url.startsWith(rig.peer.baseUrl()));
    // A SHA-256 digest is 32 bytes, so its hexadecimal form has 64 characters.
    EXPECT_EQ(a.sha256->size(), 64);
    EXPECT_EQ(a.size, rig.peer.artifactBytes(a.artifactName)->size());
}

// Separates what a reader may shrug off from what must fail: absent lists, odd list entries and
// unreadable dates are tolerated here, while a mistyped top-level field is an error in the test of
// failures.
TEST_F(FirmwareApi, LenientWhereListedStrictOnTypes) {
    const QString product = QStringLiteral("HZC-AR0234-C");
    rig.peer.addFault(rawBody(
        "*/versions", R"({"product":"P","beta":[5,{"version":"1.0"},{"version":"2.0","mcu_type":"nxp "}]})"));
    const auto stable = await(rig.repository->getVersionList(FirmwareChannel::stable, FirmwareKind::uvc,
                                                             product, FirmwareMcuType::none));
    EXPECT_TRUE(stable.versions.isEmpty()) << "absent \"stable\" is an empty list";
    // The same body is queued again because each of the two requests needs its own fault. The
    // first asked for the stable channel, which the body lacks; this one asks for beta, which it
    // has.
    rig.peer.addFault(rawBody(
        "*/versions", R"({"product":"P","beta":[5,{"version":"1.0"},{"version":"2.0","mcu_type":"nxp "}]})"));
    const auto beta = await(rig.repository->getVersionList(FirmwareChannel::beta, FirmwareKind::uvc, product,
                                                           FirmwareMcuType::none));
    ASSERT_EQ(beta.versions.size(), 2) << "the number is skipped";
    EXPECT_EQ(beta.versions[0].mcuType, FirmwareMcuType::none);
    // The value sent is "nxp " in lower case with a trailing space, so matching ignores case and
    // surrounding blanks. The entry before it has no type and reads as none.
    EXPECT_EQ(beta.versions[1].mcuType, FirmwareMcuType::nxp);

    // Three items, each odd in its own way: a plain date without notes, an unreadable date with a
    // text where a list belongs, and a full timestamp with a number among its notes.
    rig.peer.addFault(rawBody(
        "*/2.2.0",
        R"({"items":[{"version":"2.2.0","date":"2024-03-05"},{"date":"soon","notes":"one text"},{"date":"2024-03-05T10:11:12Z","notes":[1,"x"]}]})"));
    const auto detail = await(rig.repository->getVersionDetail(
        FirmwareChannel::stable, FirmwareKind::uvc, FirmwareMcuType::none, product, QStringLiteral("2.2.0")));
    ASSERT_EQ(detail.artifacts.size(), 3);
    EXPECT_EQ(detail.artifacts[0].releaseDate->date(), QDate(2024, 3, 5));
    // The unreadable date becomes an absent one, and notes that are not a list become an empty
    // list; the item itself is kept.
    EXPECT_FALSE(detail.artifacts[1].releaseDate);
    EXPECT_TRUE(detail.artifacts[1].releaseNotes.isEmpty());
    EXPECT_EQ(detail.artifacts[2].releaseDate->date(), QDate(2024, 3, 5));
    // The number 1 is turned into text and not dropped, unlike the number in the version list
    // above.
    EXPECT_EQ(detail.artifacts[2].releaseNotes, (QStringList{"1", "x"}));
    EXPECT_FALSE(detail.artifacts[1].sha256);

    // An empty item list means there is no latest version, which the caller gets as an absent
    // value and not as an exception.
    rig.peer.addFault(rawBody("*/latest", R"({"product":"P","items":[]})"));
    EXPECT_FALSE(await(rig.repository->getLatestVersion(FirmwareChannel::stable, FirmwareKind::uvc,
                                                        FirmwareMcuType::none, product)));
}

// Each case spoils one answer to the same product request and checks the start of the error text,
// so the exception's kind is pinned as well as its message. An empty body and a JSON null end in
// the same error.
TEST_F(FirmwareApi, FailuresReachTheCaller) {
    struct Case {
        const char* name;
        Fault fault;
        QString text;  // expected start of the error text
    };
    Fault status{QStringLiteral("*"), 1};
    status.status = 404;
    Fault empty{QStringLiteral("*"), 1};
    empty.emptyBody = true;
    Fault null{QStringLiteral("*"), 1};
    null.jsonNull = true;
    Fault list{QStringLiteral("*"), 1};
    list.jsonList = true;
    // The last two cases are valid JSON objects with a wrong field type: a number for the product
    // name and a text for a flag. Neither is converted.
    const QList<Case> cases = {
        {"404", status, QStringLiteral("HttpException [bad response]: HTTP 404")},
        {"empty", empty, QStringLiteral("Bad state: Firmware API response was empty.")},
        {"null", null, QStringLiteral("Bad state: Firmware API response was empty.")},
        {"list", list, QStringLiteral("FormatException: Firmware API response is not a JSON object")},
        {"bad json", rawBody("*", "{not json"), QStringLiteral("FormatException: ")},
        {"mistyped", rawBody("*", R"({"product":5})"),
         QStringLiteral("FormatException: Firmware API field \"product\"")},
        {"mistyped flag", rawBody("*", R"({"has_multi_mcu":"yes"})"), QStringLiteral("FormatException: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole set of faults, so a case starts with its own fault and nothing from
        // the one before.
        rig.peer.setFaults({c.fault});
        const QString text =
            errorOf([&] { await(rig.repository->getProduct(QStringLiteral("HZC-AR0234-C"))); });
        EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
    }
}

// A hostile catalogue: answers nested without end or without end in size, and redirects to
// another address (a second peer on 127.0.0.2, so nothing leaves the machine even if followed).
TEST_F(FirmwareApi, HostileAnswersAreRefusedWithTheirLimitNamed) {
    // Stands for the foreign address. It records its requests, so a followed redirect would leave
    // a trace there.
    fwpeer::FirmwareCataloguePeer elsewhere;
    QString error;
    ASSERT_TRUE(elsewhere.start(QStringLiteral("127.0.0.2"), 0, &error)) << error.toStdString();
    struct Case {
        const char* name;
        // Sets the one property of the fault that makes the case; the pattern and count are filled
        // in by the loop.
        std::function<void(Fault&)> shape;
        QString text;
    };
    const QList<Case> cases = {
        {"notes 200,000 lists deep", [](Fault& f) { f.nestDepth = 200000; },
         QStringLiteral("FormatException: Firmware API response nested too deeply: more than 64 levels")},
        {"100 MB answer", [](Fault& f) { f.floodBytes = 100 * 1000 * 1000; },
         QStringLiteral("HttpException [answer too large]: Answer of ")},
        {"100 MB answer, no length",
         [](Fault& f) { f.floodBytes = 100 * 1000 * 1000, f.floodUnannounced = true; },
         QStringLiteral("HttpException [answer too large]: Answer of ")},
        {"redirect",
         [&](Fault& f) { f.redirectTo = elsewhere.baseUrl() + QStringLiteral("/api/v1/series/HZC"); },
         QStringLiteral("HttpException [bad response]: Refused redirect (HTTP 302) from ") +
             rig.peer.baseUrl()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fault fault{QStringLiteral("*"), 1};
        c.shape(fault);
        rig.peer.setFaults({fault});
        const QString text = errorOf([&] {
            await(rig.api->getVersionDetail(QStringLiteral("HZC-AR0234-C"), FirmwareKind::uvc,
                                            FirmwareChannel::stable, FirmwareMcuType::none,
                                            QStringLiteral("2.2.0")),
                  20000);
        });
        EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
    }
    // Lets outstanding network work finish before the counts are read, so a late request or write
    // would still be seen.
    settle();
    EXPECT_EQ(rig.peer.floodsWrittenThrough(), 0) << "the floods were cut, not read";
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    // One request for each case, four in all: nothing was retried after a refusal.
    EXPECT_EQ(rig.peer.requests().size(), cases.size());
}

// The peer never completes its answer, so the client has to end the call by itself. The outer wait
// of 5000 is far longer than the limits set here, which makes the client's own timeout the one
// that is seen.
TEST_F(FirmwareApi, StalledCatalogueEndsInTheClientLimits) {
    rig.useLimits({3000, 200, 400});
    // The count is -1 here and not 1, so the stall is not tied to a single request.
    Fault stall{QStringLiteral("*"), -1};
    stall.stall = true;
    rig.peer.setFaults({stall});
    const QString text = errorOf([&] { await(rig.api->getSeriesDetail(QStringLiteral("HZC")), 5000); });
    EXPECT_TRUE(text.startsWith("HttpException [receive timeout]")) << text.toStdString();
}

// Refusals must come from the address alone, before a connection is tried. The catalogue address
// is checked when a call is made: building the datasource with it succeeds and the request fails.
TEST_F(FirmwareApi, RefusesUnsafeAddresses) {
    auto remote =
        std::make_shared<FirmwareApiDatasourceImpl>(*rig.http, QStringLiteral("http://192.0.2.1:8080"));
    EXPECT_EQ(errorOf([&] { await(remote->getSeriesDetail(QStringLiteral("HZC"))); }),
              "Bad state: Refusing firmware catalogue address: http://192.0.2.1:8080");

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("fw.bin"));
    // Covers local files, embedded resources, inline data, plain HTTP to a remote host, and FTP
    // even to the local machine. Plain HTTP itself is not the ground, since the peer on this
    // machine is reached that way in the other tests.
    for (const char* url :
         {"file:///etc/passwd", "qrc:/fw.bin", "data:,abc", "http://192.0.2.1/fw.bin", "ftp://127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        const QString text = errorOf([&] {
            await(rig.api->downloadFile(
                {QString::fromLatin1(url), target, std::nullopt, std::nullopt, {}, nullptr}));
        });
        EXPECT_TRUE(text.startsWith("Bad state: Refusing firmware download address")) << text.toStdString();
    }
    // A refused download must not even create its target.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(rig.peer.requests().isEmpty()) << "nothing was sent";
}

// Adds a temporary folder and one known artifact to the catalogue fixture. Tests copy the artifact
// when they want to claim something else about it, so the original stays as listed.
class FirmwareApiDownload : public FirmwareApi {
protected:
    // A fatal assertion here skips the test body, so the tests can rely on having an artifact and
    // a usable folder. The lookup also means that the peer has already recorded one request when a
    // test begins.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        detail = await(rig.repository->getVersionDetail(FirmwareChannel::stable, FirmwareKind::uvc,
                                                        FirmwareMcuType::none, QStringLiteral("HZC-AR0234-C"),
                                                        QStringLiteral("2.2.0")));
        ASSERT_EQ(detail.artifacts.size(), 1);
        artifact = detail.artifacts[0];
        target = dir.filePath(QStringLiteral("saved.img"));
    }
    // Carries the size and digest from the given artifact, and those are what the received file is
    // checked against. The progress callback appends to the fixture's list, which is not cleared
    // between calls, so a test with several downloads that reads it must clear it itself.
    FirmwareDownloadRequest request(const FirmwareArtifact& a) {
        return {a.url,  target, a.sha256, a.size, [this](qint64 r, qint64 t) { progress << qMakePair(r, t); },
                nullptr};
    }
    // Lists hidden entries and folders as well, so a forgotten temporary file or working folder is
    // found, not just the saved file.
    QStringList leftovers() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir;
    FirmwareVersionDetail detail;
    FirmwareArtifact artifact;
    QString target;
    QList<QPair<qint64, qint64>> progress;
};

TEST_F(FirmwareApiDownload, VerifiedFileArrivesWithProgress) {
    {
        // The digest is read on the pool: with every thread of it held, the download that has all its
        // bytes does not end.
        test::HeldThreadPool pool;
        // Without a held pool the wait below would prove nothing, so the test stops here.
        ASSERT_TRUE(pool.isHeld());
        auto downloading = rig.repository->downloadArtifact(request(artifact));
        // The last progress entry reaching the listed size shows that the body is complete and
        // only the digest is still to come.
        ASSERT_TRUE(
            test::waitUntil([&] { return !progress.isEmpty() && progress.last().first == *artifact.size; }));
        // Waits a full second for something that must not happen. If the download became ready in
        // that time, the digest did not need the pool.
        EXPECT_FALSE(test::waitUntil([&] { return downloading.isReady(); }, 1000))
            << "hashed on the caller's thread";
        // The blocked digest can run now, and the await below then ends normally.
        pool.release();
        await(std::move(downloading));
    }
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares with the peer's own bytes, which checks the saved content independently of the
    // digest.
    EXPECT_EQ(f.readAll(), *rig.peer.artifactBytes(artifact.artifactName));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().first, *artifact.size);
    EXPECT_EQ(leftovers(), QStringList{"saved.img"}) << "the private folder is gone";
    const auto& sent = rig.peer.requests().last();
    // The request must go to the path the catalogue listed, with nothing added or rewritten.
    EXPECT_EQ(QUrl(artifact.url).path().toUtf8(), sent.rawTarget);
    EXPECT_EQ(sent.header("User-Agent"), "ZantriViewer/1.0");
}

// A cancel while the whole image waits for its digest (every thread of the pool held) ends the
// download at once as cancelled, not as a wrong digest, and leaves nothing.
TEST_F(FirmwareApiDownload, ACancelWhileTheImageIsHashedEndsItAsCancelled) {
    test::HeldThreadPool pool;
    ASSERT_TRUE(pool.isHeld());
    auto cancel = std::make_shared<CancelToken>();
    FirmwareDownloadRequest asked = request(artifact);
    // request leaves the token null, so it is set on a copy before the download starts.
    asked.cancel = cancel;
    auto downloading = rig.repository->downloadArtifact(asked);
    ASSERT_TRUE(
        test::waitUntil([&] { return !progress.isEmpty() && progress.last().first == *artifact.size; }));
    cancel->cancel();
    // Checked while the pool is still held: the end cannot come from a finished digest, only from
    // the cancel.
    EXPECT_TRUE(test::waitUntil([&] { return downloading.isReady(); })) << "the wait ends with the cancel";
    pool.release();
    const QString text = errorOf([&] { await(std::move(downloading)); });
    EXPECT_TRUE(text.startsWith(QStringLiteral("HttpException [request cancelled]"))) << text.toStdString();
    // The bytes had all arrived by then, so this shows that a complete but unverified image is
    // removed too.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

// Each case runs twice, into an empty folder and over an existing file. The second run shows that
// the target is replaced only after the check has passed, so a failed update does not cost the
// user the earlier file.
TEST_F(FirmwareApiDownload, FailuresLeaveNothingAndKeepAnEarlierFile) {
    struct Case {
        const char* name;
        // Changes what the peer sends, while claim below changes what the request says about the
        // file. Either may be empty, and the loop calls only the one that is set.
        std::function<void(Fault&)> shape;
        std::function<void(FirmwareArtifact&)> claim;
        QString text;
    };
    const QList<Case> cases = {
        {"cut body", [](Fault& f) { f.cutAfter = 100; }, {}, {}},
        {"wrong digest",
         [](Fault& f) { f.wrongDigest = true; },
         {},
         QStringLiteral("Bad state: Firmware download failed verification: saved.img")},
        {"404", [](Fault& f) { f.status = 404; }, {}, QStringLiteral("HttpException [bad response]")},
        {"size differs",
         {},
         [](FirmwareArtifact& a) { a.size = *a.size + 1; },
         QStringLiteral("Bad state: Firmware download failed verification: saved.img")},
        {"digest differs",
         {},
         [](FirmwareArtifact& a) { a.sha256 = QString(64, QLatin1Char('0')); },
         QStringLiteral("Bad state: Firmware download failed verification: saved.img")},
    };
    for (const bool earlier : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (earlier ? " over an earlier file" : ""));
            // Starts each case without the file of the one before, which is needed for the runs
            // that expect an empty folder.
            QFile::remove(target);
            if (earlier) {
                QFile old(target);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("earlier");
            }
            // Limited to the file paths, so catalogue requests would still be answered properly.
            Fault fault{QStringLiteral("/files/*"), 1};
            if (c.shape) c.shape(fault);
            rig.peer.setFaults({fault});
            FirmwareArtifact claimed = artifact;
            if (c.claim) c.claim(claimed);
            const QString text = errorOf([&] { await(rig.repository->downloadArtifact(request(claimed))); });
            EXPECT_NE(text, "<no error>");
            if (!c.text.isEmpty()) {
                EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
            }
            if (earlier) {
                QFile old(target);
                ASSERT_TRUE(old.open(QIODevice::ReadOnly));
                // The earlier content must be unchanged, not merely present: a file opened for
                // writing too soon would already have lost it.
                EXPECT_EQ(old.readAll(), "earlier");
                EXPECT_EQ(leftovers(), QStringList{"saved.img"});
            } else {
                EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();
            }
        }
    }
}

// The catalogue's size and digest are the image's: one sent compressed (gzip, raw deflate, gzip in
// two members) is saved as the image itself and passes its check; a changed image still fails it.
TEST_F(FirmwareApiDownload, AnImageSentCompressedIsSavedAsItselfAndVerified) {
    const QByteArray image = *rig.peer.artifactBytes(artifact.artifactName);
    // Each encoding is tried with the true image and with a changed one, so a pass cannot come
    // from the check being skipped for compressed bodies.
    for (const char* encoding : {"", "gzip", "deflate", "gzip-members"}) {
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(std::string(*encoding ? encoding : "identity") + (changed ? ", changed" : ""));
            QFile::remove(target);
            // The entries of the previous run would otherwise remain, and the last one could be
            // taken for this run's.
            progress.clear();
            Fault fault{QStringLiteral("/files/*"), 1};
            fault.encoding = QString::fromLatin1(encoding);
            fault.wrongDigest = changed;
            rig.peer.setFaults({fault});
            const QString text = errorOf([&] { await(rig.repository->downloadArtifact(request(artifact))); });
            // Confirms from the peer's record that the encoding was really applied; a plain answer
            // would pass the rest without testing decompression.
            ASSERT_EQ(rig.peer.requests().last().fault.contains(QStringLiteral("encoding")), *encoding != 0);
            if (changed) {
                EXPECT_EQ(text, "Bad state: Firmware download failed verification: saved.img");
                EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();
                continue;
            }
            EXPECT_EQ(text, "<no error>");
            QFile saved(target);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            // Compared with the uncompressed image, so decoding has to happen before the file is
            // saved. With two gzip members this also shows that reading goes on after the first
            // one ends.
            EXPECT_EQ(saved.readAll(), image);
            EXPECT_EQ(leftovers(), QStringList{"saved.img"});
            // The progress counts the body as it came, to the length its answer announced.
            ASSERT_FALSE(progress.isEmpty());
            // Received and total count the same thing, so they meet at the end even when the body
            // is shorter than the image.
            EXPECT_EQ(progress.last().first, progress.last().second);
            if (*encoding) {
                EXPECT_LT(progress.last().second, image.size()) << "it came compressed";
            }
        }
    }
}

// An artifact listed as 4,096 bytes may stream a gigabyte; a redirect may point anywhere; a
// trickle may never end. Each ends early, with its reason, and leaves nothing behind.
TEST_F(FirmwareApiDownload, HostileArtifactsEndEarlyAndLeaveNothing) {
    fwpeer::FirmwareCataloguePeer elsewhere;
    QString error;
    ASSERT_TRUE(elsewhere.start(QStringLiteral("127.0.0.2"), 0, &error)) << error.toStdString();
    // Only the limit on the whole download is named; the other limits keep their defaults.
    rig.useLimits({.downloadTimeoutMs = 400});
    // The expected texts below contain 4096, so a changed image in the peer fails here with a
    // clear cause.
    ASSERT_EQ(artifact.size, std::optional<qint64>(4096));
    struct Case {
        const char* name;
        std::function<void(Fault&)> shape;
        QString text;
    };
    // The listed size of the artifact serves as the limit for its download, which is why the
    // flood's own size does not appear in the message.
    const QString limit = QStringLiteral(" is larger than its limit of 4096 bytes");
    const QList<Case> cases = {
        {"1 GB announced", [](Fault& f) { f.floodBytes = qint64(1) << 30; },
         QStringLiteral("HttpException [answer too large]: Download of ") + artifact.url + limit},
        {"1 GB unannounced", [](Fault& f) { f.floodBytes = qint64(1) << 30, f.floodUnannounced = true; },
         QStringLiteral("HttpException [answer too large]: Download of ") + artifact.url + limit},
        {"redirect", [&](Fault& f) { f.redirectTo = elsewhere.baseUrl() + QStringLiteral("/files/x.img"); },
         QStringLiteral("HttpException [bad response]: Refused redirect (HTTP 302) from ") + artifact.url +
             QStringLiteral(" to ") + elsewhere.baseUrl() + QStringLiteral("/files/x.img")},
        {"trickle", [](Fault& f) { f.trickleMs = 50; },
         QStringLiteral("HttpException [transfer timeout]: The download took longer than 400 ms")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fault fault{QStringLiteral("/files/*"), 1};
        c.shape(fault);
        rig.peer.setFaults({fault});
        const QString text =
            errorOf([&] { await(rig.repository->downloadArtifact(request(artifact)), 20000); });
        EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();
    }
    // Gives writes and connections still under way time to show up before the peers are asked
    // about them.
    settle();
    EXPECT_EQ(rig.peer.floodsWrittenThrough(), 0) << "neither flood was read through";
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

// Cancels in the middle of the body, unlike the earlier test that cancels after it. The slow
// trickle keeps the transfer open long enough for this.
TEST_F(FirmwareApiDownload, ACancelEndsTheDownloadAndLeavesNothing) {
    Fault trickle{QStringLiteral("/files/*"), 1};
    trickle.trickleMs = 20;
    rig.peer.setFaults({trickle});
    FirmwareDownloadRequest r = request(artifact);
    auto token = std::make_shared<CancelToken>();
    r.cancel = token;
    auto download = rig.repository->downloadArtifact(r);
    // Waits for a progress entry above zero, so the cancel meets a transfer that has really begun
    // and has something to clean up.
    ASSERT_TRUE(waitUntil([&] { return !progress.isEmpty() && progress.last().first > 0; }));
    token->cancel();
    const QString text = errorOf([&] { await(std::move(download), 5000); });
    EXPECT_EQ(text, "HttpException [request cancelled]: Download of " + artifact.url + " cancelled");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();
}

// The last segment of the URL is preferred, then the artifact's name, then firmware.bin. A
// candidate is passed over when it could lead out of the folder.
TEST(FirmwareApiFileNames, PlainNamesOnly) {
    struct Case {
        const char* url;
        const char* artifact;
        const char* name;
    };
    // Segments are judged after decoding: %2E%2E becomes two dots and %5C a backslash, so both
    // fall back to good.bin. When the URL has no segment and the artifact is "../evil", neither
    // will do and the fixed name is used.
    const QList<Case> cases = {
        {"https://h/files/HZC_uvc_2.2.0.img", "x.img", "HZC_uvc_2.2.0.img"},
        {"https://h/", "HZC_sensor.bin", "HZC_sensor.bin"},
        {"https://h/files/..", "good.bin", "good.bin"},
        {"https://h/files/%2E%2E", "good.bin", "good.bin"},
        {"https://h/files/a%5Cb", "good.bin", "good.bin"},
        {"https://h/", "../evil", "firmware.bin"},
        {"https://h/", "", "firmware.bin"},
        {"https://h/files/noext", "", "noext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(FirmwareDownloadRules::fileNameForArtifact(QString::fromLatin1(c.url),
                                                             QString::fromLatin1(c.artifact)),
                  QString::fromLatin1(c.name));
    }
    // A name without a dot counts as bin, and with several dots only the part after the last one
    // counts, so a.tar.img gives img.
    EXPECT_EQ(FirmwareDownloadRules::extensionOf(QStringLiteral("noext")), "bin");
    EXPECT_EQ(FirmwareDownloadRules::extensionOf(QStringLiteral("a.tar.img")), "img");
}

}  // namespace
}  // namespace zv::test

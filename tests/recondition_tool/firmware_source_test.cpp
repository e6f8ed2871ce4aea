/*
 * Tests how recondition firmware images are found: the policy's folder and name rules, the cache
 * of downloaded images, the built-in images checked against SHA256SUMS, and the resolver that
 * tries the online source before the built-in one. The cache tests hand a fake download to the
 * store, most built-in tests write a private asset tree with its manifest, and the resolver tests
 * join both sources over a catalogue peer on loopback. Many failures are compared by their full
 * text, so rewording a message breaks tests here. A held thread pool shows which work waits for
 * the pool.
 */
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/services/http_client.h"
#include "core/utils/file_utils.h"
#include "features/firmware_management/data/datasources/firmware_api_datasource.h"
#include "features/firmware_management/domain/repositories/firmware_repository.h"
#include "features/recondition_tool/data/services/bundled_recondition_firmware_source.h"
#include "features/recondition_tool/data/services/online_recondition_firmware_source.h"
#include "features/recondition_tool/data/services/recondition_firmware_cache_store.h"
#include "features/recondition_tool/data/services/recondition_firmware_downloads.h"
#include "features/recondition_tool/data/services/recondition_firmware_resolver_impl.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"
#include "features/recondition_tool/domain/services/recondition_camera_series_policy.h"
#include "firmware_catalogue_peer.h"
#include "recondition_fakes.h"
#include "support/fifo_watchdog.h"
#include "support/held_thread_pool.h"
#include "support/log_capture.h"
#include "support/test_support.h"

using namespace zv;
using namespace zv::test;

namespace {

// Gives 64 lower-case hex digits, which serve both as the digest column of the manifest and as the
// listed digest of a cache request.
QByteArray sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Creates missing parent folders first, since QFile does not. WriteOnly on its own truncates, so
// writing to an existing path replaces its content; the tampering tests rely on that. A failed
// open or a short write gives false.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so a startsWith check on the result
// fails in either case.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A download operation that writes the given bytes and counts its calls.
struct FakeDownload {
    // Shared pointers, because the lambda from fn() outlives the call that made it: a test can
    // change the bytes or read the count after handing the operation out, and both sides see the
    // same values.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::shared_ptr<QByteArray> bytes = std::make_shared<QByteArray>("ZVFW1 kind=uvc version=1\n");
    ReconditionFirmwareCacheStore::Download fn() const {
        // Captures of a coroutine lambda live in the closure, not in the coroutine frame. The body
        // has no co_await, so the count and the file are done before the call returns; with a
        // suspension point the closure would have to outlive the task.
        return [calls = calls, bytes = bytes](FirmwareDownloadRequest r) -> QCoro::Task<void> {
            ++*calls;
            writeFile(r.savePath, *bytes);
            co_return;
        };
    }
};

// Leaves digest and size unset; a test that needs them fills them in. The cached file takes its
// name from the URL: with .../HZA_4.0.1.img the tests expect HZA_4.0.1.img and not artifact.img.
ReconditionCacheRequest usbRequest(const QString& url, const QString& product = QStringLiteral("HZA")) {
    ReconditionCacheRequest r;
    r.artifactName = QStringLiteral("artifact.img");
    r.kind = ReconditionFirmwareKind::usb;
    r.productFolderName = product;
    r.url = url;
    return r;
}

// A private asset tree: files below <root>/assets/firmware and their SHA256SUMS.
struct AssetTree {
    const ReconditionCameraSeriesPolicy policy{};
    QTemporaryDir dir;
    QStringList manifest;
    QString root() const { return dir.path(); }
    // Rewrites the whole manifest on each call, so it matches the files added so far. With
    // recorded false the file exists but gets no line, which is how a test makes an unknown image.
    // To damage a listed image use writeFile instead: calling add again would record the new
    // digest as well.
    QString add(const QString& rel, const QByteArray& bytes, bool recorded = true) {
        const QString path = dir.filePath(QStringLiteral("assets/firmware/") + rel);
        writeFile(path, bytes);
        // The + operators bind tighter than <<, so one string is appended: 64 hex digits, two
        // spaces, then the path relative to assets/firmware, for example uvc_firmware/hzc.img.
        if (recorded) manifest << QString::fromLatin1(sha256Hex(bytes)) + QStringLiteral("  ") + rel;
        writeFile(dir.filePath(QStringLiteral("assets/firmware/SHA256SUMS")),
                  manifest.join(QLatin1Char('\n')).toUtf8());
        return path;
    }
    // The path function holds its own copy of the root, so it does not refer back to the tree, but
    // the files still vanish with the QTemporaryDir. A relative path such as
    // assets/firmware/SHA256SUMS is put below the root, while an absolute one passes unchanged.
    BundledReconditionFirmwareSource source() const {
        const QString r = root();
        return BundledReconditionFirmwareSource(
            policy, [r](const QString& p) { return QDir::isAbsolutePath(p) ? p : r + QLatin1Char('/') + p; });
    }
};

// Catches E and types derived from it; another exception escapes and fails the test. When nothing
// is thrown the placeholder text comes back, so a missing failure shows up as an ordinary text
// mismatch.
template <class E, class F>
QString failureText(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.toText();
    }
    return QStringLiteral("<no failure>");
}

}  // namespace

// Pins the strings that the cache and built-in sources turn into folders, so a changed rule shows
// here before it shows as a missing directory.
TEST(ReconditionSourcePolicy, FoldersNamesSeedsAndMcuOrder) {
    ReconditionCameraSeriesPolicy policy;
    EXPECT_EQ(policy.bundledUsbFirmwareDirectory(CameraSeries::hzb),
              QStringLiteral("assets/firmware/uvc_kroa_firmware"));
    EXPECT_EQ(policy.bundledUsbFirmwareDirectory(CameraSeries::uvcPdbGm2),
              QStringLiteral("assets/firmware/uvc_pda_gm2_firmware"));
    // Surrounding blanks go first, then an upper-case -C ending. The two checks after this one
    // show the limits: -M names a different image and stays, and a lower-case -c is not taken for
    // the suffix.
    EXPECT_EQ(policy.normalizeBundledSensorProductName(QStringLiteral(" KROA-AR0144-C ")),
              QStringLiteral("KROA-AR0144"));
    EXPECT_EQ(policy.normalizeBundledSensorProductName(QStringLiteral("KROA-AR0144-M")),
              QStringLiteral("KROA-AR0144-M"));
    EXPECT_EQ(policy.normalizeBundledSensorProductName(QStringLiteral("KROA-AR0144-c")),
              QStringLiteral("KROA-AR0144-c"));
    // The directory is built from the normalised name: HZA-AR0144-C looks in HZA-AR0144, with the
    // MCU folder added last.
    EXPECT_EQ(policy.bundledSensorFirmwareDirectory(QStringLiteral("HZA-AR0144-C"), QStringLiteral("NXP")),
              QStringLiteral("assets/firmware/isp_firmware/HZA-AR0144/NXP"));
    // A series without seeds needs no pre-flash; asking the sources for its pre-flash images
    // raises UnsupportedError, as later tests check.
    EXPECT_TRUE(policy.preFlashSeeds(CameraSeries::hzc).isEmpty());
    const auto seeds = policy.preFlashSeeds(CameraSeries::uvcPda3);
    // Fatal on purpose, as the next lines index both seeds.
    ASSERT_EQ(seeds.size(), 2);
    // A seed carries two names for one image: KROA-AR0144-C is the product folder seen in the
    // online cache path, KROA-AR0144 the built-in folder. The third value is the MCU folder.
    EXPECT_EQ(seeds[0], (PreFlashFirmwareSeed{QStringLiteral("KROA-AR0144-C"), QStringLiteral("KROA-AR0144"),
                                              QStringLiteral("TI")}));
    // No MCU folder for the second seed: its built-in image lies directly in the product folder,
    // and its cached copy goes below "none".
    EXPECT_FALSE(seeds[1].mcuSubDir);
    // Filters as well as sorts. The match is case-sensitive, so "docs" and "ti" both drop out, and
    // TI comes before NXP although NXP was passed first.
    EXPECT_EQ(McuFirmwareSubDir::sortByFallbackOrder({QStringLiteral("NXP"), QStringLiteral("docs"),
                                                      QStringLiteral("TI"), QStringLiteral("ti")}),
              (QStringList{"TI", "NXP"}));
    // The name is trimmed and the colour upper-cased before they are joined, so " KROA-AR0144 "
    // and "c" give KROA-AR0144-C. The next two checks cover a name that already ends in a colour,
    // which is kept as it is, and a blank colour, which adds nothing.
    EXPECT_EQ(ReconditionFirmwareResolverImpl::composeApiProductName(QStringLiteral(" KROA-AR0144 "),
                                                                     QStringLiteral("c")),
              QStringLiteral("KROA-AR0144-C"));
    EXPECT_EQ(ReconditionFirmwareResolverImpl::composeApiProductName(QStringLiteral("KROA-AR0144-m"),
                                                                     QStringLiteral("C")),
              QStringLiteral("KROA-AR0144-m"));
    EXPECT_EQ(ReconditionFirmwareResolverImpl::composeApiProductName(QStringLiteral("KROA-AR0144"),
                                                                     QStringLiteral(" ")),
              QStringLiteral("KROA-AR0144"));
}

TEST(ReconditionSourceCache, FileNamesAndSegmentsStayInsideTheirFolder) {
    using S = ReconditionFirmwareCacheStore;
    const auto usb = ReconditionFirmwareKind::usb;
    // The last segment of the URL path wins over the artifact name and is percent-decoded:
    // fw%20new.img becomes "fw new.img".
    EXPECT_EQ(S::artifactFileName(QStringLiteral("a.img"), usb,
                                  QStringLiteral("http://127.0.0.1/files/fw%20new.img")),
              QStringLiteral("fw new.img"));
    // A name without an extension gets the one of its kind, .img for USB and .bin for sensor
    // images.
    EXPECT_EQ(S::artifactFileName(QStringLiteral("a.img"), usb, QStringLiteral("http://127.0.0.1/files/fw")),
              QStringLiteral("fw.img"));
    // When the URL yields no file name the artifact name is used, cut to its last segment:
    // sub/name becomes name, then name.bin.
    EXPECT_EQ(S::artifactFileName(QStringLiteral("sub/name"), ReconditionFirmwareKind::sensor,
                                  QStringLiteral("not a url")),
              QStringLiteral("name.bin"));
    // Decoding has to come before the cut at slashes. The segment ..%2F..%2Fx decodes to ../../x,
    // of which just x is kept; cutting first would let the decoded slashes through into the path.
    EXPECT_EQ(
        S::artifactFileName(QStringLiteral(".."), usb, QStringLiteral("http://127.0.0.1/files/..%2F..%2Fx")),
        QStringLiteral("x.img"));
    // Neither source gives a usable name here, as the URL path is empty and the artifact name is a
    // parent reference, so the fixed name "firmware" steps in.
    EXPECT_EQ(S::artifactFileName(QStringLiteral(".."), usb, QStringLiteral("http://127.0.0.1/")),
              QStringLiteral("firmware.img"));
    // A blank segment would drop a folder level and a dot segment would stay in place or climb, so
    // these become an underscore. The last case shows that trimming happens before the test for
    // dots.
    for (const char* bad : {"", " ", ".", "..", " .. "})
        EXPECT_EQ(S::sanitizeSegment(QString::fromUtf8(bad)), "_") << bad;
    // The outer blanks are trimmed away rather than replaced, and each of the nine separators and
    // reserved characters becomes one underscore.
    EXPECT_EQ(S::sanitizeSegment(QStringLiteral(" a/b\\c:d*e?f\"g<h>i|j ")),
              QStringLiteral("a_b_c_d_e_f_g_h_i_j"));

    QTemporaryDir home;
    ReconditionFirmwareCacheStore store([p = home.path()] { return p; });
    ReconditionCacheRequest r =
        usbRequest(QStringLiteral("http://127.0.0.1/files/x.img"), QStringLiteral(".."));
    r.channel = ReconditionFirmwareChannel::beta;
    // The layout is root, recondition, kind, channel, product. A USB path stops there; a sensor
    // path has one more level for the MCU folder.
    EXPECT_EQ(store.artifactDirectory(r), home.path() + QStringLiteral("/recondition/usb/beta/_"));
    r.kind = ReconditionFirmwareKind::sensor;
    r.mcuSubDir = QStringLiteral("..");
    EXPECT_EQ(store.artifactDirectory(r), home.path() + QStringLiteral("/recondition/sensor/beta/_/_"));
    // An unset MCU folder gives "none" and an unusable one gives "_", so the two cases do not
    // share a folder.
    r.mcuSubDir.reset();
    EXPECT_EQ(store.artifactDirectory(r), home.path() + QStringLiteral("/recondition/sensor/beta/_/none"));

    // Whatever the names, the download lands below the root.
    FakeDownload download;
    const QString path = await(store.cacheArtifact(r, download.fn()));
    // cleanPath resolves any .. parts first; without it a path that begins below the root and then
    // climbs out would still pass the prefix check.
    EXPECT_TRUE(QDir::cleanPath(path).startsWith(home.path() + QStringLiteral("/recondition/")));
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(ReconditionSourceCache, ReusesOnlyAMatchingCopyAndKeepsOneFilePerFolder) {
    QTemporaryDir home;
    ReconditionFirmwareCacheStore store([p = home.path()] { return p; });
    FakeDownload download;
    ReconditionCacheRequest r = usbRequest(QStringLiteral("http://127.0.0.1/files/HZA_4.0.1.img"));
    const QString dir = store.artifactDirectory(r);
    // Three leftovers in the artifact's folder: another version, a partial download of the same
    // name and a subfolder. Caching must clear the two files and keep the folder.
    writeFile(dir + QStringLiteral("/HZA_4.0.0.img"), "old image");
    writeFile(dir + QStringLiteral("/HZA_4.0.1.img.part"), "stale part");
    QDir().mkpath(dir + QStringLiteral("/keep"));

    // Digest of exactly what the fake will write, so that the copy it leaves counts as a match on
    // the next call.
    r.sha256 = QString::fromLatin1(sha256Hex(*download.bytes));
    const QString first = await(store.cacheArtifact(r, download.fn()));
    EXPECT_EQ(first, dir + QStringLiteral("/HZA_4.0.1.img"));
    EXPECT_EQ(*download.calls, 1);
    // QDir::Files leaves the subfolder out of the listing, which is why it gets its own check
    // below.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"HZA_4.0.1.img"});
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/keep")).isDir());

    // Same digest: reused. A republished artifact (new digest): downloaded again.
    await(store.cacheArtifact(r, download.fn()));
    EXPECT_EQ(*download.calls, 1);
    *download.bytes = "ZVFW1 kind=uvc version=2\n";
    // The URL and file name stay the same, so the digest alone tells the store that its copy is
    // out of date.
    r.sha256 = QString::fromLatin1(sha256Hex(*download.bytes));
    await(store.cacheArtifact(r, download.fn()));
    EXPECT_EQ(*download.calls, 2);
    EXPECT_EQ(readFile(first), *download.bytes);

    // Without a digest any non-empty copy with the kind's extension (any case) is reused.
    ReconditionCacheRequest sensor = r;
    sensor.kind = ReconditionFirmwareKind::sensor;
    sensor.sha256.reset();
    sensor.url = QStringLiteral("http://127.0.0.1/files/S.BIN");
    // The cached text differs from what the fake would write. Reuse is therefore decided without
    // looking at the content, and the unchanged count of 2 proves it.
    writeFile(store.artifactDirectory(sensor) + QStringLiteral("/S.BIN"), "cached");
    await(store.cacheArtifact(sensor, download.fn()));
    EXPECT_EQ(*download.calls, 2);
    // An empty copy is the exception to reuse without a digest: the count goes from 2 to 3.
    writeFile(store.artifactDirectory(sensor) + QStringLiteral("/S.BIN"), "");
    await(store.cacheArtifact(sensor, download.fn()));
    EXPECT_EQ(*download.calls, 3);

    // A download that leaves nothing is refused.
    *download.bytes = "";
    // No SHA-256 digest equals "00", so the existing copy cannot be reused and the empty download
    // is reached. The expected message names the .part path, which shows that the check is made on
    // the download under its temporary name.
    r.sha256 = QStringLiteral("00");
    const QString text = failureText<StateError>([&] { await(store.cacheArtifact(r, download.fn())); });
    EXPECT_EQ(text, QStringLiteral("Bad state: Downloaded firmware artifact is invalid: ") + first +
                        QStringLiteral(".part"));

    // The root is asked for when an artifact is cached, not when the store is built: this store is
    // constructed while HOME is still set, and the failure comes from cacheArtifact.
    ReconditionFirmwareCacheStore noHome([] { return ReconditionFirmwareCachePathResolver::resolve(); });
    const QByteArray savedHome = qgetenv("HOME");
    qunsetenv("HOME");
    const QString missing = failureText<StateError>([&] { await(noHome.cacheArtifact(r, download.fn())); });
    // HOME belongs to the whole process, so it is put back before the result is checked.
    qputenv("HOME", savedHome);
    EXPECT_EQ(missing, QStringLiteral("Bad state: HOME environment variable not found."));
}

// A folder or pipe where the cache keeps the image is neither reused nor replaced: the caching fails at
// once naming the path and what is there, downloads nothing and leaves it as it is.
TEST(ReconditionSourceCache, SomethingOtherThanAFileInTheImagesPlaceIsNamedAndLeftAlone) {
    QTemporaryDir home;
    ReconditionFirmwareCacheStore store([p = home.path()] { return p; });
    FakeDownload download;
    const ReconditionCacheRequest r = usbRequest(QStringLiteral("http://127.0.0.1/files/HZA_4.0.1.img"));
    const QString target = store.artifactDirectory(r) + QStringLiteral("/HZA_4.0.1.img");
    ASSERT_TRUE(QDir().mkpath(store.artifactDirectory(r)));
    // mkfifo, lstat and unlink need the path in the file system's encoding. Keeping the bytes in a
    // named variable keeps the pointer from constData() valid throughout the test.
    const QByteArray native = QFile::encodeName(target);
    struct Case {
        const char* what;
        std::function<bool()> make;
        QString why;
        bool isFolder;
    };
    const Case cases[] = {
        {"a folder", [&] { return QDir().mkpath(target); }, "it is a folder, not a regular file", true},
        {"a pipe", [&] { return ::mkfifo(native.constData(), 0600) == 0; },
         "it is a named pipe (FIFO), not a regular file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        // Opening a pipe for reading can block until something opens it for writing, so the
        // watchdog is set up around the caching call once the obstacle is in place.
        const FifoWatchdog watchdog({target}, "caching an artifact");
        EXPECT_EQ(failureText<ReconditionFirmwareCacheException>(
                      [&] { await(store.cacheArtifact(r, download.fn())); }),
                  QStringLiteral("Cached firmware ") + target + QStringLiteral(" cannot be used: ") + c.why);
        EXPECT_EQ(*download.calls, 0);
        // lstat examines the entry itself without opening it, so it does not block on the pipe,
        // and a symbolic link put in its place would not pass for the original.
        struct stat info {};
        ASSERT_EQ(::lstat(native.constData(), &info), 0) << "left where it is";
        // Both cases use the same path, so the obstacle must go before the next one is made;
        // mkfifo, for one, fails when the name exists.
        if (c.isFolder) {
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            ASSERT_TRUE(QDir(target).removeRecursively());
        } else {
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
            ASSERT_EQ(::unlink(native.constData()), 0);
        }
    }
}

// A cached copy is judged by its size before anything is read, and its digest is read on the pool:
// a copy larger than any firmware image is logged with its path and size and downloaded again (also
// when the catalogue lists no digest), as is one whose size differs from the listed one; a matching
// copy is hashed while the caching waits, and reused.
TEST(ReconditionSourceCache, ACachedCopyIsJudgedByItsSizeFirstAndHashedOffTheWindowsThread) {
    LogCapture logs;
    QTemporaryDir home;
    ReconditionFirmwareCacheStore store([p = home.path()] { return p; });
    FakeDownload download;
    ReconditionCacheRequest r = usbRequest(QStringLiteral("http://127.0.0.1/files/HZA_4.0.1.img"));
    const QString target = store.artifactDirectory(r) + QStringLiteral("/HZA_4.0.1.img");
    ASSERT_TRUE(QDir().mkpath(store.artifactDirectory(r)));
    // 32 MiB, well below the 256 MiB bound, so a copy of this size is refused or accepted by the
    // listing alone.
    constexpr qint64 kLarge = qint64(32) * 1024 * 1024;
    // Holes in a sparse file read back as zero bytes, so this is the true digest of the kLarge
    // files made below. It lets the size mismatch case prove that size alone causes the download,
    // since the digest would have matched.
    const QString zeros = QString::fromLatin1(sha256Hex(QByteArray(kLarge, '\0')));
    // One byte past the bound. To the nearest tenth that would print as 256.0 MiB, so the expected
    // 256.1 means the size is rounded up and never reads as equal to the limit.
    const qint64 over = ReconditionFirmwareCacheStore::kMaxCachedImageBytes + 1;
    const QString tooLarge = QStringLiteral("Cached firmware ") + target +
                             QStringLiteral(
                                 " is not used: it is 256.1 MiB, larger than any firmware image "
                                 "(256 MiB); it is downloaded again");
    const struct {
        const char* what;
        qint64 size;  // of holes
        std::optional<qint64> listed;
        std::optional<QString> sha256;
        // True when the digest has to be read, which means the caching must still be waiting while
        // the pool is held.
        bool hashed;
        bool downloaded;
        // Empty means that no warning is expected: a copy that differs from the listed size is
        // replaced silently, whereas one over the bound is reported.
        QString logged;
    } cases[] = {
        {"over the bound, a digest listed", over, std::nullopt, zeros, false, true, tooLarge},
        {"over the bound, nothing listed", over, std::nullopt, std::nullopt, false, true, tooLarge},
        {"another size than listed", kLarge, kLarge - 1, zeros, false, true, {}},
        {"size and digest as listed", kLarge, kLarge, zeros, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        QFile::remove(target);
        {
            // The inner scope closes the file before the store looks at it. Resizing without
            // writing gives the size without filling the disk, even for the copy over 256 MiB.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(c.size));
        }
        r.size = c.listed;
        r.sha256 = c.sha256;
        const int downloadsBefore = *download.calls;
        // Held before the caching starts, so work handed to the pool cannot finish until release()
        // below.
        HeldThreadPool pool;
        ASSERT_TRUE(pool.isHeld());
        auto caching = store.cacheArtifact(r, download.fn());
        // A QCoro task runs at once up to its first suspension. With the pool held, a ready task
        // got through without a pooled hash, and an unready one in the last case is waiting for
        // it.
        EXPECT_EQ(caching.isReady(), !c.hashed) << (c.hashed ? "hashed on the caller's thread" : "read it");
        pool.release();
        EXPECT_EQ(await(std::move(caching)), target);
        EXPECT_EQ(*download.calls - downloadsBefore, c.downloaded ? 1 : 0);
        // The fake's 25 bytes replace a rejected copy, while a reused one keeps its 32 MiB. The
        // fake's bytes do not have the listed digest, so these cases test the decision to
        // download, not the downloaded content.
        EXPECT_EQ(QFileInfo(target).size(), c.downloaded ? download.bytes->size() : c.size);
        const auto told = logs.withPrefix(QStringLiteral("Cached firmware ") + target);
        EXPECT_EQ(told.size(), c.logged.isEmpty() ? 0u : 1u);
        if (!told.empty()) {
            EXPECT_EQ(told[0].message, c.logged);
            EXPECT_EQ(told[0].level, LogLevel::warning);
            // The message rounds the size for reading; the data field carries the exact byte
            // count.
            EXPECT_EQ(told[0].value(QStringLiteral("size")), QVariant(over));
        }
    }
}

// The asynchronous look-ups read the built-in images' digests on the pool: each waits while the
// pool is held, then hands out the checked files; a damaged image is still refused.
TEST(ReconditionSourceBundled, TheAsynchronousLookUpsHashOffTheWindowsThread) {
    AssetTree tree;
    const QString usb = tree.add(QStringLiteral("uvc_kroa_firmware/stable/kroa.img"), "kroa");
    const QString ti = tree.add(QStringLiteral("isp_firmware/HZA-AR0144/stable/TI/a.bin"), "ti");
    const QString nxp = tree.add(QStringLiteral("isp_firmware/HZA-AR0144/stable/NXP/b.bin"), "nxp");
    const QString preTi = tree.add(QStringLiteral("isp_firmware/KROA-AR0144/stable/TI/pre.bin"), "pre ti");
    const QString preKrob = tree.add(QStringLiteral("isp_firmware/KROB-AR0144/pre.bin"), "pre krob");
    const BundledReconditionFirmwareSource source = tree.source();
    {
        // The scope ends the hold before the last look-up of this test, which needs the pool to
        // run.
        HeldThreadPool pool;
        ASSERT_TRUE(pool.isHeld());
        auto usbLookUp = source.resolveUsbImgPath(CameraSeries::hza);
        // An empty MCU list stands for the default order, hence TI before NXP in the result below.
        auto sensorLookUp = source.resolveSensorBinPaths({}, QStringLiteral("HZA-AR0144"));
        auto preFlashLookUp = source.resolvePreFlashSensorBinPaths(CameraSeries::hzb);
        EXPECT_FALSE(usbLookUp.isReady());
        EXPECT_FALSE(sensorLookUp.isReady());
        EXPECT_FALSE(preFlashLookUp.isReady());
        // Must come before the awaits, because none of the three look-ups can finish while the
        // pool is held.
        pool.release();
        EXPECT_EQ(await(std::move(usbLookUp)), usb);
        EXPECT_EQ(await(std::move(sensorLookUp)), (QStringList{ti, nxp}));
        EXPECT_EQ(await(std::move(preFlashLookUp)), (QStringList{preTi, preKrob}));
    }
    // Written past AssetTree::add, so the manifest still has the digest of "nxp". One damaged
    // image fails the whole look-up, although the TI image beside it is sound.
    writeFile(nxp, "nxp, tampered");
    EXPECT_EQ(failureText<ReconditionFirmwareIntegrityException>(
                  [&] { await(source.resolveSensorBinPaths({}, QStringLiteral("HZA-AR0144"))); }),
              QStringLiteral("Built-in firmware is damaged: ") + nxp);
}

TEST(ReconditionSourceBundled, FolderRulesMcuOrderAndIntegrity) {
    AssetTree tree;
    // This folder has a stable subfolder and the next one does not; an image is looked for in
    // stable first and otherwise in the folder itself.
    const QString usbStable = tree.add(QStringLiteral("uvc_kroa_firmware/stable/kroa.img"), "kroa stable");
    tree.add(QStringLiteral("uvc_firmware/hzc.img"), "hzc plain");
    const QString ti = tree.add(QStringLiteral("isp_firmware/HZA-AR0144/stable/TI/a.bin"), "ti");
    // The NXP image exists both here and below stable. The look-up must return the stable one, so
    // this path is not expected in a result.
    const QString nxp = tree.add(QStringLiteral("isp_firmware/HZA-AR0144/NXP/b.bin"), "nxp");
    // Listed in the manifest and ending in .bin, yet not in an MCU folder, so it must not turn up
    // among the sensor images.
    tree.add(QStringLiteral("isp_firmware/HZA-AR0144/stable/docs/readme.bin"), "docs");
    tree.add(QStringLiteral("isp_firmware/HZA-AR0144/stable/NXP/b.bin"), "nxp stable");
    // With no MCU folders at all, the image in the product folder serves whichever MCU is asked
    // for; the TI request below gets this file.
    const QString single = tree.add(QStringLiteral("isp_firmware/HZC-AR0234/c.bin"), "single");
    const QString preTi = tree.add(QStringLiteral("isp_firmware/KROA-AR0144/stable/TI/pre.bin"), "pre ti");
    const QString preKrob = tree.add(QStringLiteral("isp_firmware/KROB-AR0144/pre.bin"), "pre krob");
    const BundledReconditionFirmwareSource source = tree.source();

    EXPECT_EQ(source.usbImgPath(CameraSeries::hza), usbStable);
    EXPECT_TRUE(source.usbImgPath(CameraSeries::hzc).endsWith(QStringLiteral("uvc_firmware/hzc.img")));
    // The caller's order is kept: NXP, TI comes back as NXP, TI and is not sorted into the
    // fallback order.
    EXPECT_EQ(
        source.sensorBinPaths({QStringLiteral("NXP"), QStringLiteral("TI")}, QStringLiteral("HZA-AR0144")),
        (QStringList{
            tree.root() + QStringLiteral("/assets/firmware/isp_firmware/HZA-AR0144/stable/NXP/b.bin"), ti}));
    // The colour suffix is dropped before the folder is looked up, and the empty list falls back
    // to TI first.
    EXPECT_EQ(source.sensorBinPaths({}, QStringLiteral("HZA-AR0144-C")).first(), ti);
    EXPECT_EQ(source.sensorBinPaths({QStringLiteral("TI")}, QStringLiteral("HZC-AR0234")),
              QStringList{single});
    EXPECT_EQ(source.preFlashSensorBinPaths(CameraSeries::hzb), (QStringList{preTi, preKrob}));
    (void)nxp;

    EXPECT_EQ(failureText<UnsupportedError>([&] { source.preFlashSensorBinPaths(CameraSeries::hzc); }),
              QStringLiteral("Unsupported operation: HZC does not require pre-flash sensor firmware"));
    EXPECT_TRUE(failureText<FileSystemException>([&] {
                    source.usbImgPath(CameraSeries::uvcPda3);
                }).startsWith(QStringLiteral("FileSystemException: Directory does not exist")));
    EXPECT_TRUE(failureText<FileSystemException>([&] {
                    source.sensorBinPaths({}, QStringLiteral("NOPE"));
                }).startsWith(QStringLiteral("FileSystemException: Directory does not exist")));

    // A changed byte, or a file the manifest does not know, is refused.
    writeFile(usbStable, "kroa stable, tampered");
    // The image was stored for hza above, but hzb reads the same folder, so the changed content is
    // noticed through either series.
    EXPECT_EQ(
        failureText<ReconditionFirmwareIntegrityException>([&] { source.usbImgPath(CameraSeries::hzb); }),
        QStringLiteral("Built-in firmware is damaged: ") + usbStable);
    // Left out of the manifest on purpose. An image without a recorded digest cannot be verified
    // and gets the same message as one whose digest differs.
    const QString unlisted = tree.add(QStringLiteral("uvc_pda_firmware/pda.img"), "pda", false);
    EXPECT_EQ(
        failureText<ReconditionFirmwareIntegrityException>([&] { source.usbImgPath(CameraSeries::uvcPdb3); }),
        QStringLiteral("Built-in firmware is damaged: ") + unlisted);
}

// The manifest and the images are read without waiting and within their bounds: a pipe, folder or
// oversized file in their place refuses the built-in firmware saying which file and why, rather than
// hanging the window or calling a sound image damaged.
TEST(ReconditionSourceBundled, AManifestOrImageThatIsNoBoundedRegularFileIsRefusedSayingWhy) {
    AssetTree tree;
    const QString image = tree.add(QStringLiteral("uvc_kroa_firmware/stable/kroa.img"), "kroa");
    const QString manifest = tree.dir.filePath(QStringLiteral("assets/firmware/SHA256SUMS"));
    // Kept so that the manifest can be restored byte for byte after each case.
    const QByteArray manifestText = readFile(manifest);
    // Swaps the image for a pipe once it was listed (the manifest is looked up after the listing).
    bool swapImageWhenListed = false;
    const QString r = tree.root();
    // Captures by reference, unlike AssetTree::source(), because the test switches the flag
    // between look-ups; the source must therefore not outlive these locals.
    const BundledReconditionFirmwareSource source(tree.policy, [&](const QString& p) {
        if (swapImageWhenListed && p == QLatin1String(BundledReconditionFirmwareSource::kManifestPath)) {
            // Cleared before the swap so that it happens once; otherwise the look-up at the end of
            // the loop would find the restored image replaced again.
            swapImageWhenListed = false;
            QFile::remove(image);
            ::mkfifo(QFile::encodeName(image).constData(), 0600);
        }
        return QDir::isAbsolutePath(p) ? p : r + QLatin1Char('/') + p;
    });
    // Sets a size without writing data, which makes a file one byte over a bound cheap to create.
    const auto sparse = [](const QString& path, qint64 size) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(size);
    };
    struct Case {
        const char* what;
        // Puts the obstacle in place and returns whether that worked. The swap case merely arms
        // the flag; its pipe appears during the look-up itself.
        std::function<bool()> make;
        QString text;
    };
    // The two prefixes tell which file was refused, and both differ from the "is damaged" text,
    // which is kept for a digest that does not match.
    const QString manifestRefused = QStringLiteral("Built-in firmware manifest cannot be read: ") + manifest;
    const QString imageRefused = QStringLiteral("Built-in firmware cannot be read: ") + image;
    const Case cases[] = {
        {"manifest a pipe",
         [&] {
             return QFile::remove(manifest) && ::mkfifo(QFile::encodeName(manifest).constData(), 0600) == 0;
         },
         manifestRefused + QStringLiteral(": it is a named pipe (FIFO), not a regular file")},
        {"manifest a folder", [&] { return QFile::remove(manifest) && QDir().mkpath(manifest); },
         manifestRefused + QStringLiteral(": it is a folder, not a regular file")},
        {"manifest too large",
         [&] { return sparse(manifest, BundledReconditionFirmwareSource::kMaxManifestBytes + 1); },
         manifestRefused + QStringLiteral(": it is larger than %1 bytes")
                               .arg(BundledReconditionFirmwareSource::kMaxManifestBytes)},
        {"image swapped for a pipe once listed", [&] { return swapImageWhenListed = true; },
         imageRefused + QStringLiteral(": it is a named pipe (FIFO), not a regular file")},
        {"image too large",
         [&] { return sparse(image, BundledReconditionFirmwareSource::kMaxImageBytes + 1); },
         imageRefused + QStringLiteral(": it is larger than %1 bytes")
                            .arg(BundledReconditionFirmwareSource::kMaxImageBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        {
            const FifoWatchdog watchdog({manifest, image}, "the built-in firmware look-up");
            EXPECT_EQ(failureText<ReconditionFirmwareIntegrityException>(
                          [&] { source.usbImgPath(CameraSeries::hza); }),
                      c.text);
        }
        // Put back as shipped.
        QDir(manifest).removeRecursively();
        // The folder case is dealt with by removeRecursively above, a pipe or oversized file by
        // this call, so the results are ignored. The old entries must be gone before writing, as
        // opening a pipe for writing can block too.
        QFile::remove(manifest);
        QFile::remove(image);
        ASSERT_TRUE(writeFile(manifest, manifestText) && writeFile(image, "kroa"));
        // Shows that the tree is sound again, so the next refusal can come only from its own
        // obstacle.
        ASSERT_EQ(source.usbImgPath(CameraSeries::hza), image);
    }
}

TEST(ReconditionSourceBundled, TheShippedFilesMatchTheirManifest) {
    const ReconditionCameraSeriesPolicy policy{};
    // No path function is passed, so the source uses its default way of finding the assets rather
    // than a private tree.
    BundledReconditionFirmwareSource shipped(policy);
    // Walks the enum by number from 0 to uvcPdbGm2. This needs the values in between to be
    // contiguous, and a series placed after uvcPdbGm2 would not be covered.
    for (int s = 0; s <= static_cast<int>(CameraSeries::uvcPdbGm2); ++s) {
        const auto series = static_cast<CameraSeries>(s);
        const QString usb = shipped.usbImgPath(series);
        // The digest was already checked inside usbImgPath, which throws on a mismatch. The header
        // check adds that the file is a USB image and not a sensor image listed in the wrong
        // folder.
        EXPECT_TRUE(readFile(usb).startsWith("ZVFW1 kind=uvc ")) << usb.toStdString();
        // Asked first because the pre-flash look-up throws for a series that does not need it.
        if (CameraSeriesX::needsSensorPreFlash(series)) {
            EXPECT_EQ(shipped.preFlashSensorBinPaths(series).size(), 2);
        }
    }
    const QStringList hza = shipped.sensorBinPaths({}, QStringLiteral("HZA-AR0144"));
    // Fatal on purpose, because front() on an empty list is undefined.
    ASSERT_EQ(hza.size(), 1);
    EXPECT_TRUE(readFile(hza.front()).startsWith("ZVFW1 kind=sensor "));
    // Read straight from the asset path and not through the source, so this checks the header but
    // not the manifest digest.
    EXPECT_TRUE(
        readFile(FileUtils::resolveAssetPath(QStringLiteral("assets/firmware/driver/CyBootProgrammer.img")))
            .startsWith("ZVFW1 kind=fx3boot "));
}

namespace {

// The resolver over the catalogue peer on loopback, a private cache and a private asset tree.
struct ResolverRig {
    fwpeer::FirmwareCataloguePeer peer;
    QTemporaryDir cacheRoot;
    AssetTree assets;
    std::shared_ptr<ReconditionGateway> gateway = std::make_shared<ReconditionGateway>();
    // Read through a lambda that holds the rig's address, so a test can change it after
    // construction and the next look-up follows. For the same reason the rig must stay where it
    // was built.
    ReconditionFirmwareMode mode = ReconditionFirmwareMode::normal;
    // Borrowed by the online source, so they go after the resolver.
    HttpClient http;
    std::shared_ptr<ReconditionFirmwareDownloads> downloads =
        std::make_shared<ReconditionFirmwareDownloads>();
    std::shared_ptr<ReconditionCameraSeriesPolicy> policy = std::make_shared<ReconditionCameraSeriesPolicy>();
    std::unique_ptr<FirmwareApiDatasourceImpl> api;
    std::unique_ptr<ReconditionFirmwareCacheStore> cache;
    std::unique_ptr<OnlineReconditionFirmwareSource> online;
    std::unique_ptr<BundledReconditionFirmwareSource> bundled;
    // Declared last so that the rig lets go of it first: members are destroyed in reverse order,
    // and the resolver is built on the sources above.
    std::shared_ptr<ReconditionFirmwareResolverImpl> resolver;

    // The default leaves ample time for the fake gateway to answer; the test of a silent device
    // passes 50 ms to keep the wait short.
    explicit ResolverRig(int checkProductTimeoutMs = 5000) {
        // Started before its base URL is taken, so that the datasource gets the address of a
        // running peer.
        peer.start();
        api = std::make_unique<FirmwareApiDatasourceImpl>(http, peer.baseUrl());
        cache = std::make_unique<ReconditionFirmwareCacheStore>([p = cacheRoot.path()] { return p; });
        online = std::make_unique<OnlineReconditionFirmwareSource>(*api, *cache, *policy, downloads.get());
        // The source keeps the root path and reads the tree when asked, so images a test adds
        // after building the rig are found.
        bundled = std::make_unique<BundledReconditionFirmwareSource>(assets.source());
        resolver = std::make_shared<ReconditionFirmwareResolverImpl>(
            *gateway, [this] { return mode; }, *online, *bundled, *policy, checkProductTimeoutMs);
    }
    // Counts requests with a "files" path segment, which are the image downloads. Catalogue
    // queries stay out, so an unchanged count means that the cache was used even though the
    // catalogue was asked again.
    int fileRequests() const {
        int n = 0;
        for (const auto& r : peer.requests()) n += r.pathSegments.contains(QStringLiteral("files")) ? 1 : 0;
        return n;
    }
};

// A null argument leaves the key out, while an empty string stores an empty value. The tests need
// both, since the resolver reports either one as missing.
EncodableMap productAnswer(const char* name, const char* color) {
    EncodableMap m;
    if (name) m.insert_or_assign("product_name", std::string(name));
    if (color) m.insert_or_assign("color_type", std::string(color));
    return m;
}

}  // namespace

TEST(ReconditionSourceResolver, DeveloperModeUsesTheBetaChannelAndTheCache) {
    LogCapture logs;
    ResolverRig rig;
    // Set after the rig is built, which also shows that the mode is read at look-up time.
    rig.mode = ReconditionFirmwareMode::developer;
    const QString path = await(rig.resolver->resolveUsbImgPath(CameraSeries::hza));
    // For a USB image the product folder is the series name, HZA, and developer mode selects the
    // beta level above it.
    EXPECT_EQ(QFileInfo(path).absolutePath(),
              rig.cacheRoot.path() + QStringLiteral("/recondition/usb/beta/HZA"));
    EXPECT_TRUE(readFile(path).startsWith("ZVFW1 kind=uvc version=4.1.0-beta"));
    const auto used = logs.find(QStringLiteral("Using online USB firmware 4.1.0-beta"));
    // Fatal on purpose, as the result is dereferenced on the next lines.
    ASSERT_TRUE(used);
    EXPECT_EQ(dataKeys(used->data), (QStringList{"series", "channel", "path"}));
    EXPECT_EQ(used->value(QStringLiteral("channel"))->toString(), QStringLiteral("beta"));

    // The catalogue still offers the same file: no second download.
    EXPECT_EQ(await(rig.resolver->resolveUsbImgPath(CameraSeries::hza)), path);
    EXPECT_EQ(rig.fileRequests(), 1);
}

TEST(ReconditionSourceResolver, SensorImagesFollowTheProductAndTheMcuAnswer) {
    ResolverRig rig;
    // The lower-case colour is raised when the name is composed, so the cache folder is
    // HZA-AR0144-C.
    rig.gateway->product = productAnswer("HZA-AR0144", "c");
    // The reported MCU decides the order: NXP leads here, and the TI image follows as the second
    // choice.
    rig.gateway->mcuCode = static_cast<int>(ZnMcuType::nxp);
    const QStringList paths =
        await(rig.resolver->resolveSensorBinPaths(ZnCameraHandle{3}, CameraSeries::hza));
    ASSERT_EQ(paths.size(), 2);
    EXPECT_TRUE(paths[0].contains(QStringLiteral("/recondition/sensor/stable/HZA-AR0144-C/NXP/")))
        << paths[0].toStdString();
    EXPECT_TRUE(paths[1].contains(QStringLiteral("/recondition/sensor/stable/HZA-AR0144-C/TI/")))
        << paths[1].toStdString();

    // Takes no camera handle: products and MCU folders come from the policy's seeds. The first
    // seed names TI and the second names no MCU, hence the "none" folder.
    const QStringList preFlash = await(rig.resolver->resolvePreFlashSensorBinPaths(CameraSeries::uvcPda3));
    ASSERT_EQ(preFlash.size(), 2);
    EXPECT_TRUE(preFlash[0].contains(QStringLiteral("/sensor/stable/KROA-AR0144-C/TI/")));
    EXPECT_TRUE(preFlash[1].contains(QStringLiteral("/sensor/stable/KROB-AR0144-C/none/")));
}

TEST(ReconditionSourceResolver, CatalogueFailuresFallBackToBuiltInFiles) {
    LogCapture logs;
    ResolverRig rig;
    // Stopped after the rig took its URL, so online look-ups have an address but nobody answers
    // there.
    rig.peer.stop();
    const QString usb = rig.assets.add(QStringLiteral("uvc_kroa_firmware/stable/k.img"), "k");
    const QString nxp = rig.assets.add(QStringLiteral("isp_firmware/HZA-AR0144/stable/NXP/n.bin"), "n");
    const QString ti = rig.assets.add(QStringLiteral("isp_firmware/HZA-AR0144/stable/TI/t.bin"), "t");

    EXPECT_EQ(await(rig.resolver->resolveUsbImgPath(CameraSeries::hzb)), usb);
    // Matched by prefix because the text after the colon is the network error, which is not fixed
    // here.
    const auto fallback = logs.withPrefix(
        QStringLiteral("Online resolve USB firmware failed, falling back to bundled firmware: "));
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].tag, QStringLiteral("ReconditionFirmwareResolverImpl"));
    EXPECT_TRUE(logs.find(QStringLiteral("Online resolve USB firmware stack trace")));

    // An unreadable MCU answer gives TI, NXP.
    rig.gateway->product = productAnswer("HZA-AR0144-C", "C");
    // Makes the MCU query fail after the product was read. This is not fatal, unlike a failed
    // product read: the name is enough to find the folder, and the default order covers both
    // boards.
    rig.gateway->failMcu = true;
    EXPECT_EQ(await(rig.resolver->resolveSensorBinPaths(ZnCameraHandle{3}, CameraSeries::hza)),
              (QStringList{ti, nxp}));
    EXPECT_TRUE(logs.find(QStringLiteral(
        "checkMcuType failed, falling back by MCU order: [TI, NXP], error: Exception: MCU unreadable")));

    // Falling back does not hide this error, as the built-in source has no pre-flash images to
    // offer for the series either.
    const QString hzc = failureText<UnsupportedError>(
        [&] { await(rig.resolver->resolvePreFlashSensorBinPaths(CameraSeries::hzc)); });
    EXPECT_EQ(hzc, QStringLiteral("Unsupported operation: HZC does not require pre-flash sensor firmware"));
    // When both sources fail, the caller sees the built-in source's error and not the network
    // error that came first.
    const QString none = failureText<FileSystemException>(
        [&] { await(rig.resolver->resolveUsbImgPath(CameraSeries::uvcPda3)); });
    EXPECT_TRUE(none.startsWith(QStringLiteral("FileSystemException: Directory does not exist")))
        << none.toStdString();
}

// A folder where the cache keeps the TI sensor image of a TI camera: the look-up does not go on with
// the NXP image alone (which does not run on the camera's board) but falls back to the built-in
// images, and the log names the folder and why it cannot be used.
TEST(ReconditionSourceResolver, ACachedImageSlotTakenByAFolderFallsBackNamingIt) {
    LogCapture logs;
    ResolverRig rig;
    rig.gateway->product = productAnswer("HZA-AR0144", "C");
    rig.gateway->mcuCode = static_cast<int>(ZnMcuType::ti);
    const QString ti = rig.assets.add(QStringLiteral("isp_firmware/HZA-AR0144/stable/TI/t.bin"), "t");
    const QString nxp = rig.assets.add(QStringLiteral("isp_firmware/HZA-AR0144/stable/NXP/n.bin"), "n");
    // A first look-up that succeeds online, to learn from its result where the cache keeps the TI
    // image.
    const QStringList online =
        await(rig.resolver->resolveSensorBinPaths(ZnCameraHandle{3}, CameraSeries::hza));
    ASSERT_EQ(online.size(), 2);
    ASSERT_TRUE(online[0].contains(QStringLiteral("/HZA-AR0144-C/TI/"))) << online[0].toStdString();
    // Taken after both images are cached, so a later download would raise the count.
    const int downloads = rig.fileRequests();
    // The folder takes the exact name of the cached file, so the next look-up meets it where it
    // expects the image.
    ASSERT_TRUE(QFile::remove(online[0]) && QDir().mkpath(online[0]));

    // Both paths are built-in ones: a failure on one image drops the online result as a whole
    // instead of mixing the two sources.
    EXPECT_EQ(await(rig.resolver->resolveSensorBinPaths(ZnCameraHandle{3}, CameraSeries::hza)),
              (QStringList{ti, nxp}));
    EXPECT_EQ(
        logs.withPrefix(QStringLiteral("Online resolve final sensor firmware failed, falling back to "
                                       "bundled firmware: Cached firmware ") +
                        online[0] + QStringLiteral(" cannot be used: it is a folder, not a regular file"))
            .size(),
        1u);
    EXPECT_TRUE(QFileInfo(online[0]).isDir()) << "left as it is";
    EXPECT_EQ(rig.fileRequests(), downloads) << "nothing downloaded for a place that cannot hold it";
}

// A download the user cancels ends the phase: no bundled file is taken instead, and neither the
// cache nor its folder keeps anything of the download.
TEST(ReconditionSourceResolver, ACancelledDownloadFailsWithoutFallbackAndLeavesNothing) {
    ResolverRig rig;
    // Present so that a wrong fallback would succeed: the look-up would then return this file and
    // failureText would give its placeholder instead of the cancellation.
    rig.assets.add(QStringLiteral("uvc_kroa_firmware/stable/k.img"), "k");
    fwpeer::Fault trickle{QStringLiteral("/files/*"), -1};
    trickle.trickleMs = 20;
    rig.peer.setFaults({trickle});
    auto resolving = rig.resolver->resolveUsbImgPath(CameraSeries::hzb);
    ASSERT_TRUE(waitUntil([&] { return rig.downloads->isDownloading(); }));
    // Waits until the peer has seen the request, so the cancel hits a running transfer and not one
    // still to be sent.
    ASSERT_TRUE(waitUntil([&] { return rig.fileRequests() == 1; }));
    // The condition is never true, so this waits out its 50 ms, room for about two pieces.
    waitUntil([] { return false; }, 50);  // a few pieces (one per 20 ms) arrive
    rig.downloads->cancel();
    const QString text = failureText<HttpException>([&] { await(std::move(resolving), 5000); });
    EXPECT_TRUE(text.startsWith("HttpException [request cancelled]: Download of ")) << text.toStdString();
    EXPECT_FALSE(rig.downloads->isDownloading());
    QStringList left;
    // Hidden files and subfolders are included so that a partial download is found wherever it
    // lies. Folders are not listed, so an empty cache folder does not count as a leftover.
    QDirIterator it(rig.cacheRoot.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) left << it.next();
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}

TEST(ReconditionSourceResolver, ProductReadFailuresHaveNoFallback) {
    // The gateway has no product set, so the 50 ms limit ends the read. The asset tree is empty,
    // and a fallback would have shown up as a FileSystemException instead of this error.
    ResolverRig hanging(50);  // checkProduct never answers
    EXPECT_EQ(failureText<ReconditionSdkException>([&] {
                  await(hanging.resolver->resolveSensorBinPaths(ZnCameraHandle{1}, CameraSeries::hzc));
              }),
              QStringLiteral("checkProduct timed out - device not responding over I2C"));

    ResolverRig rig;
    // The null colour leaves the key out of the answer altogether, while the name is valid, so
    // color_type alone is to blame.
    rig.gateway->product = productAnswer("HZC-AR0234", nullptr);
    EXPECT_EQ(failureText<ReconditionSdkDataException>(
                  [&] { await(rig.resolver->resolveSensorBinPaths(ZnCameraHandle{1}, CameraSeries::hzc)); }),
              QStringLiteral("Missing color_type in checkProduct result"));
    // Here the key is there but empty, which counts as missing too: an empty name could not select
    // a product folder.
    rig.gateway->product = productAnswer("", "C");
    EXPECT_EQ(failureText<ReconditionSdkDataException>(
                  [&] { await(rig.resolver->resolveSensorBinPaths(ZnCameraHandle{1}, CameraSeries::hzc)); }),
              QStringLiteral("Missing product_name in checkProduct result"));
    // The product answer is checked before the MCU is queried, so neither of the two bad answers
    // led to a second call to the device.
    EXPECT_FALSE(rig.gateway->calls.contains(QStringLiteral("checkMcuType")));
}

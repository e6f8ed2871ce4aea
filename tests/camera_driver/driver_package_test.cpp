/*
 * Takes an online driver package through its whole route against a registry peer on loopback: the
 * archive is downloaded and checked against its SHA-256, unpacked into a folder of its own, its
 * installer script located and its arguments built, and at the end one use case runs these steps
 * together. The archives for the unpacking tests are written here with libarchive, so they can
 * hold escaping names, links and devices. Work folders are made below a per-test parent, and
 * finding that parent empty afterwards is the shared proof that failures and dropped results leave
 * nothing behind. Errors are compared by their text, so rewording a message breaks these tests.
 */
#include <archive_entry.h>
#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <archive.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/async/cancel_token.h"
#include "core/errors/app_errors.h"
#include "core/services/http_client.h"
#include "core/utils/regular_file.h"
#include "features/camera_driver/data/datasources/driver_registry_api_client.h"
#include "features/camera_driver/data/repositories/driver_registry_repository_impl.h"
#include "features/camera_driver/data/services/online_driver_package_downloader.h"
#include "features/camera_driver/data/services/online_driver_package_extractor.h"
#include "features/camera_driver/domain/exceptions/online_driver_package_exceptions.h"
#include "features/camera_driver/domain/services/online_driver_installer_args.h"
#include "features/camera_driver/domain/usecases/prepare_driver_install_package.h"
#include "firmware_catalogue_peer.h"
#include "support/held_thread_pool.h"
#include "support/test_support.h"

namespace zv {
namespace {

using zv::test::await;

// The text of the error a task failed with, or "" when it did not fail.
template <class T>
QString failureOf(QCoro::Task<T>&& task) {
    // Awaiting inside the try is what turns the task's stored exception into a catchable one. An
    // exception that is not an AppError passes through and fails the test, so it cannot be
    // mistaken for "did not fail".
    try {
        await(std::move(task));
    } catch (const AppError& e) {
        return e.toText();
    }
    return QString();
}

int modeOf(const QString& path) {
    // lstat looks at the path itself rather than at what a link points to. The mask drops the file
    // type bits and keeps the permission, set-id and sticky bits, so an exact 0700 also rules out
    // the latter; -1 can never equal a real mode.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

bool isEmptyFolder(const QString& path) {
    // Hidden entries count too, otherwise a leftover whose name starts with a dot would go
    // unnoticed.
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

struct TarEntry {
    enum Kind { file, folder, symlink, hardlink, device };
    // The constructor lets a test list entries in braces and stop early: {"empty", TarEntry::file}
    // has no content, and a link passes {} for its content to reach the target.
    TarEntry(QString n, Kind k = file, QByteArray c = {}, QString target = {})
        : name(std::move(n)), kind(k), content(std::move(c)), linkTarget(std::move(target)) {}
    QString name;
    Kind kind = file;
    QByteArray content;
    QString linkTarget;
};

// Returns void because the ASSERT macros inside need it. A failed ASSERT leaves just this
// function, so the calling test goes on, but is already marked as failed.
void writeTarGz(const QString& path, const std::vector<TarEntry>& entries) {
    // The deleter frees the writer on the early returns of the ASSERTs as well.
    std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
    archive_write_add_filter_gzip(a.get());
    archive_write_set_format_pax_restricted(a.get());
    ASSERT_EQ(archive_write_open_filename(a.get(), QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const TarEntry& e : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                       archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.toUtf8().constData());
        // Everything is stored as executable on purpose: when an unpacked script turns out not to
        // be executable, the extractor must have ignored this mode.
        archive_entry_set_perm(entry.get(), 0755);
        switch (e.kind) {
            case TarEntry::file:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                // A tar header carries the length of the body that follows, so the size has to be
                // known before the header is written.
                archive_entry_set_size(entry.get(), e.content.size());
                break;
            case TarEntry::folder:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                break;
            case TarEntry::symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), e.linkTarget.toUtf8().constData());
                break;
            case TarEntry::hardlink:
                // A hard link is stored as a regular file entry with a link target. It gets no
                // size, since its content belongs to the entry it names.
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), e.linkTarget.toUtf8().constData());
                break;
            case TarEntry::device:
                archive_entry_set_filetype(entry.get(), AE_IFCHR);
                // The device exists as a header in the archive and nowhere on disk, so writing it
                // needs no special rights.
                archive_entry_set_rdev(entry.get(), makedev(1, 3));
                break;
        }
        ASSERT_EQ(archive_write_header(a.get(), entry.get()), ARCHIVE_OK) << e.name.toStdString();
        // Links, folders and devices end with their header; a body is written for files that have
        // one.
        if (e.kind == TarEntry::file && !e.content.isEmpty())
            archive_write_data(a.get(), e.content.constData(), size_t(e.content.size()));
    }
    // Closing writes the end of the archive and flushes the gzip stream, so the file is complete
    // before a test hands it on.
    archive_write_close(a.get());
}

// Work folders made below one test folder, so a test sees what stays behind.
DriverWorkFolderFactory foldersBelow(const QString& parent, const char* prefix) {
    // Each call makes a new folder, with the X's replaced by random characters. The parent path is
    // copied into the lambda but the prefix is kept as a bare pointer, so it must outlive the
    // factory; the callers here pass string literals.
    return [parent, prefix] {
        return std::make_unique<QTemporaryDir>(parent + QLatin1Char('/') + QString::fromLatin1(prefix) +
                                               "XXXXXX");
    };
}

// Gives each test a running peer, the true bytes of one package and a downloader whose folders
// land below `parent`. The expected digest and size are derived from those bytes, so a changed
// package needs no changed constants.
class DriverPackageDownload : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // The peer has to be running before baseUrl() is read, both for the downloader below and
        // for the address in artifact().
        ASSERT_TRUE(peer.start(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
        bytes = *peer.driverRegistry().packageBytes("zv_camera_driver.tar.gz");
        downloader = std::make_unique<OnlineDriverPackageDownloader>(
            http, peer.baseUrl(), OnlineDriverPackageDownloadLimits{},
            foldersBelow(parent.path(), "qb_online_driver_"));
    }
    // Describes the package correctly apart from leaving the file name unset, and does so afresh
    // on each call. A test can therefore spoil one field and know that this field caused the
    // failure.
    DriverPackageArtifact artifact() const {
        DriverPackageArtifact a;
        a.url = peer.baseUrl() + "/driver-packages/zv_camera_driver.tar.gz";
        a.sha256 = QString::fromLatin1(fwpeer::FirmwareCataloguePeer::sha256Hex(bytes));
        a.sizeBytes = bytes.size();
        return a;
    }

    // Members are destroyed from the bottom up, so the downloader goes before the client it was
    // given and before the folder it works in.
    fwpeer::FirmwareCataloguePeer peer;
    HttpClient http;
    QTemporaryDir parent;
    QByteArray bytes;
    std::unique_ptr<OnlineDriverPackageDownloader> downloader;
};

TEST_F(DriverPackageDownload, UpperCaseDigestAndNoSizeStillVerifyIntoAPrivateFolder) {
    DriverPackageArtifact a = artifact();
    a.sha256 = a.sha256.toUpper();
    // The outer blanks are trimmed, the inner blank becomes an underscore, the run " (" becomes a
    // single underscore and ")" another: My_Driver_v2_.tar.gz.
    a.fileName = QStringLiteral(" My Driver (v2).tar.gz ");
    DownloadedDriverPackage p = await(downloader->download(a));
    EXPECT_EQ(QFileInfo(p.file).fileName(), "My_Driver_v2_.tar.gz");
    // The mode is compared exactly: the owner has full access, and group and others have none.
    EXPECT_EQ(modeOf(p.folder->path()), 0700);
    EXPECT_TRUE(QFileInfo(p.folder->path()).fileName().startsWith("qb_online_driver_"));
    QFile f(p.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);

    // With no size listed, the digest alone decides. The second result is a temporary that lives
    // until the end of the next statement, so its file still exists while it is being checked.
    a.sizeBytes.reset();
    EXPECT_TRUE(QFile::exists(await(downloader->download(a)).file));
    // Dropping the first result's folder should leave the parent empty, which also shows that the
    // second result removed its own.
    p.folder.reset();
    EXPECT_TRUE(isEmptyFolder(parent.path()));
    // The package comes from the maker's registry, which knows the program by its own name.
    ASSERT_EQ(peer.requests().size(), 2);
    for (const fwpeer::RequestRecord& r : peer.requests()) {
        EXPECT_EQ(r.rawTarget, "/driver-packages/zv_camera_driver.tar.gz");
        EXPECT_EQ(r.header("User-Agent"), "ZantriViewer/1.0");
    }
}

// A table of ways to break a download, on the artifact's side or the server's, each paired with
// the full message or its fixed beginning.
TEST_F(DriverPackageDownload, FailuresNameTheirCauseAndLeaveNoFolder) {
    const QString sha = artifact().sha256;
    struct Case {
        const char* name;
        std::function<void(DriverPackageArtifact&, fwpeer::FirmwareCataloguePeer&)> arrange;
        QString expected;  // a prefix when it ends in "*"
    };
    const qint64 size = bytes.size();
    // For a listed size of 0 the message says "got more" without a count, as the body exceeds the
    // limit at its first byte. A listed size one too large is noticed at the end of the body, when
    // the exact count is known, so both numbers appear.
    const std::vector<Case> cases = {
        {"size 0", [](auto& a, auto&) { a.sizeBytes = 0; },
         "Driver package size mismatch. Expected 0 bytes, got more."},
        {"larger size", [](auto& a, auto&) { *a.sizeBytes += 1; },
         QStringLiteral("Driver package size mismatch. Expected %1 bytes, got %2 bytes.")
             .arg(size + 1)
             .arg(size)},
        {"404", [](auto& a, auto&) { a.url.replace("zv_camera_driver", "nothing_here"); },
         "Driver package download failed with HTTP 404."},
        {"wrong digest",
         [](auto&, auto& p) {
             fwpeer::Fault f("/driver-packages/*");
             // The digest of what the server sends under this fault is not known here, so the
             // expected text stops before it with a "*".
             f.wrongDigest = true;
             p.addFault(f);
         },
         "Driver package checksum mismatch. Expected " + sha + ", got *"},
        {"other digest", [](auto& a, auto&) { a.sha256 = QString(64, '0'); },
         "Driver package checksum mismatch. Expected " + QString(64, '0') + ", got " + sha + "."},
        {"cut body",
         [](auto&, auto& p) {
             fwpeer::Fault f("/driver-packages/*");
             // The message must report both the 100 bytes that arrived and the full length, so a
             // cut body is not confused with a size mismatch.
             f.cutAfter = 100;
             p.addFault(f);
         },
         QStringLiteral(
             "Driver package download failed: the server closed the connection after 100 of %1 bytes.")
             .arg(size)},
        {"cut body of a package whose size the registry did not list",
         [](auto& a, auto& p) {
             // The full length is still expected in the message although the artifact no longer
             // holds it, so it has to be learned some other way than from the artifact.
             a.sizeBytes.reset();
             fwpeer::Fault f("/driver-packages/*");
             f.cutAfter = 0;
             p.addFault(f);
         },
         QStringLiteral(
             "Driver package download failed: the server closed the connection after 0 of %1 bytes.")
             .arg(size)},
        {"nobody listening",
         [](auto& a, auto&) { a.url = QStringLiteral("http://127.0.0.1:1/driver-packages/zv.tar.gz"); },
         "Driver package download failed: Connection refused."},
        {"no digest", [](auto& a, auto&) { a.sha256.clear(); },
         "Driver package artifact is missing URL or SHA-256 metadata."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults stay with the peer until cleared, so without this one case's fault would spoil
        // the cases after it.
        peer.clearFaults();
        DriverPackageArtifact a = artifact();
        c.arrange(a, peer);
        const QString failure = failureOf(downloader->download(a));
        if (c.expected.endsWith('*'))
            EXPECT_TRUE(failure.startsWith(c.expected.chopped(1))) << failure.toStdString();
        else
            EXPECT_EQ(failure, c.expected);
        // Checked inside the loop, so a folder left behind is reported under the case that left
        // it.
        EXPECT_TRUE(isEmptyFolder(parent.path()));
    }
}

TEST_F(DriverPackageDownload, RefusesAddressesOffTheRulesBeforeAnyRequest) {
    // Three of these are not network addresses at all. The other two each miss one condition: the
    // plain http one is not on loopback, and the ftp one is on loopback but has the wrong scheme.
    for (const QString& url :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("data:,abc"),
          QStringLiteral("qrc:/driver.tar.gz"), QStringLiteral("http://192.0.2.7/p.tar.gz"),
          QStringLiteral("ftp://127.0.0.1/p.tar.gz")}) {
        SCOPED_TRACE(url.toStdString());
        DriverPackageArtifact a = artifact();
        a.url = url;
        EXPECT_TRUE(failureOf(downloader->download(a)).startsWith("Refusing driver package address: "));
    }
    // A registry reached over https never hands out plain http, loopback or not.
    OnlineDriverPackageDownloader secure(http, "https://registry.invalid", {},
                                         foldersBelow(parent.path(), "x_"));
    // The same artifact is acceptable to the fixture's downloader. Here the registry's own address
    // is https, and that alone turns the loopback http address into a refused one.
    EXPECT_TRUE(failureOf(secure.download(artifact())).startsWith("Refusing driver package address: "));
    // An address that does not even parse is shown as it came.
    DriverPackageArtifact blanks = artifact();
    // The blank is deliberately left unencoded. The whole message is compared, so the address must
    // be quoted unchanged and not in a repaired form.
    blanks.url = peer.baseUrl() + "/driver-packages/my driver.tar.gz";
    EXPECT_EQ(failureOf(downloader->download(blanks)),
              "Refusing driver package address: \"" + blanks.url + "\"");
    // One check at the end covers every refusal above: had a single one come after the request was
    // sent, the peer would have a record of it.
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_TRUE(isEmptyFolder(parent.path()));
}

// A download can be left (the dialog's Cancel, the window's close) and a stalled one names its limit;
// neither leaves a folder.
TEST_F(DriverPackageDownload, CancelledOrStalledDownloadsSaySoAndLeaveNoFolder) {
    fwpeer::Fault stall("/driver-packages/*");
    stall.stall = true;
    peer.addFault(stall);
    auto cancel = std::make_shared<CancelToken>();
    // A QCoro task starts running when it is called, not when it is awaited, so the transfer is
    // under way before the timer is armed.
    auto downloading = downloader->download(artifact(), cancel);
    // The token is the timer's context object and is also held by the lambda, so it is still alive
    // when the timer fires. The cancel arrives through the event loop while failureOf is waiting.
    QTimer::singleShot(200, cancel.get(), [cancel] { cancel->cancel(); });
    EXPECT_EQ(failureOf(std::move(downloading)), "Driver package download cancelled.");
    EXPECT_TRUE(isEmptyFolder(parent.path()));

    OnlineDriverPackageDownloadLimits quick;
    // The stall fault is still set, so this second download hangs too, but now it is ended by its
    // own limit. The 300 set here is the number that must appear in the message.
    quick.stallTimeoutMs = 300;
    OnlineDriverPackageDownloader impatient(http, peer.baseUrl(), quick, foldersBelow(parent.path(), "s_"));
    EXPECT_EQ(failureOf(impatient.download(artifact())),
              "Driver package download failed: no data moved for 300 ms.");
    EXPECT_TRUE(isEmptyFolder(parent.path()));
}

// The package is hashed on the pool once downloaded; a cancel then (the pool held, the hashing not
// yet begun) ends the download as cancelled, not as a wrong digest, and leaves no folder.
TEST_F(DriverPackageDownload, ACancelWhileThePackageIsHashedEndsItAsCancelled) {
    // Being static lets the hook below use the flag without capturing it. The flag is atomic, so
    // it can be set and read from different threads.
    static std::atomic<bool> packageOpened{false};
    // A static keeps its value when the test is repeated in one process; a leftover true would end
    // the wait below at once.
    packageOpened = false;
    // Opened for its hashing, right before the download waits for the digest.
    RegularFile::setOpenedHookForTests([](const QString& path) {
        // The name is checked so that opening some other file does not count as the start of
        // hashing.
        if (path.endsWith(QStringLiteral("/zv_camera_driver.tar.gz"))) packageOpened = true;
    });
    // Removes the hook on the early return of an ASSERT too, so it cannot leak into later tests.
    // It is declared before the pool and the task and therefore outlives them both.
    struct Unhook {
        ~Unhook() { RegularFile::setOpenedHookForTests(nullptr); }
    } unhook;
    // The pool must be held before the download starts; otherwise the hashing could finish before
    // the cancel, and the download would succeed.
    test::HeldThreadPool pool;
    ASSERT_TRUE(pool.isHeld());
    auto cancel = std::make_shared<CancelToken>();
    auto downloading = downloader->download(artifact(), cancel);
    // Without this wait the cancel could hit the transfer itself, which is the case the stalled
    // download above already covers.
    ASSERT_TRUE(test::waitUntil([] { return packageOpened.load(); }));
    cancel->cancel();
    EXPECT_EQ(failureOf(std::move(downloading)), "Driver package download cancelled.");
    EXPECT_TRUE(isEmptyFolder(parent.path()));
}

// Picks a name and then cleans it: the listed name if it is not blank, else the last part of the
// address, else driver_package.tar.gz. Folders in front of a name are dropped.
TEST(DriverPackageNames, FallbackAndSanitisedNames) {
    // In the last row every run of unsuitable characters becomes one underscore: the first letter
    // gives "_", the accented letter and the blank after "n" share one, and the semicolon gives
    // another, while "-" and "." stay. A name of just "." or ".." gives the fixed name, since it
    // would point to a folder.
    const struct {
        std::optional<QString> fileName;
        QString url;
        QString stored;
    } cases[] = {
        {QStringLiteral("  pkg-1.2_x.tar.gz "), "https://h/a/b.tgz", "pkg-1.2_x.tar.gz"},
        {QStringLiteral("   "), "https://h/drivers/My%20Driver%20(v2).tar.gz", "My_Driver_v2_.tar.gz"},
        {std::nullopt, "https://h/drivers/", "driver_package.tar.gz"},
        {std::nullopt, "https://h", "driver_package.tar.gz"},
        {QStringLiteral("../../etc/passwd"), "https://h/x", "passwd"},
        {QStringLiteral("a/b/.."), "https://h/x", "driver_package.tar.gz"},
        {QStringLiteral("."), "https://h/x", "driver_package.tar.gz"},
        {QStringLiteral("ünï côde;rm -rf.tgz"), "https://h/x", "_n_c_de_rm_-rf.tgz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        DriverPackageArtifact a;
        a.fileName = c.fileName;
        a.url = c.url;
        // The two steps are tested as a pair, so the table does not say which of them trims,
        // decodes or replaces.
        EXPECT_EQ(OnlineDriverPackageDownloader::sanitizeFileName(a.fallbackFileName()), c.stored);
    }
}

// Archives are written to `work` and unpacked below `parent`, so the archive itself never disturbs
// the check that nothing was left behind.
class DriverPackageExtract : public ::testing::Test {
protected:
    // The path is the same for each call, so a new package replaces the one before it. A test must
    // finish with one package before it builds the next.
    QString package(const std::vector<TarEntry>& entries) {
        const QString path = work.filePath("package.tar.gz");
        QFile::remove(path);
        writeTarGz(path, entries);
        return path;
    }
    ExtractedDriverPackage extract(const QString& file, OnlineDriverPackageExtractionLimits limits = {}) {
        // The extractor is a temporary, but it lives until the end of the full expression and so
        // outlasts the await. Splitting this into two statements would leave the running task
        // without its extractor.
        return await(
            OnlineDriverPackageExtractor(limits, foldersBelow(parent.path(), "qb_online_driver_extract_"))
                .extract(file));
    }
    QString failure(const QString& file, OnlineDriverPackageExtractionLimits limits = {}) {
        return failureOf(
            OnlineDriverPackageExtractor(limits, foldersBelow(parent.path(), "qb_online_driver_extract_"))
                .extract(file));
    }
    QTemporaryDir work;
    QTemporaryDir parent;
};

TEST_F(DriverPackageExtract, UnpacksFoldersFilesAndTheRootEntryIntoAPrivateFolder) {
    // The "./" entry stands for the root itself and must not be taken for an escape. Keeping the
    // result in a variable keeps the unpacked folder available for the checks below.
    const ExtractedDriverPackage p =
        extract(package({{"./", TarEntry::folder},
                         {"bin/", TarEntry::folder},
                         {"bin/install.sh", TarEntry::file, "#!/bin/sh\necho hi\n"},
                         {"deep/er/VERSION", TarEntry::file, "1.4.0"},
                         {"empty", TarEntry::file}}));
    EXPECT_EQ(modeOf(p.root), 0700);
    EXPECT_TRUE(QFileInfo(p.root).fileName().startsWith("qb_online_driver_extract_"));
    // No entry announces deep/ or deep/er/, so the extractor has to create the missing parent
    // folders by itself.
    QFile version(p.root + "/deep/er/VERSION");
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    EXPECT_EQ(version.readAll(), "1.4.0");
    // The first line is 10 bytes with its newline and the second 8, which makes 18.
    EXPECT_EQ(QFileInfo(p.root + "/bin/install.sh").size(), 18);
    EXPECT_TRUE(QFileInfo(p.root + "/empty").isFile());
    // Modes from the archive are not applied.
    EXPECT_FALSE(QFileInfo(p.root + "/bin/install.sh").isExecutable());
}

TEST_F(DriverPackageExtract, EscapingEntriesFailAndTheWholeFolderGoes) {
    // The last name would resolve to a place inside the root and is still refused: a ".." in the
    // path is enough, wherever it leads.
    for (const QString& name : {QStringLiteral("../evil"), QStringLiteral("/tmp/evil"),
                                QStringLiteral("a/../../evil"), QStringLiteral("a/../b")}) {
        SCOPED_TRACE(name.toStdString());
        // An ordinary entry goes first, so the failure comes when there may already be an unpacked
        // file to clean up.
        const QString file =
            package({{"first", TarEntry::file, "written before"}, {name, TarEntry::file, "x"}});
        EXPECT_EQ(failure(file), "Package entry escapes extraction root: " + name);
        // Seen from the extraction folder, "../evil" would land directly in `parent`, so this
        // check also catches a file that did escape.
        EXPECT_TRUE(isEmptyFolder(parent.path()));
    }
    EXPECT_FALSE(QFile::exists(work.filePath("evil")));
    EXPECT_FALSE(QFile::exists("/tmp/evil"));
}

TEST_F(DriverPackageExtract, LinksAndDevicesBecomeEmptyOrdinaryFiles) {
    // The hard link names an entry that does exist with content. Its size of 0 below therefore
    // shows that the link was not followed or copied.
    const ExtractedDriverPackage p = extract(package({{"VERSION", TarEntry::file, "1.4.0"},
                                                      {"to-passwd", TarEntry::symlink, {}, "/etc/passwd"},
                                                      {"hard", TarEntry::hardlink, {}, "VERSION"},
                                                      {"null", TarEntry::device}}));
    for (const char* name : {"to-passwd", "hard", "null"}) {
        SCOPED_TRACE(name);
        const QFileInfo info(p.root + "/" + name);
        // This has to be asked separately, because isFile() follows a link and would be true for a
        // link to a regular file.
        EXPECT_FALSE(info.isSymLink());
        EXPECT_TRUE(info.isFile());
        EXPECT_EQ(info.size(), 0);
    }
}

TEST_F(DriverPackageExtract, CapsUnpackedBytesAndEntriesAndRefusesWhatIsNotATarGz) {
    const QString big =
        package({{"a", TarEntry::file, QByteArray(600, 'a')}, {"b", TarEntry::file, QByteArray(600, 'b')}});
    // The limits are bytes first, then entries. The first file fits with 600 bytes and the second
    // brings the sum to 1200, so the limit applies to the total and not to each file.
    EXPECT_EQ(failure(big, {1000, 100}), "Driver package unpacks to more than 1000 bytes.");
    EXPECT_TRUE(isEmptyFolder(parent.path()));
    // Exactly 1200 bytes with a limit of 1200 is accepted: the limit itself is still allowed.
    EXPECT_EQ(extract(big, {1200, 100}).root.isEmpty(), false);

    // This overwrites the archive that `big` names, so the checks on `big` have to come before it.
    // All four files are empty, which leaves the entry count as the one limit that can be
    // exceeded.
    const QString many =
        package({{"1", TarEntry::file}, {"2", TarEntry::file}, {"3", TarEntry::file}, {"4", TarEntry::file}});
    EXPECT_EQ(failure(many, {1000, 3}), "Driver package holds more than 3 entries.");

    QFile plain(work.filePath("plain.tar.gz"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("this is not an archive");
    plain.close();
    // The beginning of the message is enough here, as the reason after it is not this test's
    // concern.
    EXPECT_TRUE(failure(plain.fileName()).startsWith("Cannot read driver package: "));
}

// Works on a hand-made folder instead of an unpacked archive, so script lookup is tested without
// the extractor's other steps.
class DriverPackageScript : public ::testing::Test {
protected:
    void SetUp() override {
        root = QDir::cleanPath(base.path() + "/qb_online_driver_extract_1");
        ASSERT_TRUE(QDir().mkpath(root));
    }
    // Creates the file with some content and without execute permission. Both matter: an empty
    // script is refused, and a script found executable later must have been made so by the lookup.
    void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    // Catches the extraction exception alone; an error of another type would escape and fail the
    // test.
    QString failure(const QString& scriptPath) {
        try {
            OnlineDriverPackageExtractor::resolvePackageScript(root, scriptPath);
        } catch (const OnlineDriverPackageExtractionException& e) {
            return e.toText();
        }
        return QString();
    }
    QTemporaryDir base;
    QString root;
};

TEST_F(DriverPackageScript, FoundAtTheRootOrInItsOneTopFolderAndMadeExecutable) {
    touch(root + "/zv-camera-driver/install.sh");
    // The bare name is not at the root, so it is looked for in the single folder there. The path
    // that includes that folder must lead to the same file.
    const QString script = OnlineDriverPackageExtractor::resolvePackageScript(root, "install.sh");
    EXPECT_EQ(script, root + "/zv-camera-driver/install.sh");
    EXPECT_TRUE(QFileInfo(script).isExecutable());
    EXPECT_EQ(OnlineDriverPackageExtractor::resolvePackageScript(root, "zv-camera-driver/install.sh"),
              script);

    touch(root + "/install.sh");
    // Now both places hold a script, and the one at the root wins. The "./" is gone from the
    // returned path.
    EXPECT_EQ(OnlineDriverPackageExtractor::resolvePackageScript(root, "./install.sh"), root + "/install.sh");
    EXPECT_EQ(failure("setup.sh"), "Installer script not found in package: setup.sh");
}

TEST_F(DriverPackageScript, EscapingPathsFailBeforeAnyCandidateIsLookedAt) {
    touch(root + "/top/install.sh");
    // With a real script in both places, a refusal below cannot simply mean that nothing was
    // found.
    touch(root + "/install.sh");
    // Inside the top folder "../install.sh" would be the root's script; outside the root it escapes.
    EXPECT_EQ(failure("../install.sh"), "Installer script path escapes extraction root: ../install.sh");
    EXPECT_EQ(failure("/etc/passwd"), "Installer script path escapes extraction root: /etc/passwd");
    // A sibling whose name starts like the root is not inside it.
    touch(root + "2/install.sh");
    // Compared as plain text, this path does begin with the root's path. The check has to respect
    // the separator after the root, or the sibling folder would pass as being inside.
    EXPECT_EQ(failure(root + "2/install.sh"),
              "Installer script path escapes extraction root: " + root + "2/install.sh");
    // An absolute path is not wrong in itself; it is accepted when it lies inside the root.
    EXPECT_EQ(OnlineDriverPackageExtractor::resolvePackageScript(root, root + "/install.sh"),
              root + "/install.sh");
}

// A link entry is unpacked as an empty file; bash would run it with exit 0 and nothing installed.
TEST_F(DriverPackageScript, AnEmptyScriptNamesThePackageAndTheEntry) {
    QDir().mkpath(root);
    QFile empty(root + "/install.sh");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    try {
        OnlineDriverPackageExtractor::resolvePackageScript(root, "install.sh", "driver.tar.gz");
        // If nothing is thrown, the catch block and its check are skipped, so the test would pass
        // silently without this line.
        ADD_FAILURE() << "an empty script was accepted";
    } catch (const OnlineDriverPackageExtractionException& e) {
        EXPECT_EQ(
            e.toText(),
            "Driver package driver.tar.gz has no installer to run: its entry install.sh is not a regular "
            "file with content (a link, a special entry or an empty file).");
    }
}

TEST_F(DriverPackageScript, AScriptReachedThroughALinkIsNotUsed) {
    // The target exists and has content, so the refusals below can be put down to the link and not
    // to a missing or empty script.
    touch(base.path() + "/outside/install.sh");
    ASSERT_TRUE(QFile::link(base.path() + "/outside/install.sh", root + "/install.sh"));
    EXPECT_EQ(failure("install.sh"), "Installer script not found in package: install.sh");
    // Here the script itself is an ordinary file and a folder on the way to it is the link, so
    // checking the last part of the path would not be enough.
    ASSERT_TRUE(QFile::link(base.path() + "/outside", root + "/bin"));
    EXPECT_EQ(failure("bin/install.sh"), "Installer script not found in package: bin/install.sh");
    // Making a script executable through a link would change a file outside the package; this
    // shows that it did not happen.
    EXPECT_FALSE(QFileInfo(base.path() + "/outside/install.sh").isExecutable());
}

TEST(DriverPackageArgs, FixedArgumentsAndOptions) {
    DriverInstallerContract contract;
    // Four shapes of fixed argument: a flag alone, a flag and value that both need trimming, a
    // blank flag that drops out together with its value, and a blank value that leaves just its
    // flag.
    contract.fixedArgs = {{"--non-interactive", std::nullopt, true},
                          {" --profile ", QStringLiteral(" agx "), false},
                          {"  ", QStringLiteral("ignored"), true},
                          {"--quiet", QStringLiteral("  "), true}};
    DriverInstallerOption fixedValue;
    fixedValue.id = "module";
    fixedValue.flag = " --module ";
    fixedValue.value = " KROA ";
    DriverInstallerOption chosen;
    chosen.id = "adapter";
    // Has a default of rpi15, but the caller's choice of rpi22 in the first build takes its place.
    chosen.flag = "--adapter";
    chosen.defaultValueId = "rpi15";
    chosen.values = {{"rpi15", std::nullopt, QStringLiteral("rpi15")},
                     {"rpi22", std::nullopt, QStringLiteral(" rpi22 ")}};
    DriverInstallerOption selected = chosen;
    // A copy of the option above, so it has the same default; the selected value goes before that
    // default.
    selected.id = "lanes";
    selected.flag = "--lanes";
    selected.selectedValueId = "rpi22";
    // The choice "zzz" matches none of its values, so --mode appears without a value instead of
    // failing or passing on the unknown text.
    DriverInstallerOption unmatched;
    unmatched.id = "mode";
    unmatched.flag = "--mode";
    unmatched.values = {{"a", std::nullopt, QStringLiteral("a")}};
    // Its default does match a value, but that value's argument is blank, so again the flag stands
    // alone.
    DriverInstallerOption blankArg = unmatched;
    blankArg.id = "blank";
    blankArg.flag = "--blank";
    blankArg.defaultValueId = "b";
    blankArg.values = {{"b", std::nullopt, QStringLiteral(" ")}};
    // Without a flag there is nothing to attach the value to, and the option leaves no trace in
    // the result.
    DriverInstallerOption noFlag;
    noFlag.id = "hidden";
    noFlag.value = "x";
    contract.options = {fixedValue, chosen, selected, unmatched, blankArg, noFlag};

    // Fixed arguments come first, then the options in the order of the contract. The adapter's
    // pair starts at index 6, behind four entries for fixed arguments and two for the module,
    // which is why the second check takes four entries from there.
    EXPECT_EQ(OnlineDriverInstallerArgs::build(contract, {{"adapter", "rpi22"}, {"mode", "zzz"}}),
              QStringList({"--non-interactive", "--profile", "agx", "--quiet", "--module", "KROA",
                           "--adapter", "rpi22", "--lanes", "rpi22", "--mode", "--blank"}));
    // Without choices: the selected value, else the default.
    EXPECT_EQ(OnlineDriverInstallerArgs::build(contract, {}).mid(6, 4),
              QStringList({"--adapter", "rpi15", "--lanes", "rpi22"}));
}

// Connects the real client, repository, downloader and extractor to the peer, so a plan is made
// from what the registry answers and not from a hand-written resolution. The parts hold on to one
// another and are declared in the order they depend on each other.
class DriverPackagePrepare : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(peer.start(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
        client = std::make_unique<DriverRegistryApiClient>(http, peer.baseUrl());
        repository = std::make_unique<DriverRegistryRepositoryImpl>(*client);
        downloader = std::make_unique<OnlineDriverPackageDownloader>(
            http, peer.baseUrl(), OnlineDriverPackageDownloadLimits{},
            foldersBelow(parent.path(), "qb_online_driver_"));
        extractor = std::make_unique<OnlineDriverPackageExtractor>(
            OnlineDriverPackageExtractionLimits{}, foldersBelow(parent.path(), "qb_online_driver_extract_"));
        prepare = std::make_unique<PrepareDriverInstallPackage>(*downloader, *extractor);
    }
    // Everything but the driver profile is fixed, so the profile decides which answer the peer
    // gives.
    DriverResolution resolve(const QString& profile) {
        DriverEnvironment e;
        e.family = OnlineDriverFamily::nvidia;
        e.rawEnvironment = {{"architecture", "aarch64"}};
        DriverResolutionSelection s;
        s.categoryId = QStringLiteral("nvidia_jetson_devkit");
        s.platformModelId = QStringLiteral("jetson-agx-orin-devkit");
        s.driverProfileId = profile;
        s.cameraModule = QStringLiteral("KROA-AR0144-C");
        return await(repository->resolveInstallation(e, s));
    }

    fwpeer::FirmwareCataloguePeer peer;
    HttpClient http;
    QTemporaryDir parent;
    std::unique_ptr<DriverRegistryApiClient> client;
    std::unique_ptr<DriverRegistryRepositoryImpl> repository;
    std::unique_ptr<OnlineDriverPackageDownloader> downloader;
    std::unique_ptr<OnlineDriverPackageExtractor> extractor;
    std::unique_ptr<PrepareDriverInstallPackage> prepare;
};

TEST_F(DriverPackagePrepare, APlanFromTheRegistryOwnsItsFoldersUntilDropped) {
    for (const QString& profile :
         {QStringLiteral("agx-orin-kroa-ar0144"), QStringLiteral("zv-test-top-folder")}) {
        SCOPED_TRACE(profile.toStdString());
        const DriverResolution resolution = resolve(profile);
        // Stops here if the profile cannot be installed, before the package in the resolution is
        // dereferenced below.
        ASSERT_TRUE(resolution.canInstall());
        // The plan is held by pointer so that the test can choose the moment it is destroyed.
        auto plan = std::make_unique<DriverInstallPlan>(await((*prepare)(resolution, {})));
        EXPECT_EQ(plan->artifact, *resolution.artifacts.driverPackage);
        EXPECT_TRUE(plan->packageFile.startsWith(plan->downloadFolder->path() + "/"));
        EXPECT_EQ(plan->extractDirectory, plan->extractFolder->path());
        EXPECT_TRUE(plan->scriptFile.endsWith("/install.sh"));
        EXPECT_TRUE(QFileInfo(plan->scriptFile).isExecutable());
        // Just the first three arguments are compared, as they show that the profile from the
        // registry reached the installer's command line; what follows is left open.
        EXPECT_EQ(plan->installerArguments.mid(0, 3),
                  QStringList({"--non-interactive", "--profile", profile}));
        EXPECT_EQ(modeOf(plan->downloadFolder->path()), 0700);
        EXPECT_EQ(modeOf(plan->extractDirectory), 0700);
        // Gives the check after the reset its meaning: the folders were really there, below this
        // parent, while the plan lived.
        EXPECT_FALSE(isEmptyFolder(parent.path()));
        plan.reset();
        EXPECT_TRUE(isEmptyFolder(parent.path()));
    }
}

TEST_F(DriverPackagePrepare, NotInstallableOrFailingPreparationsLeaveNothing) {
    // This refusal comes from the use case itself. The next case passes that gate and fails in the
    // download, whose message must come through unchanged.
    EXPECT_EQ(failureOf((*prepare)(resolve("zv-test-unsupported"), {})),
              "Bad state: Driver resolution is not installable.");
    fwpeer::Fault fault("/driver-packages/*");
    fault.status = 404;
    peer.addFault(fault);
    EXPECT_EQ(failureOf((*prepare)(resolve("agx-orin-kroa-ar0144"), {})),
              "Driver package download failed with HTTP 404.");
    EXPECT_TRUE(isEmptyFolder(parent.path()));
}

}  // namespace
}  // namespace zv

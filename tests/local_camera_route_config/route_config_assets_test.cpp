/*
 * Checks listing and extracting of route config examples against real files. The fixture builds a
 * small asset tree in a fresh temporary folder for each test. The tests that extract list the
 * examples first, and one of them changes the tree in between, so that extraction has to judge the
 * file as it is on disk at that moment. Extracted copies go to a private folder outside the
 * fixture's tree.
 */
#include "features/local_camera/data/services/route_config_assets.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/utils/file_utils.h"
#include "local_camera_route_config/route_config_fixture.h"
#include "support/fifo_watchdog.h"

namespace zv {
namespace {

class RouteConfigAssetsTest : public ::testing::Test {
protected:
    // Three files belong in the listing and three do not: one has another extension, one is named
    // "yaml" without a dot, and one lies outside the route_config folder.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        test::writeFile(root.filePath(QStringLiteral("assets/route_config/mipi.yaml")), "routes: []\n");
        test::writeFile(root.filePath(QStringLiteral("assets/route_config/gmsl/quad.yml")),
                        "routes: [quad]\n");
        test::writeFile(root.filePath(QStringLiteral("assets/route_config/Board.yaml")), "routes: [board]\n");
        test::writeFile(root.filePath(QStringLiteral("assets/route_config/notes.txt")), "not a route file\n");
        test::writeFile(root.filePath(QStringLiteral("assets/route_config/yaml")), "no extension\n");
        // Also the target of the "../elsewhere.yaml" case below. Because the file exists, that
        // refusal cannot be put down to a missing file.
        test::writeFile(root.filePath(QStringLiteral("assets/elsewhere.yaml")), "routes: []\n");
    }

    QTemporaryDir root;
};

TEST_F(RouteConfigAssetsTest, ListsBareNamesOfYamlFilesBelowTheFolderSorted) {
    RouteConfigAssets assets(root.path());
    // Capital letters sort before small ones here, so Board.yaml comes first. quad.yml appears
    // without its gmsl folder.
    EXPECT_EQ(assets.listFileNames(), (QStringList{"Board.yaml", "mipi.yaml", "quad.yml"}));
}

TEST_F(RouteConfigAssetsTest, AMissingFolderFailsTheListing) {
    RouteConfigAssets assets(root.filePath(QStringLiteral("nowhere")));
    // A missing folder must be told apart from an empty one, so the listing throws instead of
    // returning no names.
    EXPECT_THROW(assets.listFileNames(), FileSystemException);
}

TEST_F(RouteConfigAssetsTest, ExtractsIntoAPrivateFolderAndLeavesPlantedFilesAlone) {
    // Examples whose names another user has taken in the shared temporary folder: one as a file,
    // one as a link to a file of ours.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // The process id keeps test runs going on at the same time from using the same names in the
    // shared temporary folder.
    const QString fileName = QStringLiteral("zv-planted-") + pid + QStringLiteral(".yaml");
    const QString linkName = QStringLiteral("zv-linked-") + pid + QStringLiteral(".yml");
    test::writeFile(root.filePath(QStringLiteral("assets/route_config/") + fileName), "routes: [file]\n");
    test::writeFile(root.filePath(QStringLiteral("assets/route_config/sub/") + linkName), "routes: [link]\n");
    const QString plantedFile = QDir::temp().filePath(fileName);
    const QString plantedLink = QDir::temp().filePath(linkName);
    const QString linkTarget = root.filePath(QStringLiteral("victim.txt"));
    test::writeFile(linkTarget, "precious\n");
    test::writeFile(plantedFile, "planted\n");
    // Writing through this link would overwrite victim.txt, which is why its content is checked
    // after the extraction.
    ASSERT_TRUE(QFile::link(linkTarget, plantedLink));

    RouteConfigAssets assets(root.path());
    assets.listFileNames();
    const QString first = assets.extract(fileName);
    const QString second = assets.extract(linkName);

    const QString folder = RouteConfigAssets::privateTempFolder();
    // absolutePath() gives the folder that contains the file, without the file name.
    EXPECT_EQ(QFileInfo(first).absolutePath(), folder);
    EXPECT_EQ(QFileInfo(second).absolutePath(), folder);
    // The mask keeps the six group and other bits, and none may be set. Mode 0700 gives an empty
    // result and passes, while 0750 would leave ReadGroup and ExeGroup and fail.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    QFile a(first), b(second), planted(plantedFile), victim(linkTarget);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("routes: [file]\n"));
    EXPECT_EQ(b.readAll(), QByteArray("routes: [link]\n"))
        << "a sub-folder example is read from its own place";
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly) && victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), QByteArray("planted\n"));
    EXPECT_EQ(victim.readAll(), QByteArray("precious\n"));
    // The unchanged target is not enough: the link itself must also not have been replaced by a
    // regular file.
    EXPECT_TRUE(QFileInfo(plantedLink).isSymLink());
    // These two lie in the system's temporary folder, so the fixture's QTemporaryDir does not
    // remove them.
    QFile::remove(plantedFile);
    QFile::remove(plantedLink);

    // Extracting again replaces the earlier copy; the folder stays the same for the run.
    test::writeFile(root.filePath(QStringLiteral("assets/route_config/") + fileName), "routes: [again]\n");
    EXPECT_EQ(assets.extract(fileName), first);
    QFile again(first);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("routes: [again]\n"));
}

TEST_F(RouteConfigAssetsTest, AnExampleThatIsGoneOrANameWithAPathIsRefused) {
    RouteConfigAssets assets(root.path());
    assets.listFileNames();
    // The first name matches no file; the second leads to a file that exists but lies outside the
    // examples folder.
    EXPECT_THROW(assets.extract(QStringLiteral("absent.yaml")), FileSystemException);
    EXPECT_THROW(assets.extract(QStringLiteral("../elsewhere.yaml")), FileSystemException);
}

// Listed as files, then swapped for something else or grown past any route file's size before they
// are extracted: each refused saying why, without waiting on a pipe, and nothing is copied.
TEST_F(RouteConfigAssetsTest, AnExampleThatIsNoLongerABoundedRegularFileIsRefusedByKind) {
    const QString folder = root.filePath(QStringLiteral("assets/route_config/"));
    for (const char* name : {"piped.yaml", "folded.yaml", "large.yaml"})
        test::writeFile(folder + QLatin1String(name), "routes: []\n");
    RouteConfigAssets assets(root.path());
    // Listed while all three are still small regular files, so the refusals must come from extract
    // itself.
    assets.listFileNames();
    // The old file has to go first, since mkfifo fails when the path already exists.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("piped.yaml")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("piped.yaml")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("folded.yaml")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("folded.yaml")));
    // One byte over the limit is the smallest size the "larger than" message covers.
    test::writeFile(folder + QStringLiteral("large.yaml"),
                    QByteArray(RouteConfigAssets::kMaxExampleBytes + 1, '#'));

    struct Case {
        const char* name;
        QString message;
    };
    const Case cases[] = {
        {"piped.yaml", QStringLiteral("Cannot open file: it is a named pipe (FIFO), not a regular file")},
        {"folded.yaml", QStringLiteral("Cannot open file: it is a folder, not a regular file")},
        {"large.yaml", QStringLiteral("Cannot read file: it is larger than %1 bytes")
                           .arg(RouteConfigAssets::kMaxExampleBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening a pipe for reading normally blocks until something opens it for writing, so a
        // wrong open would hang the test. Each case gets its own watchdog.
        const test::FifoWatchdog watchdog({folder + QStringLiteral("piped.yaml")}, "extracting an example");
        // Caught by hand instead of with EXPECT_THROW because the message and the path are
        // compared as well. The path must be that of the asset, not of the intended copy.
        try {
            assets.extract(QLatin1String(c.name));
            ADD_FAILURE() << "extracted";
        } catch (const FileSystemException& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.path(), folder + QLatin1String(c.name));
        }
        EXPECT_FALSE(QFileInfo::exists(RouteConfigAssets::privateTempFolder() + QLatin1Char('/') +
                                       QLatin1String(c.name)));
    }
}

}  // namespace
}  // namespace zv

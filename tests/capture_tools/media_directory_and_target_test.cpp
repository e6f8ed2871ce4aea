/*
 * Covers where captures are written and what is captured, from the choice of folder and file name
 * to the target taken from a camera preview. The media folder use case gets its store, default
 * folder and clock as functions, so the tests can swap each one, and most work on real files in a
 * temporary folder. A stored folder wins while it exists, then the resolved default, then /tmp.
 * The later tests turn previews into capture targets and check the texts shown when a folder
 * cannot be chosen or opened.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "core/preferences/preference_store.h"
#include "features/capture_tools/data/services/default_media_directory_resolver.h"
#include "features/capture_tools/data/services/media_directory_port_impls.h"
#include "features/capture_tools/domain/entities/capture_target.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "features/capture_tools/domain/usecases/manage_media_directory_usecase.h"
#include "features/capture_tools/presentation/providers/media_directory_actions.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// The names built from this are cut to whole seconds, so the 123 ms do not appear: the stamp is
// 2025-03-07T14-05-09, with hyphens in place of the colons.
const QDateTime kSnapshotTime(QDate(2025, 3, 7), QTime(14, 5, 9, 123));

// Makes an empty file, or empties one that is there. A failed ASSERT leaves only this helper, not
// the test that called it.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

class MediaDirectoryTest : public ::testing::Test {
protected:
    // Without an argument the default is Pictures in the temporary folder, which is not created
    // here. The store is looked up through the fixture at each call, so a test may replace it; the
    // use case must not outlive the fixture.
    ManageMediaDirectoryUseCase useCase(std::function<QString()> resolveDefault = {}) {
        if (!resolveDefault) resolveDefault = [this] { return dir.filePath("Pictures"); };
        return ManageMediaDirectoryUseCase([this]() -> PreferenceStore& { return *store; },
                                           std::move(resolveDefault), [] { return kSnapshotTime; });
    }
    QString name(const QString& path) const { return QFileInfo(path).fileName(); }

    QTemporaryDir dir;
    std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
};

// All cases share one folder, and what they create stays there, so their order matters. Asking for
// a name does not create the file: the two plain video cases both get the same .avi name, and the
// link that takes it comes last.
TEST_F(MediaDirectoryTest, NamesCarryTheTimeStampAndAvoidEveryTakenEntryButFolders) {
    const auto media = useCase();
    const QString folder = dir.path();
    struct Case {
        const char* what;
        MediaType type;
        std::optional<QString> extension;
        std::function<void()> prepare;
        QString expected;
    };
    // A taken name gets _1, then _2 and so on before the extension: with the plain name and _1
    // present, the result ends in _2.jpg. A folder of the same name does not count as taken, so
    // that name comes back unchanged.
    const std::vector<Case> cases{
        {"image default", MediaType::image, std::nullopt, [] {}, "image_2025-03-07T14-05-09.jpg"},
        {"video default", MediaType::video, std::nullopt, [] {}, "video_2025-03-07T14-05-09.avi"},
        {"empty override", MediaType::video, QString(), [] {}, "video_2025-03-07T14-05-09.avi"},
        {"bare override", MediaType::image, "bmp", [] {}, "image_2025-03-07T14-05-09.bmp"},
        {"dotted override", MediaType::image, ".bmp", [] {}, "image_2025-03-07T14-05-09.bmp"},
        {"two taken", MediaType::image, "jpg",
         [&] {
             touch(folder + "/image_2025-03-07T14-05-09.jpg");
             touch(folder + "/image_2025-03-07T14-05-09_1.jpg");
         },
         "image_2025-03-07T14-05-09_2.jpg"},
        {"folder of that name", MediaType::image, "png",
         [&] { ASSERT_TRUE(QDir(folder).mkdir("image_2025-03-07T14-05-09.png")); },
         "image_2025-03-07T14-05-09.png"},
        {"dangling link", MediaType::image, "raw",
         [&] {
             // An existence check that follows links reports a dangling one as absent, so the link
             // itself has to be noticed. Otherwise a capture would be written through it to
             // wherever it points.
             ASSERT_EQ(::symlink("/nonexistent/target",
                                 QFile::encodeName(folder + "/image_2025-03-07T14-05-09.raw")),
                       0);
         },
         "image_2025-03-07T14-05-09_1.raw"},
        {"link to a file elsewhere", MediaType::video, std::nullopt,
         [&] {
             // Writing to the link's name would overwrite this file, so the link counts as taken
             // and the name moves on to _1.
             touch(folder + "/elsewhere");
             ASSERT_TRUE(QFile::link(folder + "/elsewhere", folder + "/video_2025-03-07T14-05-09.avi"));
         },
         "video_2025-03-07T14-05-09_1.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const QString path = media.generateMediaFilePath(folder, c.type, c.extension);
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        EXPECT_EQ(name(path), c.expected);
    }
}

// Gives the permission bits, including the set-id and sticky ones, without the file type. On
// failure it returns 0, which matches none of the modes the tests expect.
unsigned modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST_F(MediaDirectoryTest, AMissingFolderIsCreatedPrivateAndOneThatCannotBeFailsWithItsPath) {
    const auto media = useCase();
    // Qt creates a temporary folder with access for its owner only. Widening it to 0755 makes a
    // kept mode distinguishable from the 0700 given to new folders.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther));
    const QString nested = dir.filePath("a/b/c");
    // Asking for a path is what creates the folder, with each missing level on the way. All three
    // new levels must be private, not just the last.
    const QString path = media.generateMediaFilePath(nested, MediaType::image, "png");
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_EQ(QFileInfo(path).absolutePath(), nested);
    for (const char* made : {"a", "a/b", "a/b/c"}) EXPECT_EQ(modeOf(dir.filePath(made)), 0700u) << made;
    EXPECT_EQ(modeOf(dir.path()), 0755u) << "a folder that was there keeps its mode";

    // Each with the system's reason: a file on the way or in the folder's place, a link that leads
    // round in a loop.
    touch(dir.filePath("plain"));
    // The relative target resolves beside the link, so the link leads to itself and the system
    // gives up with its loop error.
    ASSERT_EQ(::symlink("loop", QFile::encodeName(dir.filePath("loop")).constData()), 0);
    // The reasons are the system's own error texts, so these expectations depend on their English
    // wording.
    const struct {
        const char* folder;
        const char* reason;
    } refused[] = {
        {"plain/sub", "Not a directory"},
        {"plain", "Not a directory"},
        {"loop", "Too many levels of symbolic links"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.folder);
        try {
            media.generateMediaFilePath(dir.filePath(c.folder), MediaType::image);
            // Unlike FAIL, this does not leave the test, so the remaining folders are still tried.
            ADD_FAILURE() << "no exception";
        } catch (const MediaDirectoryException& e) {
            EXPECT_EQ(e.message(),
                      "Failed to create directory: " + dir.filePath(c.folder) + " - " + c.reason);
        }
    }
}

// The stored folder is used only if it is still there. A missing one gives way to the default, and
// a resolver that throws ends in /tmp instead of passing the exception on.
TEST_F(MediaDirectoryTest, TheCurrentFolderIsTheStoredOneWhileItExistsElseTheDefault) {
    const QString chosen = dir.filePath("chosen");
    ASSERT_TRUE(QDir().mkpath(chosen));
    struct Case {
        const char* what;
        std::optional<QString> stored;
        std::function<QString()> resolveDefault;
        QString expected;
    };
    const QString pictures = dir.filePath("Pictures");
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, [&] { return pictures; }, pictures},
        {"stored and present", chosen, [&] { return pictures; }, chosen},
        {"stored but gone", dir.filePath("gone"), [&] { return pictures; }, pictures},
        {"resolver fails", std::nullopt,
         []() -> QString { throw PlainException("HOME environment variable not found."); }, "/tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, so a folder stored by one does not leak into the next. The
        // use case is built after this and reads the new one.
        store = std::make_shared<InMemoryPreferenceStore>();
        if (c.stored) store->setString("media_directory", *c.stored);
        EXPECT_EQ(useCase(c.resolveDefault).getCurrentDirectory(), c.expected);
        // A vanished choice is not removed from the preferences.
        EXPECT_EQ(store->getString("media_directory"), c.stored);
    }
}

TEST_F(MediaDirectoryTest, SetDirectoryStoresOnlyAnExistingFolder) {
    const auto media = useCase();
    const QString missing = dir.filePath("missing");
    try {
        // The folder is checked before anything is written, which is why the store must still lack
        // the key afterwards.
        media.setDirectory(missing);
        FAIL() << "no exception";
    } catch (const MediaDirectoryValidationException& e) {
        EXPECT_EQ(e.toText(), "Directory does not exist: " + missing);
    }
    EXPECT_FALSE(store->contains("media_directory"));

    media.setDirectory(dir.path());
    EXPECT_EQ(store->getString("media_directory"), dir.path());

    // The folder exists and passes the check, so what fails here is the write, reported as
    // MediaDirectoryException.
    store->failWrites = true;
    EXPECT_THROW(media.setDirectory(dir.path()), MediaDirectoryException);
}

TEST(DefaultMediaDirectoryResolverTest, PicturesBesideDocumentsOnTheDesktopAndHomeWhenEmbedded) {
    // Replaces the questions put to the system with fixed answers: whether the build is embedded,
    // where the documents are, and what HOME holds. Home may be absent.
    auto platform = [](bool embedded, std::optional<QString> home) {
        return DefaultMediaDirectoryResolver::Platform{
            [embedded] { return embedded; }, []() -> std::optional<QString> { return "/home/u/Documents"; },
            [home] { return home; }};
    };
    // On the desktop the last part of /home/u/Documents is swapped for Pictures. The embedded
    // build uses the home folder itself, with nothing added.
    EXPECT_EQ(DefaultMediaDirectoryResolver(platform(false, "/home/u")).resolve(), "/home/u/Pictures");
    EXPECT_EQ(DefaultMediaDirectoryResolver(platform(true, "/home/board")).resolve(), "/home/board");
    try {
        DefaultMediaDirectoryResolver(platform(true, std::nullopt)).resolve();
        FAIL() << "no exception";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "HOME environment variable not found.");
    }
    // Without HOME on the embedded build the media folder becomes /tmp.
    const DefaultMediaDirectoryResolver homeless(platform(true, std::nullopt));
    InMemoryPreferenceStore empty;
    // The resolver throws when asked without HOME, and the use case catches that, so the caller
    // gets a folder and no exception.
    ManageMediaDirectoryUseCase media([&empty]() -> PreferenceStore& { return empty; },
                                      [homeless] { return homeless.resolve(); });
    EXPECT_EQ(media.getCurrentDirectory(), "/tmp");
}

// One path serves as id, device and stream key, so targets with equal paths show the same stream.
// The width can vary to give that stream another format.
LocalCameraPreviewTarget localTarget(const QString& path, int width = 1920) {
    LocalCameraPreviewTarget t;
    t.id = t.devicePath = path;
    t.displayName = "HZC-AR0234-C";
    t.streamKey = LocalCameraStreamKey::main(path);
    t.width = width;
    t.height = 1080;
    t.pixelFormat = 1;
    return t;
}

// A target needs three things: a preview, of a local camera, that is streaming. Each refusal below
// breaks just one of them, and a refused target leaves both tools unavailable.
TEST(CaptureTargetTest, OnlyAStreamingLocalPreviewHasATargetWithItsRoundedRate) {
    BralixPreviewTarget bralix;
    bralix.id = bralix.ip = "127.0.0.2";
    EXPECT_FALSE(captureTargetOf(CameraPreviewTarget(bralix), true, 30.0));
    EXPECT_EQ(CaptureToolAvailability::of(captureTargetOf(CameraPreviewTarget(bralix), true, 30.0)),
              (CaptureToolAvailability{std::nullopt, false, false}));
    EXPECT_FALSE(captureTargetOf(CameraPreviewTarget(localTarget("/dev/video0")), false, 30.0));
    EXPECT_FALSE(captureTargetOf(std::nullopt, true, 30.0));

    struct Case {
        std::optional<double> rate;
        int fps;
    };
    // A stream gives 0 until its frames span a second: no figure yet, which records at 30.
    for (const Case& c : {Case{std::nullopt, 30}, Case{0.0, 30}, Case{29.5, 30}, Case{29.4, 29}, Case{0.4, 0},
                          Case{0.5, 1}}) {
        // Labels the case without a rate as -1, which no real case uses.
        SCOPED_TRACE(c.rate.value_or(-1));
        const auto target = captureTargetOf(CameraPreviewTarget(localTarget("/dev/video0")), true, c.rate);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->fps, c.fps);
        EXPECT_EQ(target->streamKey, LocalCameraStreamKey::main("/dev/video0"));
        EXPECT_EQ(target->width, 1920);
        EXPECT_EQ(target->pixelFormat, 1);
        const auto availability = CaptureToolAvailability::of(target);
        EXPECT_TRUE(availability.canCaptureSnapshot && availability.canRecordVideo);
    }
}

// Equality compares the format too, so 1920 wide at 30 and 640 wide at 15 differ, yet both are the
// same target because they share stream and device. One absent target never matches a present one;
// two absent ones do match.
TEST(CaptureTargetTest, SameTargetMeansTheSameStreamAndDeviceWhateverTheFormat) {
    const CaptureTarget a = CaptureTarget::fromLocalPreviewTarget(localTarget("/dev/video0"), 30);
    const CaptureTarget wider = CaptureTarget::fromLocalPreviewTarget(localTarget("/dev/video0", 640), 15);
    const CaptureTarget other = CaptureTarget::fromLocalPreviewTarget(localTarget("/dev/video2"), 30);
    EXPECT_NE(a, wider);
    EXPECT_TRUE(isSameCaptureTarget(a, wider));
    EXPECT_FALSE(isSameCaptureTarget(a, other));
    EXPECT_FALSE(isSameCaptureTarget(a, std::nullopt));
    EXPECT_TRUE(isSameCaptureTarget(std::optional<CaptureTarget>{}, std::nullopt));
}

TEST(MediaFolderProblemTest, SaysWhyAFolderCannotBeShown) {
    QTemporaryDir dir;
    touch(dir.filePath("plain"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("shut"));
    // Leaves the owner neither read nor search permission, so the folder exists but cannot be
    // listed.
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("shut"), QFile::WriteOwner));
    struct Case {
        const char* what;
        QString path;
        std::optional<QString> problem;
    };
    // A missing folder gets a milder text, since the first capture creates it. Below a plain file
    // the system reports "Not a directory" instead of a missing entry, so that path counts as
    // unreadable.
    std::vector<Case> cases{
        {"a folder", dir.path(), std::nullopt},
        {"missing", dir.filePath("Pictures"),
         dir.filePath("Pictures") + " does not exist yet; the first snapshot or recording creates it"},
        {"a file", dir.filePath("plain"), dir.filePath("plain") + " is not a folder"},
        {"below a file", dir.filePath("plain/sub"),
         dir.filePath("plain/sub") + " cannot be read (Not a directory)"},
    };
    // Permissions do not stop root.
    if (::geteuid() != 0)
        cases.push_back({"unreadable", dir.filePath("shut"),
                         dir.filePath("shut") + " cannot be read (Permission denied)"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mediaFolderProblem(c.path), c.problem);
    }
}

// Stands for a dialog closed without a choice, which is an empty answer and not an error.
QCoro::Task<std::optional<QString>> pickNothing(QWidget*, QString) { co_return std::nullopt; }

// Each step of the actions is a replaceable function, so no dialog or file manager is started.
// Failures come back as text, and no text means there is nothing to report.
TEST(MediaDirectoryActionsTest, ChooseAndOpenReportFailuresAsText) {
    QTemporaryDir dir;
    std::vector<QString> applied;
    QString pickedFrom;
    MediaDirectoryActions actions;
    // With no current folder, the picker has to start from the resolved one, which the check on
    // pickedFrom confirms.
    actions.currentDirectory = [] { return std::nullopt; };
    actions.resolveDirectory = [&] { return dir.path(); };
    actions.openDirectory = [](const QString&) { return false; };
    // This lambda has captures, so it is not a coroutine itself: it notes the start and returns
    // the task of an inner lambda without captures. A coroutine lambda reaches its captures
    // through the lambda object, which may be gone by the time it resumes, whereas parameters are
    // copied into the coroutine's frame.
    actions.pickDirectory = [&](QWidget*, QString start) -> QCoro::Task<std::optional<QString>> {
        pickedFrom = start;
        return [](QString chosen) -> QCoro::Task<std::optional<QString>> {
            co_return chosen;
        }(start + "/missing");
    };
    // Refuses a folder that does not exist, as the real use case does, so the picked "/missing"
    // ends in an exception that choose turns into text.
    actions.applyDirectory = [&](const QString& path) {
        if (!QFileInfo(path).isDir())
            throw MediaDirectoryValidationException("Directory does not exist: " + path);
        applied.push_back(path);
    };
    actions.syncRecordingDirectory = [] {};

    QWidget view;
    EXPECT_EQ(await(actions.choose(&view)),
              "Failed to choose media directory: Directory does not exist: " + dir.path() + "/missing");
    EXPECT_EQ(pickedFrom, dir.path());
    EXPECT_TRUE(applied.empty());

    actions.pickDirectory = pickNothing;
    EXPECT_EQ(await(actions.choose(&view)), std::nullopt) << "cancelled";

    // The folder itself is fine here; the text comes from openDirectory answering false.
    EXPECT_EQ(actions.open(), "Cannot open image folder: no file manager could be started for " + dir.path());
    actions.checkDirectory = [](const QString& path) -> std::optional<QString> { return path + " is gone"; };
    EXPECT_EQ(actions.open(), "Cannot open image folder: " + dir.path() + " is gone")
        << "a folder that cannot be shown is not handed to the file manager";
    // An exception on the way gives "Error opening" where a refusal gives "Cannot open", so the
    // two kinds of failure can be told apart.
    actions.resolveDirectory = []() -> QString { throw PlainException("no folder"); };
    EXPECT_EQ(actions.open(), "Error opening image folder: Exception: no folder");
}

}  // namespace
}  // namespace zv::test

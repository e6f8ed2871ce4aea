/*
 * Runs the profile repository and its file data source against a real profiles.json in a test home
 * folder. Most tests put a known store in place, make a change through the repository, and then
 * compare the returned collection or failure message, the bytes on disk and the log lines. The
 * rules under test are that a change touches only its own camera's entry, that a store which
 * cannot be read is refused and left alone, and that overlapping changes are carried out in turn.
 * The fixture holds the home, the log capture, the data source and the repository, while a slowed
 * data source wraps the real one for the overlap test.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/errors/exceptions.h"
#include "core/errors/failures.h"
#include "features/os_profile/data/datasources/profile_local_data_source_impl.h"
#include "features/os_profile/data/repositories/profile_repository_impl.h"
#include "os_profile_test_support.h"
#include "support/fifo_watchdog.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using Json = nlohmann::ordered_json;

// A complete profile, in contrast to the name-only ones that collectionWith makes. Its values, the
// date included, are fixed, so that results do not vary between runs.
CompleteProfile captured(const QString& name) {
    CompleteProfile p;
    p.profileName = name;
    p.productName = QStringLiteral("Cam");
    p.profileVersion = QStringLiteral("2");
    p.generateDate = QStringLiteral("2026-01-01T00:00:00.000");
    p.controlMode = ControlMode::isp;
    p.cameraProfile = {1280, 720, 30, QStringLiteral("YUY2")};
    return p;
}

// Reads hand their answer back only after a pause on the event loop, so that two changes started
// together would both change what they read before either wrote, if the store let them.
class SlowDataSource final : public ProfileLocalDataSource {
public:
    explicit SlowDataSource(std::shared_ptr<ProfileLocalDataSource> inner) : inner_(std::move(inner)) {}
    // Only the read of a single camera is slowed. This read and both writes go straight to the
    // wrapped source.
    QCoro::Task<ProfileStoreEntries> readAllProfiles() override { return inner_->readAllProfiles(); }
    QCoro::Task<std::optional<ProfileCollectionDto>> readDeviceProfiles(QString key) override {
        return slowRead(inner_, std::move(key));
    }
    QCoro::Task<void> writeAllProfiles(ProfileStoreEntries e) override {
        return inner_->writeAllProfiles(std::move(e));
    }
    QCoro::Task<void> writeDeviceProfiles(QString key, ProfileCollectionDto c) override {
        return inner_->writeDeviceProfiles(std::move(key), std::move(c));
    }

private:
    // Static, with the source and the key passed by value, so the coroutine keeps its own copies
    // while it is suspended and does not depend on the wrapper or on the caller's arguments.
    static QCoro::Task<std::optional<ProfileCollectionDto>> slowRead(
        std::shared_ptr<ProfileLocalDataSource> inner, QString key) {
        auto read = inner->readDeviceProfiles(key);
        std::optional<ProfileCollectionDto> found = co_await std::move(read);
        // The pause comes after the real read, so the answer may be out of date by the time it is
        // handed back. That gap is what a second change would fall into if changes were not
        // queued.
        auto pause = delay(20);
        co_await std::move(pause);
        co_return found;
    }
    std::shared_ptr<ProfileLocalDataSource> inner_;
};

class ProfileStoreTest : public ::testing::Test {
protected:
    // The home is declared first, so it is in place before the data source is made and is removed
    // after it. The repository is built from the data source and so has to come after it.
    test::ProfilesHome home;
    test::LogCapture logs;
    std::shared_ptr<ProfileLocalDataSourceImpl> source = std::make_shared<ProfileLocalDataSourceImpl>();
    ProfileRepositoryImpl repo{*source};

    // The store's failure message, or "" when the call succeeded.
    template <class T>
    QString failureOf(QCoro::Task<T>&& task) {
        // Only a ProfileFailure is turned into text. An exception of another type passes through
        // and fails the test, so it cannot be mistaken for success.
        try {
            test::await(std::move(task));
        } catch (const ProfileFailure& f) {
            return f.message();
        }
        return {};
    }
    // Stores name-only profiles P0, P1 and so on for Cam through the repository, in place of what
    // Cam had before. A count of 3 with default index 2 gives P0, P1 and P2, with P2 as the
    // default. The save may log as well, so callers clear the log before the step they check.
    ProfileCollection collectionWith(int count, qint64 defaultIndex) {
        ProfileCollection c{QStringLiteral("Cam"), {}, defaultIndex};
        for (int i = 0; i < count; ++i)
            c.profiles.append(MinimalProfile{QStringLiteral("P%1").arg(i), {}, {}});
        return test::await(repo.saveProfileCollection(c));
    }
    QStringList infoLines() const {
        QStringList lines;
        // Lines are picked by their tag alone, whatever their level.
        for (const auto& e : logs.withTag(QStringLiteral("ProfileRepository"))) lines.append(e.message);
        return lines;
    }
};

TEST_F(ProfileStoreTest, FirstLoadCreatesTheFileAndAnUnknownCameraLeavesItAlone) {
    const ProfileCollection c = test::await(repo.loadProfileCollection(QStringLiteral("Cam")));
    EXPECT_TRUE(c.profiles.isEmpty());
    EXPECT_EQ(c.defaultProfileIndex, 0);
    EXPECT_EQ(c.deviceKey, "Cam");
    // The first load writes an empty object, but no entry for the camera that was asked for.
    EXPECT_EQ(home.readStore(), "{}");
    EXPECT_TRUE(infoLines().contains("No profiles found for Cam, returning empty collection"));

    // A file of nothing but white space counts as an empty store rather than a broken one. It
    // keeps its bytes through the load, and only the add that follows replaces them.
    home.writeStore("  \n\t ");
    EXPECT_TRUE(test::await(repo.loadProfileCollection(QStringLiteral("Cam"))).profiles.isEmpty());
    EXPECT_EQ(home.readStore(), "  \n\t ") << "loading never writes";
    test::await(repo.addProfile(QStringLiteral("Cam"), QStringLiteral("One")));
    // The exact text fixes the layout: two spaces per level, the default index ahead of the list,
    // no line break at the end, and just the name for a profile that has nothing else.
    EXPECT_EQ(home.readStore(),
              "{\n  \"Cam\": {\n    \"DefaultProfile\": 0,\n    \"profiles\": [\n      {\n"
              "        \"ProfileName\": \"One\"\n      }\n    ]\n  }\n}");
}

TEST_F(ProfileStoreTest, NormalFormFileRoundTripsByteForByte) {
    const QByteArray original = test::fixture("normal_store.json");
    home.writeStore(original);
    // Saving back what was just loaded must give the same bytes whichever camera is saved. This
    // covers the key order, the spacing and the entries of the other cameras, since each save
    // writes into a file that holds them all.
    for (const char* key : {"HZC-AR0234-C", "bralix", "Fresh camera"}) {
        const ProfileCollection c = test::await(repo.loadProfileCollection(QString::fromLatin1(key)));
        test::await(repo.saveProfileCollection(c));
        EXPECT_EQ(home.readStore(), original) << key;
    }
    // The same check for the whole store at once, going directly to the data source and past the
    // repository.
    test::await(source->writeAllProfiles(test::await(source->readAllProfiles())));
    EXPECT_EQ(home.readStore(), original);
    const ProfileCollection c = test::await(repo.loadProfileCollection(QStringLiteral("HZC-AR0234-C")));
    EXPECT_EQ(c.profileNames(), (QStringList{"Daylight", "Night", "Empty slot"}));
    // Night is the second of the three names, so the stored default index is 1, counted from zero.
    EXPECT_EQ(c.defaultProfileName(), "Night");
    EXPECT_TRUE(infoLines().contains("Loaded 3 profiles for HZC-AR0234-C"));
}

TEST_F(ProfileStoreTest, ChangingOneCameraKeepsEveryOtherEntryAndItsOwnIncompleteProfilesAsStored) {
    const QByteArray original = test::fixture("mixed_store.json");
    home.writeStore(original);
    // The JSON type keeps keys in their order of insertion, so the dump comparisons below also
    // catch keys that were only reordered.
    const Json before = Json::parse(original.toStdString());

    // An incomplete profile may be the default: index 1 is accepted although the profile there is
    // not complete.
    const ProfileCollection c = test::await(repo.setDefaultProfile(QStringLiteral("Mine"), 1));
    EXPECT_EQ(c.defaultProfileIndex, 1);
    EXPECT_FALSE(c.profiles.at(1).isComplete());

    const QByteArray after = home.readStore();
    // The line break and the two spaces tie the match to a key at the top level. Everything ahead
    // of that offset belongs to other entries and must stay the same to the byte. A missing key
    // gives -1, which the assertion also stops.
    const int mine = original.indexOf("\n  \"Mine\": {");
    ASSERT_GT(mine, 0);
    EXPECT_EQ(after.left(mine), original.left(mine)) << "the other camera's entry, byte for byte";
    const Json now = Json::parse(after.toStdString());
    EXPECT_EQ(now["Mine"]["profiles"][1].dump(), before["Mine"]["profiles"][1].dump())
        << "an incomplete profile keeps its keys and values";
    EXPECT_EQ(now["Mine"]["profiles"][0].dump(), before["Mine"]["profiles"][0].dump());
    EXPECT_EQ(now["Mine"]["DefaultProfile"], 1);

    // Renaming the incomplete one changes only its name.
    test::await(
        repo.updateProfile(QStringLiteral("Mine"), 1, c.profiles.at(1).renamed(QStringLiteral("Later"))));
    // The expected text is the stored profile with its name alone replaced. Assigning to a key
    // that already exists keeps its place, so the order is compared too. The renamed profile went
    // through the repository's own type, so this shows that its other stored keys survive the
    // trip.
    Json renamed = before["Mine"]["profiles"][1];
    renamed["ProfileName"] = "Later";
    EXPECT_EQ(Json::parse(home.readStore().toStdString())["Mine"]["profiles"][1].dump(), renamed.dump());
}

TEST_F(ProfileStoreTest, ChangesFollowTheIndexAndDefaultRules) {
    struct Case {
        const char* name;
        int count;
        qint64 defaultIndex;
        // Each row makes its change through a function, so it runs only after the starting
        // collection has been stored.
        std::function<QCoro::Task<ProfileCollection>(ProfileRepositoryImpl&)> change;
        QStringList names;
        qint64 expectedDefault;
        QString logLine;
    };
    // The default follows its profile, not its number. With three profiles and default 2, deleting
    // index 0 leaves P1 and P2 and moves the default to 1, which is still P2. When the default
    // itself is deleted, index 2 falls back to 1, the new last one, and index 0 stays 0, now
    // meaning P1. An emptied list has default 0. Adding or updating leaves the default alone,
    // except for the call that adds a profile as the default.
    const std::vector<Case> cases{
        {"add keeps the default",
         2,
         1,
         [](auto& r) { return r.addProfile("Cam", "New"); },
         {"P0", "P1", "New"},
         1,
         "Added profile \"New\" to Cam"},
        {"add complete as default",
         2,
         0,
         [](auto& r) { return r.addCompleteProfileAsDefault("Cam", captured("Cap")); },
         {"P0", "P1", "Cap"},
         2,
         "Added complete profile \"Cap\" and set as default for Cam"},
        {"delete before the default",
         3,
         2,
         [](auto& r) { return r.deleteProfile("Cam", 0); },
         {"P1", "P2"},
         1,
         "Deleted profile \"P0\" from Cam"},
        {"delete the default at 0",
         3,
         0,
         [](auto& r) { return r.deleteProfile("Cam", 0); },
         {"P1", "P2"},
         0,
         "Deleted profile \"P0\" from Cam"},
        {"delete the default at 2",
         3,
         2,
         [](auto& r) { return r.deleteProfile("Cam", 2); },
         {"P0", "P1"},
         1,
         "Deleted profile \"P2\" from Cam"},
        {"delete after the default",
         3,
         0,
         [](auto& r) { return r.deleteProfile("Cam", 2); },
         {"P0", "P1"},
         0,
         "Deleted profile \"P2\" from Cam"},
        {"delete the only one",
         1,
         0,
         [](auto& r) { return r.deleteProfile("Cam", 0); },
         {},
         0,
         "Deleted profile \"P0\" from Cam"},
        {"set default",
         3,
         0,
         [](auto& r) { return r.setDefaultProfile("Cam", 2); },
         {"P0", "P1", "P2"},
         2,
         "Set default profile to \"P2\" for Cam"},
        {"update",
         2,
         1,
         [](auto& r) { return r.updateProfile("Cam", 0, captured("Cap")); },
         {"Cap", "P1"},
         1,
         "Updated profile \"Cap\" at index 0 for Cam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        collectionWith(c.count, c.defaultIndex);
        logs.clear();
        const ProfileCollection result = test::await(c.change(repo));
        EXPECT_EQ(result.profileNames(), c.names);
        EXPECT_EQ(result.defaultProfileIndex, c.expectedDefault);
        // The returned collection could be right while the file is wrong, so the result is loaded
        // again and compared.
        const ProfileCollection reloaded = test::await(repo.loadProfileCollection(QStringLiteral("Cam")));
        EXPECT_EQ(reloaded.profileNames(), result.profileNames()) << "as stored";
        EXPECT_EQ(reloaded.defaultProfileIndex, result.defaultProfileIndex);
        EXPECT_TRUE(infoLines().contains(c.logLine)) << infoLines().join(" | ").toStdString();
    }
}

TEST_F(ProfileStoreTest, RejectedIndexesChangeNothing) {
    struct Case {
        const char* name;
        int count;
        std::function<QCoro::Task<ProfileCollection>(ProfileRepositoryImpl&)> change;
        QString message;
        QString label;
    };
    // The upper bound in the message is the count less one. Three profiles give 0-2, and an empty
    // list gives -1, which prints as 0--1.
    const std::vector<Case> cases{
        {"default 5 of 3", 3, [](auto& r) { return r.setDefaultProfile("Cam", 5); },
         "Invalid profile index: 5 (valid range: 0-2)", "set default profile to index 5"},
        {"delete -1", 2, [](auto& r) { return r.deleteProfile("Cam", -1); },
         "Invalid profile index: -1 (valid range: 0-1)", "delete profile at index -1"},
        {"update in an empty list", 0, [](auto& r) { return r.updateProfile("Cam", 0, captured("X")); },
         "Invalid profile index: 0 (valid range: 0--1)", "update profile at index 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        collectionWith(c.count, 0);
        // Taken after the starting collection is saved, so any difference later comes from the
        // rejected call.
        const QByteArray before = home.readStore();
        logs.clear();
        EXPECT_EQ(failureOf(c.change(repo)), c.message);
        EXPECT_EQ(home.readStore(), before);
        // The warning joins the operation's label and the failure message, as in "Error during
        // delete profile at index -1: Invalid profile index: -1 (valid range: 0-1)". It must be
        // logged exactly once.
        const auto warnings =
            logs.withMessage(QStringLiteral("Error during ") + c.label + QStringLiteral(": ") + c.message);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].level, LogLevel::warning);
    }
}

TEST_F(ProfileStoreTest, AnUnreadableFileIsNeverOverwrittenAndItsFaultIsNamed) {
    struct Case {
        const char* name;
        QByteArray content;
        QString messageStart;
    };
    // Deep enough to overflow the stack of any reader that descends into it.
    const int depth = 1000000;
    // The brackets balance and the rest is valid JSON, so the depth is the only reason to refuse
    // this text.
    const QByteArray deep = R"({"Cam": {"DefaultProfile": 0, "profiles": [{"ProfileName": "a", "x": )" +
                            QByteArray(depth, '[') + QByteArray(depth, ']') + "}]}}";
    // Several faults sit in the entry for Other while the calls are for Cam, so one bad entry
    // blocks the whole file. The number 1e400 is valid JSON text but exceeds the largest double,
    // about 1.8e308. The oversized store is an empty object padded with the full limit of spaces,
    // and its two braces take it over. A default of 1.0 is refused although its value is whole,
    // because it is not written as an integer. Profile 1 in the message is the second one, counted
    // from zero.
    const std::vector<Case> cases{
        {"not JSON", "{ \"Cam\": ", "Failed to read profiles: FormatException: "},
        {"a number beyond double", R"({"Cam": {"DefaultProfile": 0, "profiles": []}, "Other": 1e400})",
         "Failed to read profiles: FormatException: "},
        {"nested too deeply", deep,
         "Failed to read profiles: FormatException: The profile store is nested deeper than 32 levels"},
        {"too large", "{" + QByteArray(ProfileLocalDataSourceImpl::kMaxStoreBytes, ' ') + "}",
         "Failed to read profiles: FormatException: The profile store is larger than 16777216 bytes"},
        {"a list", "[]",
         "Failed to read profiles: FormatException: The profile store must be an object, not array"},
        {"a profile name that is a number",
         R"({"Cam": {"DefaultProfile": 0, "profiles": []}, "Other": {"DefaultProfile": 0, "profiles": [{"ProfileName": "a"}, {"ProfileName": 5}]}})",
         "Failed to read profiles: FormatException: camera \"Other\", profile 1: ProfileName must be a "
         "string, not number"},
        {"a default written 1.0", R"({"Other": {"DefaultProfile": 1.0, "profiles": []}})",
         "Failed to read profiles: FormatException: camera \"Other\": DefaultProfile must be an "
         "integer, not number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.writeStore(c.content);
        logs.clear();
        const QString load = failureOf(repo.loadProfileCollection(QStringLiteral("Cam")));
        EXPECT_TRUE(load.startsWith(c.messageStart)) << load.toStdString();
        // The log must carry the same text as the failure that the caller gets, once.
        EXPECT_EQ(logs.withMessage(QStringLiteral("Failed to load profiles for Cam: ") + load).size(), 1u);
        EXPECT_TRUE(failureOf(repo.addProfile(QStringLiteral("Cam"), QStringLiteral("x")))
                        .startsWith(c.messageStart));
        // Saving fails as well, even with an empty collection. The other cameras' entries have to
        // be read before the file can be rewritten, and writing without them would lose them.
        EXPECT_TRUE(failureOf(repo.saveProfileCollection(ProfileCollection{QStringLiteral("Cam"), {}, 0}))
                        .startsWith(c.messageStart));
        EXPECT_EQ(home.readStore(), c.content);
    }
}

// What stands at profiles.json instead of a file (a FIFO, a folder, a link to an endless device, a
// link to itself) is refused by its kind at once, before anything of it is read: the run has no stored
// profiles, every change fails the same way, and the thing is left as it is, never replaced by an empty
// store.
TEST_F(ProfileStoreTest, AStoreThatIsNoRegularFileIsRefusedByItsKindAndLeftAsItIs) {
    const QString store = home.storePath();
    // The system calls below take bytes, so the path is converted to the file system's encoding
    // once.
    const QByteArray native = QFile::encodeName(store);
    // The store has not been used yet in this test, so its folder may not exist and is made here.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(store).absolutePath()));
    // Where the test may make device nodes (as root) the link points at a private copy of
    // /dev/zero: a store that wrongly wrote through the link would otherwise replace the device of
    // the whole machine. Elsewhere /dev cannot be written, so the real one is safe to point at.
    QTemporaryDir devices;
    ASSERT_TRUE(devices.isValid());
    QByteArray endlessDevice = QFile::encodeName(devices.filePath(QStringLiteral("zero")));
    // Device number 1, 5 is that of /dev/zero on Linux. Without the right to create devices the
    // call fails, and the link then points at the system's own device.
    if (::mknod(endlessDevice.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
        endlessDevice = "/dev/zero";
    }
    // The reason serves twice: it is part of the expected message, and its words pipe, folder,
    // loop and device decide below what is created and which checks run. Rewording one can change
    // the case it sets up.
    const struct {
        const char* name;
        QString reason;
    } cases[] = {
        {"fifo", "it is a named pipe (FIFO), not a regular file"},
        {"folder", "it is a folder, not a regular file"},
        {"link to /dev/zero", "it is a character device, not a regular file"},
        {"symbolic-link loop", "it is a symbolic-link loop, not a regular file"},
    };
    // Each round first clears what the last one left. Both removal calls are made because unlink
    // takes away the FIFO and the links but not a folder, which needs rmdir. Their failures are
    // ignored, as at most one has something to remove.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(native.constData());
        ::rmdir(native.constData());
        if (c.reason.contains("pipe")) {
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
        } else if (c.reason.contains("folder")) {
            ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
        } else if (c.reason.contains("loop")) {
            // The link's target is its own file name, which resolves in the same folder and leads
            // back to the link.
            ASSERT_EQ(
                ::symlink(QFile::encodeName(QFileInfo(store).fileName()).constData(), native.constData()), 0);
        } else {
            ASSERT_EQ(::symlink(endlessDevice.constData(), native.constData()), 0);
        }
        struct stat before {};
        // This looks at the link itself and does not follow it. Following would describe the
        // device instead, and would fail on the loop.
        ASSERT_EQ(::lstat(native.constData(), &before), 0);
        const QString expected = "Failed to read profiles: " + store + ": " + c.reason +
                                 ". No stored profiles are used; the file is left as it is.";
        {
            // Opening a FIFO blocks while nobody holds the other end, so a store that opened it
            // could hang the test. The watchdog covers just the calls in this block.
            const test::FifoWatchdog watchdog({store}, "the profile store");
            EXPECT_EQ(failureOf(repo.loadProfileCollection(QStringLiteral("Cam"))), expected);
            EXPECT_EQ(failureOf(repo.addProfile(QStringLiteral("Cam"), QStringLiteral("x"))), expected);
            EXPECT_EQ(failureOf(repo.saveProfileCollection(ProfileCollection{QStringLiteral("Cam"), {}, 0})),
                      expected);
            // Never tried through the link: a whole store written there would replace the device
            // itself, for every program of the machine.
            if (!c.reason.contains("device")) {
                try {
                    // This goes directly to the data source, so the write has to refuse by itself,
                    // without an earlier read that failed. It throws a ProfileException with its
                    // own wording, and the line after it is reached only if nothing was thrown.
                    source->writeAllNow({});
                    ADD_FAILURE() << "a whole store written over it";
                } catch (const ProfileException& e) {
                    EXPECT_EQ(e.message(), "Failed to write profiles: " + store + ": " + c.reason +
                                               "; the file is left as it is");
                }
            }
        }
        struct stat after {};
        ASSERT_EQ(::lstat(native.constData(), &after), 0);
        // The mode includes the kind of file, so a link or FIFO replaced by a regular file shows
        // up here. The inode number also tells when something of the same kind was put in its
        // place.
        EXPECT_EQ(after.st_mode, before.st_mode) << "left as it is";
        EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    }
}

TEST_F(ProfileStoreTest, WithoutHomeEveryOperationFails) {
    qunsetenv("HOME");
    // All three calls give the same text because each fails while making sure that the file
    // exists, before it reads or writes a profile.
    const QString expected = QStringLiteral(
        "Failed to ensure profiles file exists: Bad state: HOME environment variable not found.");
    EXPECT_EQ(failureOf(repo.loadProfileCollection(QStringLiteral("Cam"))), expected);
    EXPECT_EQ(failureOf(repo.addProfile(QStringLiteral("Cam"), QStringLiteral("x"))), expected);
    EXPECT_EQ(failureOf(repo.saveProfileCollection(ProfileCollection{QStringLiteral("Cam"), {}, 0})),
              expected);
}

TEST_F(ProfileStoreTest, OverlappingChangesRunOneAfterTheOther) {
    SlowDataSource slowSource(source);
    ProfileRepositoryImpl slow(slowSource);
    // A QCoro task starts running when it is called, so all three changes are under way before the
    // first is awaited. If they were not queued, the first two would both read a store without
    // Cam, and the later write would drop the other's profile. The third is for another camera but
    // shares the same file, so it could lose or overwrite entries in the same way.
    auto first = slow.addProfile(QStringLiteral("Cam"), QStringLiteral("A"));
    auto second = slow.addCompleteProfileAsDefault(QStringLiteral("Cam"), captured("B"));
    auto third = slow.addProfile(QStringLiteral("Other"), QStringLiteral("C"));
    test::await(std::move(first));
    const ProfileCollection afterSecond = test::await(std::move(second));
    test::await(std::move(third));
    // The second result already holds A, so its read came after the first change was written. B
    // was added at index 1 and is the default.
    EXPECT_EQ(afterSecond.profileNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(afterSecond.defaultProfileIndex, 1);
    EXPECT_EQ(test::await(slow.loadProfileCollection(QStringLiteral("Cam"))), afterSecond);
    EXPECT_EQ(test::await(slow.loadProfileCollection(QStringLiteral("Other"))).profileNames(),
              QStringList{"C"});
}

TEST_F(ProfileStoreTest, PathFollowsTheBuild) {
    // The function passed in decides which of the two paths is used, so both can be tested in one
    // build. Resolving a path also creates its folder, which the last check relies on.
    const QString linuxPath = ProfileFilePathResolver([] { return false; }).resolve();
    const QString elinuxPath = ProfileFilePathResolver([] { return true; }).resolve();
    EXPECT_EQ(linuxPath, home.storePath());
    EXPECT_TRUE(elinuxPath.endsWith("/.local/share/ZantriViewer/elinux/profiles.json"));
    EXPECT_TRUE(QFileInfo(QFileInfo(elinuxPath).absolutePath()).isDir()) << "the folder is created";
}

}  // namespace
}  // namespace zv

// Importing one profile file: the use case's checks and texts with the store left alone on every
// failure, the import run behind the button, and the "Import Profile" button in a window.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "core/errors/failures.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/os_profile/domain/usecases/import_profile_usecase.h"
#include "features/os_profile/presentation/providers/os_profile_user_event_log_bridge.h"
#include "features/os_profile/presentation/providers/profile_file_action_availability.h"
#include "features/os_profile/presentation/providers/profile_import_notifier.h"
#include "features/os_profile/presentation/widgets/import_profile_action.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "profile_file_test_support.h"
#include "support/fifo_watchdog.h"

namespace zv {
namespace {

using Json = nlohmann::ordered_json;

// Calls the use case straight from the container under the key "cam", with no camera selected and
// no notifier or button in between, so a failure here points at the checks of the use case itself.
class ProfileImportUseCaseTest : public test::ProfileFileFixture {
protected:
    // Waits for the whole import and lets whatever it throws pass on to the caller, which
    // failureOf() relies on.
    ProfileImportResult importFile(const QString& path) {
        return test::await(container.read(importProfileUseCaseProvider).call(QStringLiteral("cam"), path));
    }
    // Turns a refusal into its text. Only ProfileFailure is caught, so an exception of another
    // type leaves the helper and fails the test. An import that succeeds is recorded as a failure
    // and gives an empty string, so the caller's comparison with its expected text fails too.
    QString failureOf(const QString& path) {
        try {
            importFile(path);
        } catch (const ProfileFailure& f) {
            return f.message();
        }
        ADD_FAILURE() << "imported " << path.toStdString();
        return {};
    }
};

TEST_F(ProfileImportUseCaseTest, EveryRefusalNamesItsCauseAndLeavesTheStoreAsItWas) {
    store("cam", {profile("Day")});
    // The exact bytes are taken after the store is written and before the first import, so even a
    // rewrite with equal content but other formatting would show up.
    const QByteArray before = home.readStore();

    // Each variant starts from a new complete record and changes one thing, so the refusal can
    // only come from that change.
    Json noGamma = recordFixture();
    noGamma["ISPProfiles"].erase("Gamma");
    Json unknownMode = recordFixture();
    unknownMode["ControlMode"] = "XYZ";
    Json wrongType = recordFixture();
    wrongType["ProductName"] = 5;
    Json numberName = recordFixture();
    // A ProfileName of the wrong type is reported like an absent one, as incomplete, while a
    // number in ProductName gives the invalid data text. Both cases are kept because they take
    // different ways to a refusal.
    numberName["ProfileName"] = 7;
    Json noName = recordFixture();
    noName.erase("ProfileName");
    // Too deep by one: the record, an extra list and 31 lists in it make 33 levels.
    Json deep = recordFixture();
    deep["Extra"] = Json::array();
    Json* inner = &deep["Extra"];
    // Each list gets a single child, so no later push_back moves the element that inner points at.
    for (int i = 0; i < 31; ++i) {
        inner->push_back(Json::array());
        inner = &inner->back();
    }
    QByteArray huge = QByteArray::fromStdString(recordFixture().dump(2));
    // Trailing spaces are legal in JSON, so the content stays a complete, valid record and its
    // size is the only thing wrong. It exceeds the limit by the length of the record.
    huge.append(QByteArray(ImportProfileUseCase::kMaxFileBytes, ' '));

    struct Case {
        const char* what;
        QByteArray content;
        QString expected;
        // Set where the message ends in a cause of varying wording, so that only its fixed
        // beginning is compared.
        bool prefixOnly = false;
    };
    // A missing value inside a group is named with its path, as in ISPProfiles.Gamma, and several
    // missing fields are listed together in one message. The unknown control mode gives the bare
    // text with no field. 1e400 is well-formed as a number but lies above the largest double,
    // about 1.8e308, and still counts as invalid JSON.
    const std::vector<Case> cases{
        {"list", "[{\"ProfileName\": \"x\"}]", "Profile file must contain a JSON object"},
        {"no name", dump(noName), "Imported profile is incomplete: ProfileName"},
        {"name of another type", dump(numberName), "Imported profile is incomplete: ProfileName"},
        {"name only", "{\"ProfileName\": \"solo\"}",
         "Imported profile is incomplete: ProductName, ProfileVersion, GenerateDate, ControlMode, "
         "CameraProfile, "
         "ISPProfiles, UVCProfiles"},
        {"ISP value missing", dump(noGamma), "Imported profile is incomplete: ISPProfiles.Gamma"},
        {"unknown control mode", dump(unknownMode), "Imported profile is incomplete"},
        {"not JSON", "ProfileName = Day", "Profile file contains invalid JSON: FormatException: ", true},
        {"a number beyond double", "{\"ProfileName\": \"Day\", \"Zoom\": 1e400}",
         "Profile file contains invalid JSON: FormatException: ", true},
        {"value of the wrong type", dump(wrongType),
         "Profile file has invalid data: FormatException: ProductName", true},
        {"too large", huge, "Profile file is too large"},
        {"too deep", dump(deep), "Profile file is nested too deeply"},
    };
    for (const Case& c : cases) {
        // The same file name serves every case: writeFile() truncates, so nothing of a longer
        // earlier content is left behind.
        const QString message = failureOf(writeFile("import.json", c.content));
        if (c.prefixOnly) {
            EXPECT_TRUE(message.startsWith(c.expected)) << c.what << ": " << message.toStdString();
            // startsWith() would also accept a message that stops after the prefix, so the length
            // shows that a cause was appended.
            EXPECT_GT(message.size(), c.expected.size()) << c.what << ": the cause follows";
        } else {
            EXPECT_EQ(message, c.expected) << c.what;
        }
        // Compared after each case and not once at the end, so a refusal that touched the store is
        // tied to its own case.
        EXPECT_EQ(home.readStore(), before) << c.what;
    }

    const QString missing = files.path() + QStringLiteral("/gone.json");
    EXPECT_EQ(failureOf(missing), QStringLiteral("File does not exist: ") + missing);
    EXPECT_EQ(home.readStore(), before);
}

// A picked file swapped since it was picked for a FIFO (reading it would hold the window for good) or
// a folder is refused at once, naming what it is now, not as a file that does not exist; the store is
// left alone.
TEST_F(ProfileImportUseCaseTest, APickedFileSwappedForAFifoOrAFolderIsRefusedNamingItsKind) {
    store("cam", {profile("Day")});
    const QByteArray before = home.readStore();
    const struct {
        const char* name;
        bool fifo;
        QString reason;
    } cases[] = {
        {"fifo", true, "it is a named pipe (FIFO), not a regular file"},
        {"folder", false, "it is a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A regular file with a complete record comes first, as at the moment of picking. It is
        // then removed and something else takes its path, so the path stays the same and only its
        // kind changes.
        const QString picked = writeFile(QStringLiteral("%1.json").arg(c.name), dump(recordFixture()));
        ASSERT_TRUE(QFile::remove(picked));
        const QByteArray native = QFile::encodeName(picked);
        // Both calls return 0 on success. Without this stop a failed call would leave nothing at
        // the path, and the case would test a missing file instead.
        ASSERT_EQ(c.fifo ? ::mkfifo(native.constData(), 0600) : ::mkdir(native.constData(), 0700), 0);
        {
            // Opening a FIFO for reading blocks until some process opens it for writing, so an
            // import that tried it would hang the test run. The inner block limits the watchdog to
            // the import and its check.
            const test::FifoWatchdog watchdog({picked}, "the import");
            EXPECT_EQ(failureOf(picked), "Profile file " + picked + " cannot be read: " + c.reason);
        }
        EXPECT_EQ(home.readStore(), before);
    }
}

// A complete record whose values would do harm later (a name that splits log lines or climbs out of
// the export folder, an unknown version, a stream no local camera can open) is refused at import,
// naming the field, and the store is left alone.
TEST_F(ProfileImportUseCaseTest, HarmfulValuesAreRefusedNamingTheirField) {
    store("cam", {profile("Day")});
    const QByteArray before = home.readStore();
    struct Case {
        const char* what;
        // Applied to a record made anew for the case, so changes do not add up from one case to
        // the next.
        std::function<void(Json&)> change;
        QString expected;
    };
    const QString invalid = QStringLiteral("Imported profile has an invalid ");
    // Shared by three names: one that climbs at its start, one with '..' between backslashes,
    // which count as separators too, and one that starts with a slash.
    const QString pathName =
        invalid + "ProfileName: a path (a '..' part or a leading separator) is not allowed";
    // The name with NUL is built with an explicit length of 5, because a plain literal would end
    // at the NUL and become the valid name "Day". The line separator U+2028 is outside the ASCII
    // control range but is refused with the same text.
    const std::vector<Case> cases{
        {"version 999", [](Json& j) { j["ProfileVersion"] = "999"; },
         invalid + "ProfileVersion: \"999\" is not a known version (2)"},
        {"name climbing out of a folder", [](Json& j) { j["ProfileName"] = "../../.bashrc"; }, pathName},
        {"name climbing out in its middle", [](Json& j) { j["ProfileName"] = "a\\..\\b"; }, pathName},
        {"name starting at the root", [](Json& j) { j["ProfileName"] = "/etc/passwd"; }, pathName},
        {"name with a line break", [](Json& j) { j["ProfileName"] = "Day\nERROR forged"; },
         invalid + "ProfileName: control characters are not allowed"},
        {"name with NUL", [](Json& j) { j["ProfileName"] = std::string("Day\0x", 5); },
         invalid + "ProfileName: control characters are not allowed"},
        {"name with a line separator", [](Json& j) { j["ProfileName"] = "Day\u2028x"; },
         invalid + "ProfileName: control characters are not allowed"},
        {"product with a carriage return", [](Json& j) { j["ProductName"] = "HZC\r"; },
         invalid + "ProductName: control characters are not allowed"},
        {"UID with a tab", [](Json& j) { j["UID"] = "A\tB"; },
         invalid + "UID: control characters are not allowed"},
        {"size 1e9 x -1",
         [](Json& j) {
             // Both sides are bad here and the message names Width. In the next case the width of
             // 1920 is fine, so Height is named instead.
             j["CameraProfile"]["Width"] = 1000000000;
             j["CameraProfile"]["Height"] = -1;
         },
         invalid + "CameraProfile.Width: Frame size 1000000000 x -1 is not a frame size"},
        {"height zero", [](Json& j) { j["CameraProfile"]["Height"] = 0; },
         invalid + "CameraProfile.Height: Frame size 1920 x 0 is not a frame size"},
        {"frame over the stream limit",
         [](Json& j) {
             // Each side is exactly at the limit of 16384, so it is the frame's size in bytes that
             // is refused: 16384 x 16384 is 268,435,456 pixels, and two bytes a pixel would
             // already fill 512 MiB. The message therefore names CameraProfile as a whole and not
             // one side.
             j["CameraProfile"]["Width"] = 16384;
             j["CameraProfile"]["Height"] = 16384;
         },
         invalid + "CameraProfile: Frame size 16384 x 16384 is too large to stream: at most 16384 pixels a "
                   "side and 512 MiB a frame"},
        {"negative frame rate", [](Json& j) { j["CameraProfile"]["Framerate"] = -5; },
         invalid + "CameraProfile.Framerate: -5 is not between 1 and 1000 frames per second"},
    };
    for (const Case& c : cases) {
        Json record = recordFixture();
        c.change(record);
        EXPECT_EQ(failureOf(writeFile("import.json", dump(record))), c.expected) << c.what;
        EXPECT_EQ(home.readStore(), before) << c.what;
    }
    // The same rule at the edges that pass: a name with dots, spaces and a slash, the largest side.
    Json fine = recordFixture();
    // Split at the slash this gives "v1.2 .. day" and "night". Neither part is exactly '..' and
    // the name does not start with a separator, so dots and slashes alone do not make it a path.
    fine["ProfileName"] = "v1.2 .. day/night";
    fine["CameraProfile"]["Width"] = 16384;
    // A height of 2 keeps the frame tiny, so this record tries the side limit alone.
    fine["CameraProfile"]["Height"] = 2;
    EXPECT_EQ(importFile(writeFile("fine.json", dump(fine))).profileName,
              QStringLiteral("v1.2 .. day/night"));
}

TEST_F(ProfileImportUseCaseTest, ACompleteFileBecomesTheLastProfileAndTheDefaultWhateverItsName) {
    // Two profiles with index 0 as default, one of them incomplete: the imports must add to such a
    // store without replacing the profile of the same name.
    store("cam", {profile("Daylight"), MinimalProfile{QStringLiteral("Draft"), {}, {}}}, 0);
    // Its name repeats one of the store's and holds brackets that are not nesting; its
    // product and format are not this camera's.
    Json record = recordFixture();
    record["ProfileName"] = "Daylight";
    Json nested = recordFixture();
    // 40 brackets inside a string are more than the nesting limit, so a check that counted
    // brackets without regard to strings would refuse this record.
    nested["ProfileName"] = std::string(40, '[') + "x";

    const ProfileImportResult result = importFile(writeFile("daylight.json", dump(record)));
    EXPECT_EQ(result, (ProfileImportResult{QStringLiteral("Daylight"), true}));
    EXPECT_EQ(importFile(writeFile("brackets.json", dump(nested))).profileName,
              QString(std::string(40, '[').c_str()) + "x");

    const Json stored = storedEntry("cam");
    // This stops the test if the list is shorter, since indexing a const JSON array past its end
    // is undefined. Two stored profiles and two imports make 4.
    ASSERT_EQ(stored["profiles"].size(), 4u);
    // The index counts from 0 and each import moves it to its own record: first to 2, then to 3.
    EXPECT_EQ(stored["DefaultProfile"], 3);
    // Index 2 is the first import. ordered_json keeps the order of keys, so comparing the dumped
    // text also catches fields that were reordered.
    EXPECT_EQ(stored["profiles"][2].dump(), record.dump()) << "the record is kept as the file held it";
}

TEST_F(ProfileImportUseCaseTest, NestingUpToTheLimitIsAccepted) {
    // The record is level 1 and "Extra" opens level 2: 31 more lists reach exactly 32.
    Json record = recordFixture();
    record["Extra"] = Json::array();
    Json* inner = &record["Extra"];
    // The two levels already open plus kMaxNesting - 2 lists come to exactly kMaxNesting. The
    // refused record in the first test writes its 31 lists as a plain number, one more than this
    // loop adds, so a change of the limit has to be carried over there.
    for (int i = 0; i < ImportProfileUseCase::kMaxNesting - 2; ++i) {
        inner->push_back(Json::array());
        inner = &inner->back();
    }
    EXPECT_EQ(importFile(writeFile("deep.json", dump(record))).profileName, QStringLiteral("Daylight"));
}

// The run behind the button with its choice, folder and reload scripted.
class ProfileImportRunTest : public test::ProfileFileFixture {
protected:
    // The scripts are read when they are called, not here, so a test may change key, chosen or a
    // hold flag between runs or during one. The notifier gets raw pointers to the scripted
    // objects, which this fixture keeps alive.
    void SetUp() override {
        test::ProfileFileFixture::SetUp();
        deviceName->current = [this]() { return key; };
        // The lambda is no coroutine itself but calls a static one with the fixture as an
        // argument. A coroutine keeps its parameters in its own frame, whereas a lambda coroutine
        // would go on reading captures from the closure object.
        folder->resolve = [this]() { return startFolder(this); };
        picker->pick = [this](QWidget* context, QString start) {
            picks.append(start);
            pickedFrom = context;
            return pickAnswer(this);
        };
        refresh->reload = [this]() {
            // Counts the profiles in the file at the moment of the reload, which shows whether the
            // import had been written by then.
            reloadsSawProfiles.append(storedEntry("cam")["profiles"].size());
            // Thrown from the call itself, before any task exists to await, so the run has to
            // guard the call as well as the waiting.
            if (failReload) throw PlainException(QStringLiteral("panel gone"));
            // This lambda is a coroutine whose closure dies at the end of the statement, which is
            // fine because it captures nothing.
            return []() -> QCoro::Task<void> { co_return; }();
        };
        runner = std::make_unique<ProfileImportNotifier>(
            ProfileImportNotifier::Dependencies{&container.read(importProfileUseCaseProvider),
                                                deviceName.get(), folder.get(), picker.get(), refresh.get()});
        // Records each change of state in order. The idle state the notifier starts in is not
        // among them.
        runner->listen(&listener,
                       [this](const auto&, const ProfileImportViewModel& next) { seen.push_back(next); });
    }

    static QCoro::Task<QString> startFolder(ProfileImportRunTest* self) {
        // Each turn suspends and gives control back to the event loop, so the test body can go on,
        // act on the halted run and then clear the flag.
        while (self->holdFolder) {
            auto pause = delay(1);
            co_await std::move(pause);
        }
        co_return QStringLiteral("/start");
    }
    static QCoro::Task<std::optional<QString>> pickAnswer(ProfileImportRunTest* self) {
        while (self->holdPick) {
            auto pause = delay(1);
            co_await std::move(pause);
        }
        // Read after the hold ends, so the answer is the value at release. An empty optional
        // stands for a cancelled choice.
        co_return self->chosen;
    }
    void run() { test::await(runner->importProfile(&view)); }

    std::optional<QString> key = QStringLiteral("cam");
    std::optional<QString> chosen;
    bool holdFolder = false;
    bool holdPick = false;
    bool failReload = false;
    QStringList picks;
    QWidget* pickedFrom = nullptr;
    QList<qsizetype> reloadsSawProfiles;
    QWidget view;
    QObject listener;
    std::vector<ProfileImportViewModel> seen;
    std::shared_ptr<ProfileImportDeviceName> deviceName = std::make_shared<ProfileImportDeviceName>();
    std::shared_ptr<ProfileImportInitialDirectory> folder = std::make_shared<ProfileImportInitialDirectory>();
    std::shared_ptr<ProfileImportFilePicker> picker = std::make_shared<ProfileImportFilePicker>();
    std::shared_ptr<ProfileImportRefresh> refresh = std::make_shared<ProfileImportRefresh>();
    // Declared last and so destroyed first, while the objects its dependencies point to still
    // exist.
    std::unique_ptr<ProfileImportNotifier> runner;
};

using S = ProfileImportStatus;

TEST_F(ProfileImportRunTest, AChosenFileIsImportedThenThePanelReloadsThenSuccessIsReported) {
    store("cam", {profile("Day")});
    chosen = writeFile("night.json", dump(recordFixture()));
    run();
    EXPECT_EQ(picks, QStringList{"/start"});
    EXPECT_EQ(pickedFrom, &view);
    // The store began with one profile, so a reload that ran before the import was written would
    // have recorded 1.
    EXPECT_EQ(reloadsSawProfiles, QList<qsizetype>{2}) << "one reload, after the store changed";
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (ProfileImportViewModel{S::loading, std::nullopt}));
    EXPECT_EQ(seen[1], (ProfileImportViewModel{S::success, "Profile \"Daylight\" imported successfully"}));
}

TEST_F(ProfileImportRunTest, FailuresEndInOneMessageAndNoCameraNeedsNoFileChoice) {
    // Without a key the run ends before it reports loading, so one state is seen and the picker is
    // not called.
    key.reset();
    run();
    EXPECT_TRUE(picks.isEmpty());
    ASSERT_EQ(seen.size(), 1u) << "straight from idle to error";
    EXPECT_EQ(seen[0], (ProfileImportViewModel{S::error, "No initialized local camera is available"}));

    key = QStringLiteral("cam");
    chosen = writeFile("list.json", "[]");
    // The same runner is used again, which also shows that an earlier error does not block a new
    // run.
    run();
    EXPECT_EQ(runner->state(),
              (ProfileImportViewModel{S::error,
                                      "Failed to import profile: Profile file must contain a JSON object"}));
    // Neither run so far got as far as a changed store, so neither may reload the panel.
    EXPECT_TRUE(reloadsSawProfiles.isEmpty());

    chosen = writeFile("good.json", dump(recordFixture()));
    // Here the file is good and the failure comes after the import, in the reload. The run still
    // ends in error, and an exception that is not a ProfileFailure shows up with "Exception: "
    // before its text.
    failReload = true;
    run();
    EXPECT_EQ(runner->state(),
              (ProfileImportViewModel{S::error, "Failed to import profile: Exception: panel gone"}));
}

TEST_F(ProfileImportRunTest, CancelOrAViewGoneBeforeTheChoiceEndsIdleWithoutMessage) {
    // Nothing is chosen yet, so the picker is called once and answers like a cancelled dialog.
    run();
    EXPECT_EQ(runner->state(), (ProfileImportViewModel{S::idle, std::nullopt}));
    EXPECT_EQ(picks.size(), 1);

    auto view2 = std::make_unique<QWidget>();
    // Holds the run at the folder lookup, the step before the picker, so the view can be destroyed
    // while the run is suspended.
    holdFolder = true;
    auto pending = runner->importProfile(view2.get());
    // The state is checked without waiting: the call has already run up to its first suspension.
    EXPECT_EQ(runner->state().status, S::loading);
    view2.reset();
    holdFolder = false;
    test::await(std::move(pending));
    EXPECT_EQ(runner->state(), (ProfileImportViewModel{S::idle, std::nullopt}));
    EXPECT_EQ(picks.size(), 1) << "no file choice without a view";
}

TEST_F(ProfileImportRunTest, ASecondRunWhileOneIsLoadingIsIgnored) {
    holdPick = true;
    auto first = runner->importProfile(&view);
    // Makes sure the first run is waiting in the picker before the second one starts.
    ASSERT_TRUE(test::waitUntil([&] { return picks.size() == 1; }));
    // The pick is still held here, so this wait ends only if the second run returns at once. One
    // that queued behind the first would hang the test.
    test::await(runner->importProfile(&view));
    holdPick = false;
    test::await(std::move(first));
    EXPECT_EQ(picks.size(), 1);
}

// The button in a window, over the real store, panel state and camera context.
class ProfileImportActionTest : public test::ProfileFileFixture {
protected:
    // The overrides are in place before open() builds the action from the container, so no real
    // file dialog or folder lookup is used.
    void SetUp() override {
        test::ProfileFileFixture::SetUp();
        auto pick = std::make_shared<ProfileImportFilePicker>();
        pick->pick = [this](QWidget*, QString) { return scriptedPick(this); };
        container.overrideWith(profileImportFilePickerProvider, pick);
        container.overrideWith(profileImportInitialDirectoryProvider,
                               std::make_shared<ProfileImportInitialDirectory>(ProfileImportInitialDirectory{
                                   []() -> QCoro::Task<QString> { co_return QStringLiteral("/"); }}));
    }
    static QCoro::Task<std::optional<QString>> scriptedPick(ProfileImportActionTest* self) {
        // Lets a test wait until the run is really inside the picker before it looks at the
        // button.
        self->picking = true;
        while (self->holdPick) {
            auto pause = delay(1);
            co_await std::move(pause);
        }
        self->picking = false;
        co_return self->chosen;
    }
    void open() {
        window = std::make_unique<QWidget>();
        window->resize(640, 200);
        // The window owns the action as its Qt parent, so the raw pointer is valid only as long as
        // this window and is set anew by each open().
        action = new ImportProfileAction(container, 580, 60, window.get());
        window->show();
        test::settle();
    }
    // Looked up at each call, so it finds the button of the current window after a reopen.
    ThemedTextButton* button() { return window->findChild<ThemedTextButton*>("importProfileButton"); }
    SnackbarMessenger* messenger() { return SnackbarMessenger::of(window.get()); }

    std::optional<QString> chosen;
    bool holdPick = false;
    bool picking = false;
    std::unique_ptr<QWidget> window;
    ImportProfileAction* action = nullptr;
};

TEST_F(ProfileImportActionTest, OnlyALocalCameraWithAnOpenSessionCanImport) {
    open();
    EXPECT_FALSE(button()->isEnabled()) << "no camera";
    EXPECT_EQ(button()->width(), 580);
    EXPECT_EQ(button()->height(), 60);
    selectLocal("HZB-AR0822-C");
    EXPECT_TRUE(button()->isEnabled());
    // The same camera again with only the session changed, so the disabled button can be put down
    // to the session alone.
    selectLocal("HZB-AR0822-C", false);
    EXPECT_FALSE(button()->isEnabled()) << "session not open";
    select("127.0.0.2", "lobby");
    EXPECT_FALSE(button()->isEnabled()) << "network camera";
}

TEST_F(ProfileImportActionTest, AnImportedProfileBecomesThePanelsDefaultWithAGreenMessage) {
    // Read for its effect: it brings the bridge into being before the default changes, so that the
    // change reaches the activity log.
    container.read(osProfileUserEventLogBridgeProvider);
    store("HZB-AR0822-C", {profile("Day")});
    selectLocal("HZB-AR0822-C");
    open();
    // The panel must hold the old collection first. Otherwise its first load could already contain
    // the import, and the checks below would not prove a reload.
    ASSERT_TRUE(test::waitUntil([&] { return state().isLoaded(); }));
    chosen = writeFile("daylight.json", dump(recordFixture()));
    holdPick = true;
    button()->click();
    ASSERT_TRUE(test::waitUntil([&] { return picking; }));
    EXPECT_FALSE(button()->isEnabled()) << "disabled while the import runs";
    holdPick = false;
    // Success is reported after the reload, so once the message is there the panel's state can be
    // checked without another wait.
    ASSERT_TRUE(test::waitUntil([&] { return !messenger()->currentMessage().isEmpty(); }));
    EXPECT_EQ(messenger()->currentMessage(), "Profile \"Daylight\" imported successfully");
    EXPECT_EQ(messenger()->currentBackground(), SnackbarService::successColor);
    EXPECT_EQ(state().collection.profileNames(), (QStringList{"Day", "Daylight"}));
    EXPECT_EQ(state().collection.defaultProfileIndex, 1);
    EXPECT_TRUE(button()->isEnabled());
    // The activity log names the imported profile as the new default.
    const auto entries = container.read(userEventLogProvider).entries();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.first().message, "Daylight is now the default profile.");
    EXPECT_EQ(entries.first().details, "HZB-AR0822-C");
}

TEST_F(ProfileImportActionTest, AFailureShowsRedACancelShowsNothingAndANewButtonStartsIdle) {
    selectLocal("HZB-AR0822-C");
    open();
    // A lone opening brace is cut-off JSON, so the run fails while parsing.
    chosen = writeFile("broken.json", "{");
    button()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !messenger()->currentMessage().isEmpty(); }));
    EXPECT_TRUE(messenger()->currentMessage().startsWith(
        "Failed to import profile: Profile file contains invalid JSON"));
    EXPECT_EQ(messenger()->currentBackground(), SnackbarService::errorColor);

    // The old window takes its action and messenger with it, while the container lives on. The
    // idle state below thus shows that the error is not carried over through the container.
    window.reset();
    open();
    EXPECT_EQ(action->notifier().state(), (ProfileImportViewModel{}));
    chosen.reset();
    button()->click();
    ASSERT_TRUE(test::waitUntil([&] { return button()->isEnabled(); }));
    // Gives a message that comes late the chance to appear before the checks that there is none.
    test::settle();
    EXPECT_TRUE(messenger()->currentMessage().isEmpty());
    // A message waiting behind another would not be the current one, so the queue is checked too.
    EXPECT_EQ(messenger()->queuedCount(), 0);
    EXPECT_EQ(action->notifier().state(), (ProfileImportViewModel{}));
}

}  // namespace
}  // namespace zv

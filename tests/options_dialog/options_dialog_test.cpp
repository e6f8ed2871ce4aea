// The Options dialog and its notifier over the real owners of the three preferences.
#include "features/options/presentation/widgets/options_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "capture_tools/capture_tools_fakes.h"
#include "clipwright/clipwright.h"
#include "core/di/provider_container.h"
#include "core/preferences/preference_store.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/domain/repositories/capture_preferences_repository.h"
#include "features/capture_tools/domain/usecases/set_capture_preference_usecases.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/local_camera/di/local_camera_stream_preference_providers.h"
#include "features/options/presentation/providers/options_dialog_notifier.h"
#include "features/options/presentation/widgets/open_options_action.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::await;

// Capture preferences kept in memory; the load waits for the test when asked to, saves may fail.
class ScriptedCaptureRepository final : public CapturePreferencesRepository {
public:
    // With holdLoad set, the load parks until loaded fires. failLoad is read after that wait, so a
    // test could still choose failure while the load is held.
    QCoro::Task<CapturePreferences> load() override {
        if (holdLoad) {
            auto waiting = loaded.wait();
            co_await std::move(waiting);
        }
        if (failLoad) throw StateError(QStringLiteral("store unreadable"));
        co_return stored;
    }
    QCoro::Task<> save(CapturePreferences preferences) override {
        // Counted before the wait and before a possible failure, so saves is the number of
        // attempts, refused ones included.
        ++saves;
        if (holdSave) {
            auto waiting = saved.wait();
            co_await std::move(waiting);
        }
        if (failSave) throw StateError(QStringLiteral("store refused"));
        // Reached only when the save succeeds; a refused save leaves the earlier preferences in
        // place.
        stored = preferences;
    }

    CapturePreferences stored;
    bool holdLoad = false;
    bool failLoad = false;
    bool holdSave = false;
    bool failSave = false;
    int saves = 0;
    LocalCameraOneShot loaded;
    LocalCameraOneShot saved;
};

const QString kStreamKey = QStringLiteral("preferred_stream_format");

class OptionsDialogTest : public ::testing::Test {
protected:
    // The seeded values, NV12, BMP and FFV1, are what the rows show until a test changes them. The
    // store is filled and its provider overridden before anything reads from the container.
    void SetUp() override {
        store->setString(kStreamKey, QStringLiteral("NV12"));
        repository.stored = {SavedImageFormat::bmp, VideoEncodeType::ffv1};
        container.overrideWith<PreferenceStore>(preferenceStoreProvider, store);
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        window->show();
    }
    // The window goes first, taking any dialog inside it along, and the event loop turns once more
    // before the container disposes of the providers a dialog reads from.
    void TearDown() override {
        window.reset();
        test::settle();
        container.disposeAll();
    }
    // The capture owner starts loading when first read, so a test sets the repository up first.
    CapturePreferencesNotifier& capture() {
        // The override is installed once. Later calls return the same notifier with whatever it
        // has loaded or saved since, instead of replacing it with a fresh one.
        if (!captureMade) {
            captureMade = true;
            container.overrideWith(
                capturePreferencesProvider,
                std::make_unique<CapturePreferencesNotifier>(repository, setImageFormat, setVideoEncoding));
        }
        return container.read(capturePreferencesProvider);
    }
    // This owner is not overridden: the real notifier runs over the in-memory store given to the
    // container in SetUp.
    LocalCameraStreamPreferenceNotifier& stream() {
        return container.read(localCameraStreamPreferenceProvider);
    }
    // Reading each state also starts its load, so polling is enough to bring both owners up. A
    // failed ASSERT leaves just this helper, and the calling test runs on.
    void ownersLoaded() {
        capture();
        ASSERT_TRUE(
            test::waitUntil([&] { return !capture().state().isLoading() && !stream().state().isLoading; }));
    }
    // The dialog on screen; one closed before may still wait for its deletion.
    OptionsDialog* shownDialog() {
        for (OptionsDialog* d : window->findChildren<OptionsDialog*>()) {
            if (isOpen(d)) return d;
        }
        return nullptr;
    }
    OptionsDialog* open() {
        // A dialog closed before is deleted first, and with it its notifier: each opening starts afresh.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Puts the capture override in place before the dialog first reads that provider, and so
        // starts the load if nothing has done so yet.
        capture();
        // The task returned by show is kept in the fixture while the dialog is open; the next
        // opening replaces it.
        closed.emplace(OptionsDialog::show(container, window.get()));
        test::settle();
        return shownDialog();
    }
    // Accepts null and answers false, so callers can pass a QPointer whose dialog has already been
    // deleted.
    static bool isOpen(OptionsDialog* d) {
        auto* route = d ? NavigatorRoute::of(d) : nullptr;
        return route && route->isOpen();
    }
    template <class W>
    static W* part(OptionsDialog* d, const char* name) {
        // Gives null when no child has this name and type. Callers use the result unchecked, so
        // renaming a widget in the dialog breaks the tests that look it up.
        return d->findChild<W*>(QString::fromLatin1(name));
    }
    // The closed fields of the three rows, top to bottom.
    static QStringList shown(OptionsDialog* d) {
        QStringList texts;
        for (const char* name :
             {"optionsStreamFormatDropdown", "optionsImageFormatDropdown", "optionsVideoCodecDropdown"}) {
            auto* dropdown = part<ThemedDropdown>(d, name);
            // isVisible also takes hidden parents into account, so a row counts as hidden when the
            // part of the dialog around it is.
            texts << (dropdown->isVisible() ? dropdown->displayText() : QStringLiteral("<hidden>"));
        }
        return texts;
    }
    // Opens the dropdown and picks an item the way the pointer would. The index counts from 0 in
    // the order of the configured items: for the image format 0 is BMP, 1 PNG, 2 JPG and 3 RAW.
    static void choose(OptionsDialog* d, const char* dropdownName, int index) {
        auto* dropdown = part<ThemedDropdown>(d, dropdownName);
        dropdown->toggleDropdown();
        test::settle();
        const auto items = dropdown->menuItems();
        // Guards the access below: an index past the end, or a menu that did not open, fails here
        // instead of reading outside the list.
        ASSERT_GT(items.size(), index);
        // A release sent straight to the item is enough to choose it, so no press comes first.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(items[index], &release);
        test::settle();
    }
    static QString visibleError(OptionsDialog* d, const char* name) {
        auto* label = part<QLabel>(d, name);
        // Text left in a hidden label counts as no error.
        return label->isVisible() ? label->text() : QString();
    }

    std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
    ScriptedCaptureRepository repository;
    std::shared_ptr<test::FakeStillgrab> stillgrab = std::make_shared<test::FakeStillgrab>();
    std::shared_ptr<test::FakeClipwrightPlatform> clipwright =
        std::make_shared<test::FakeClipwrightPlatform>();
    // Members are built in the order they are declared, so the fake has to come before the use
    // case that is given a reference to it. The same holds for the recording plug-in and its use
    // case below.
    SetImageFormatPreferenceUseCase setImageFormat{*stillgrab};
    Clipwright recordingPlugin{clipwright};
    SetVideoEncodingPreferenceUseCase setVideoEncoding{recordingPlugin};
    bool captureMade = false;
    // Declared after the fakes and use cases, so it is destroyed before them.
    ProviderContainer container;
    std::unique_ptr<QWidget> window;
    std::optional<QCoro::Task<void>> closed;
    test::LogCapture logs;
};

TEST(OptionsDialogViewModelTest, ComposedFromWhatEachOwnerHolds) {
    // A default-constructed state, with neither value nor error, counts as still loading.
    const CapturePreferencesAsyncState captureLoading{};
    const CapturePreferencesAsyncState captureValue{
        CapturePreferencesState{{SavedImageFormat::png, VideoEncodeType::ffv1}, false, std::nullopt},
        std::nullopt};
    // Here the message sits inside the value: the owner holds usable preferences and reports a
    // failed save beside them. In the failed state below there is no value and the error stands
    // alone.
    const CapturePreferencesAsyncState captureOwnError{
        CapturePreferencesState{{SavedImageFormat::raw, VideoEncodeType::h264},
                                false,
                                QStringLiteral("Unable to save capture preferences.")},
        std::nullopt};
    const CapturePreferencesAsyncState captureFailed{std::nullopt, QStringLiteral("Bad state: x")};
    const LocalCameraStreamPreferenceState streamLoading{};
    const LocalCameraStreamPreferenceState streamValue{false, PreferredStreamFormat::uyvy, std::nullopt};
    const LocalCameraStreamPreferenceState streamFailed{false, std::nullopt, QStringLiteral("Bad state: y")};
    struct Case {
        const char* name;
        CapturePreferencesAsyncState capture;
        LocalCameraStreamPreferenceState stream;
        OptionsDialogViewModel expected;
    };
    using IF = SavedImageFormat;
    using VE = VideoEncodeType;
    using SF = PreferredStreamFormat;
    // One loading owner keeps the whole dialog loading, though the other's values are already
    // taken over: PNG and FFV1 appear beside the MJPG default. Rows are ready when both owners
    // have values. If both fail to load, the capture message wins. Load errors get a prefix, while
    // an owner's own message passes unchanged and leaves the rows ready.
    const std::vector<Case> cases{
        {"both loading: the defaults",
         captureLoading,
         streamLoading,
         {IF::jpg, VE::h264, SF::mjpg, true, false, false, {}}},
        {"one loading", captureValue, streamLoading, {IF::png, VE::ffv1, SF::mjpg, true, false, false, {}}},
        {"both values", captureValue, streamValue, {IF::png, VE::ffv1, SF::uyvy, false, true, false, {}}},
        {"capture failed",
         captureFailed,
         streamFailed,
         {IF::jpg, VE::h264, SF::mjpg, false, false, false,
          "Unable to load capture preferences: Bad state: x"}},
        {"stream failed",
         captureValue,
         streamFailed,
         {IF::png, VE::ffv1, SF::mjpg, false, false, false,
          "Unable to load stream preference: Bad state: y"}},
        {"the owner's own message",
         captureOwnError,
         streamValue,
         {IF::raw, VE::h264, SF::uyvy, false, true, false, "Unable to save capture preferences."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OptionsDialogNotifier::composeViewModel(c.capture, c.stream), c.expected) << c.name;
    }
}

TEST_F(OptionsDialogTest, ASpinnerWhileTheOwnersLoadThenTheRowsWithTheStoredChoices) {
    // Set before open, because opening reads the capture owner and that starts the load.
    repository.holdLoad = true;
    OptionsDialog* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(part<QWidget>(d, "optionsSpinner")->isVisible());
    EXPECT_EQ(shown(d), (QStringList{"<hidden>", "<hidden>", "<hidden>"}));
    repository.loaded.fire();
    ASSERT_TRUE(test::waitUntil([&] { return d->notifier().state().isReady; }));
    // The notifier is ready first; the widgets are given another turn to follow it.
    test::settle();
    EXPECT_FALSE(part<QWidget>(d, "optionsSpinner")->isVisible());
    EXPECT_EQ(shown(d), (QStringList{"NV12", "BMP", "FFV1"}));
    // These lists also fix what the indexes passed to choose mean in the other tests.
    EXPECT_EQ(part<ThemedDropdown>(d, "optionsImageFormatDropdown")->config().items,
              (QStringList{"BMP", "PNG", "JPG", "RAW"}));
    EXPECT_EQ(part<ThemedDropdown>(d, "optionsStreamFormatDropdown")->config().items,
              (QStringList{"YUY2", "UYVY", "NV12", "MJPEG"}));
    EXPECT_EQ(part<ThemedDropdown>(d, "optionsVideoCodecDropdown")->config().items,
              (QStringList{"FFV1", "H264"}));
}

TEST_F(OptionsDialogTest, OkStoresTheChoicesThroughTheirOwnersAndCloses) {
    ownersLoaded();
    OptionsDialog* d = open();
    ASSERT_NE(d, nullptr);
    // Index 1 is PNG, index 0 in the stream list is YUY2, and index 1 in the codec list is H264,
    // so all three rows differ from the seeded values.
    choose(d, "optionsImageFormatDropdown", 1);
    choose(d, "optionsStreamFormatDropdown", 0);
    choose(d, "optionsVideoCodecDropdown", 1);
    EXPECT_EQ(shown(d), (QStringList{"YUY2", "PNG", "H264"}));
    part<ThemedTextButton>(d, "optionsOkButton")->click();
    // The lambda's d is a QPointer that hides the raw pointer of the same name. Closing leads to
    // deletion, and the guard turns null then, which isOpen reads as closed.
    ASSERT_TRUE(test::waitUntil([d = QPointer<OptionsDialog>(d)] { return !isOpen(d); }));
    EXPECT_EQ(repository.stored, (CapturePreferences{SavedImageFormat::png, VideoEncodeType::h264}));
    EXPECT_EQ(store->getString(kStreamKey), QStringLiteral("YUY2"));
    EXPECT_EQ(stillgrab->formats.back(), 1) << "the new format reached the image plug-in";
    const auto saved = logs.withTag(OptionsDialogNotifier::kLogTag);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].message, QStringLiteral("Options saved successfully."));
    // The dialog's notifier is released when the dialog is destroyed, not when it closes, so the
    // deletion has to run before asking whether it is alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(optionsDialogProvider.isAlive(container, std::monostate{})) << "released with the dialog";

    // The reopened dialog has a new notifier, so these values can come only from the owners.
    OptionsDialog* again = open();
    EXPECT_EQ(shown(again), (QStringList{"YUY2", "PNG", "H264"}));
}

// A stray click beside the dialog keeps it open with the unsaved choice; the close button and
// Escape close it, and closing without OK stores nothing.
TEST_F(OptionsDialogTest, OnlyTheCloseButtonAndEscapeCloseItAndClosingStoresNothing) {
    ownersLoaded();
    enum class Way { closeButton, escape };
    for (const Way way : {Way::closeButton, Way::escape}) {
        SCOPED_TRACE(way == Way::escape ? "Escape" : "close button");
        OptionsDialog* d = open();
        ASSERT_NE(d, nullptr);
        // Index 3 is RAW, which differs from the stored BMP, so a kept choice and a dropped one
        // can be told apart.
        choose(d, "optionsImageFormatDropdown", 3);
        const QPointer<OptionsDialog> guard(d);
        auto* route = NavigatorRoute::of(d);
        // The route spans the whole window with the dialog as its panel, so a click in the corner
        // lands on the scrim.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        test::settle();
        ASSERT_TRUE(isOpen(guard)) << "a press on the scrim leaves it open";
        EXPECT_EQ(shown(d), (QStringList{"NV12", "RAW", "FFV1"})) << "with the unsaved choice";
        if (way == Way::escape) {
            QTest::keyClick(route, Qt::Key_Escape);
        } else {
            part<ActionButton>(d, "optionsCloseButton")->click();
        }
        test::settle();
        EXPECT_FALSE(isOpen(guard));
        EXPECT_EQ(repository.saves, 0);
        OptionsDialog* again = open();
        // BMP is back: the RAW choice lived in the closed dialog's notifier and went with it.
        EXPECT_EQ(shown(again), (QStringList{"NV12", "BMP", "FFV1"}));
        part<ActionButton>(again, "optionsCloseButton")->click();
        test::settle();
    }
}

TEST_F(OptionsDialogTest, ASecondOkWhileSavingSavesNothingMore) {
    ownersLoaded();
    OptionsDialog* d = open();
    // The save started by the click parks inside the repository, which keeps the dialog in its
    // saving state for the checks below.
    repository.holdSave = true;
    auto* ok = part<ThemedTextButton>(d, "optionsOkButton");
    ok->click();
    test::settle();
    EXPECT_EQ(ok->params().text, QStringLiteral("Saving..."));
    EXPECT_TRUE(ok->isEffectivelyDisabled());
    EXPECT_TRUE(part<ThemedDropdown>(d, "optionsImageFormatDropdown")->config().isDisabled);
    // Calls the notifier directly, past the disabled button, so the refusal comes from save and
    // not from the widget.
    EXPECT_FALSE(await(d->notifier().save())) << "save itself refuses while saving";
    repository.saved.fire();
    ASSERT_TRUE(test::waitUntil([d = QPointer<OptionsDialog>(d)] { return !isOpen(d); }));
    // The count rises when a save enters the repository, so 1 means the second request did not get
    // that far.
    EXPECT_EQ(repository.saves, 1);
}

TEST_F(OptionsDialogTest, AChangeOfAnOwnerReplacesTheUnsavedChoices) {
    ownersLoaded();
    OptionsDialog* d = open();
    // Index 2 is JPG and index 1 is H264; neither is saved, so they exist in the dialog alone.
    choose(d, "optionsImageFormatDropdown", 2);
    choose(d, "optionsVideoCodecDropdown", 1);
    EXPECT_EQ(shown(d), (QStringList{"NV12", "JPG", "H264"}));
    // Saved from elsewhere while the dialog is open.
    EXPECT_TRUE(await(stream().setPreferredFormat(PreferredStreamFormat::uyvy)));
    // Any owner's change composes the rows anew from what the owners hold. The stream row becomes
    // UYVY, and the untouched capture owner's values also return: JPG goes back to BMP and H264 to
    // FFV1.
    test::settle();
    EXPECT_EQ(shown(d), (QStringList{"UYVY", "BMP", "FFV1"}));
}

TEST_F(OptionsDialogTest, AFailedSaveKeepsTheRowsWithWhyAndTheOwnersValues) {
    struct Case {
        const char* name;
        bool failCapture;
        bool failStream;
        QString message;
        QStringList shownAfter;
    };
    // The owners save independently, and one failing does not undo the other. With capture
    // refused, YUY2 is stored while the image row falls back to BMP. With the stream refused, PNG
    // is stored while the stream row falls back to NV12.
    const std::vector<Case> cases{
        {"capture refused", true, false, "Unable to save capture preferences.", {"YUY2", "BMP", "FFV1"}},
        {"stream refused", false, true, "Unable to save all options.", {"NV12", "PNG", "FFV1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        repository.failSave = c.failCapture;
        store->failWrites = c.failStream;
        // This loads the owners in the first pass; in the second they are loaded already, and it
        // returns without a new load.
        ownersLoaded();
        OptionsDialog* d = open();
        choose(d, "optionsImageFormatDropdown", 1);
        choose(d, "optionsStreamFormatDropdown", 0);
        part<ThemedTextButton>(d, "optionsOkButton")->click();
        ASSERT_TRUE(test::waitUntil([&] { return !visibleError(d, "optionsError").isEmpty(); }));
        test::settle();
        EXPECT_TRUE(isOpen(d));
        EXPECT_EQ(visibleError(d, "optionsError"), c.message);
        // Save and load failures have separate labels, and a failed save leaves the load label
        // empty.
        EXPECT_EQ(visibleError(d, "optionsLoadError"), QString());
        EXPECT_EQ(shown(d), c.shownAfter);
        // The label is OK again, no longer the saving text, so the dialog has left its saving
        // state.
        EXPECT_EQ(part<ThemedTextButton>(d, "optionsOkButton")->params().text, QStringLiteral("OK"));
        EXPECT_EQ(stream().state().value,
                  c.failStream ? PreferredStreamFormat::nv12 : PreferredStreamFormat::yuy2);
        part<ActionButton>(d, "optionsCloseButton")->click();
        test::settle();
        // Back to the stored state for the next case.
        repository.failSave = false;
        // Both failure switches are off before the restoring saves below, which would otherwise be
        // refused.
        store->failWrites = false;
        // Changing the repository alone would not be enough: the owners keep their loaded values
        // in memory, so the next two calls restore them through the owners too.
        repository.stored = {SavedImageFormat::bmp, VideoEncodeType::ffv1};
        ASSERT_TRUE(await(stream().setPreferredFormat(PreferredStreamFormat::nv12)));
        ASSERT_TRUE(await(capture().updatePreferences(SavedImageFormat::bmp, VideoEncodeType::ffv1)));
    }
}

TEST_F(OptionsDialogTest, AnOwnerThatFailsToLoadShowsOnlyItsMessage) {
    // Has to be set before open starts the load. The stream preference can still load, so the
    // failure comes from one owner alone.
    repository.failLoad = true;
    OptionsDialog* d = open();
    ASSERT_TRUE(test::waitUntil([&] { return !visibleError(d, "optionsLoadError").isEmpty(); }));
    // The dialog's prefix comes first, followed by the error's own text, in which StateError puts
    // "Bad state: " before the repository's message.
    EXPECT_EQ(visibleError(d, "optionsLoadError"),
              QStringLiteral("Unable to load capture preferences: Bad state: store unreadable"));
    EXPECT_EQ(shown(d), (QStringList{"<hidden>", "<hidden>", "<hidden>"}));
    // With the load failed there are no choices to save, so the OK button is hidden along with the
    // rows.
    EXPECT_FALSE(part<ThemedTextButton>(d, "optionsOkButton")->isVisible());
}

TEST_F(OptionsDialogTest, TheFilePanelActionOpensTheDialog) {
    // This test does not go through open, so the capture override has to be installed here before
    // the action opens the dialog.
    capture();
    auto* action = new OpenOptionsAction(container, 580, 60, window.get());
    action->show();
    test::settle();
    EXPECT_EQ(action->button()->text(), QStringLiteral("Options"));
    EXPECT_EQ(action->button()->size(), QSize(580, 60));
    action->button()->click();
    test::settle();
    // The action hands back no dialog, so the proof is an open one found under the window.
    EXPECT_NE(shownDialog(), nullptr);
}

}  // namespace
}  // namespace zv

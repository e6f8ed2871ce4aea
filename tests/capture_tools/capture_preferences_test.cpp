/*
 * Drives the capture preferences from the display names in the store, through the notifier's load
 * and update, to the integer codes that reach the two plug-ins. The fixture joins an in-memory
 * store, fake plug-ins and the real use cases, and the notifier works on references to them. An
 * update saves first and applies natively afterwards, so a failed save leaves the plug-ins alone,
 * while a native refusal leaves the saved choices in place. Tests wait for the initial load before
 * they update, because that load already sends codes to the plug-ins.
 */
#include <gtest/gtest.h>

#include "capture_tools_fakes.h"
#include "clipwright/clipwright.h"
#include "core/preferences/preference_store.h"
#include "features/capture_tools/data/repositories/preference_store_capture_preferences_repository.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "features/capture_tools/domain/usecases/set_capture_preference_usecases.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

TEST(CaptureMediaFormatsTest, DisplayNamesMatchExactlyAndStayUnique) {
    EXPECT_EQ(savedImageFormatFromDisplayName("BMP"), SavedImageFormat::bmp);
    EXPECT_EQ(savedImageFormatFromDisplayName("PNG"), SavedImageFormat::png);
    EXPECT_EQ(savedImageFormatFromDisplayName("JPG"), SavedImageFormat::jpg);
    EXPECT_EQ(savedImageFormatFromDisplayName("RAW"), SavedImageFormat::raw);
    EXPECT_EQ(videoEncodeTypeFromDisplayName("FFV1"), VideoEncodeType::ffv1);
    EXPECT_EQ(videoEncodeTypeFromDisplayName("H264"), VideoEncodeType::h264);
    // One list serves both parsers, as none of these strings is a name in either set. Wrong case,
    // a leading space, an added dot and the empty string all give no value instead of a near
    // match.
    for (const char* foreign : {"png", "Jpg", " JPG", "", "H.264", "h264", "TIFF"}) {
        EXPECT_FALSE(savedImageFormatFromDisplayName(foreign)) << foreign;
        EXPECT_FALSE(videoEncodeTypeFromDisplayName(foreign)) << foreign;
    }
    EXPECT_EQ(extension(SavedImageFormat::raw), "raw");
    EXPECT_EQ(extension(SavedImageFormat::jpg), "jpg");
}

// A repository that holds every save until released, so a second update can come meanwhile.
class GatedRepository final : public CapturePreferencesRepository {
public:
    LocalCameraOneShot gate;
    int saves = 0;
    QCoro::Task<CapturePreferences> load() override { co_return CapturePreferences{}; }
    QCoro::Task<> save(CapturePreferences) override {
        // Counted before the wait, so a test can tell that a save has begun while it is still held
        // at the gate.
        ++saves;
        auto waiting = gate.wait();
        co_await std::move(waiting);
    }
};

// A QCoro task starts at once and runs to its first real suspension, so the caller gets control
// back with the save pending. The result stays empty until the update ends, which tells "not
// finished" from "finished with false". Both pointers are used after the resume, so their targets
// must outlive the task.
QCoro::Task<> updateInto(CapturePreferencesNotifier* notifier, std::optional<bool>* result) {
    auto updating = notifier->updatePreferences(SavedImageFormat::png, VideoEncodeType::ffv1);
    *result = co_await std::move(updating);
}

// Builds the chain from store to plug-ins anew for each test, so codes recorded by one test are
// not seen by another.
class CapturePreferencesTest : public ::testing::Test {
protected:
    // Over the store's repository unless another is given; the notifier borrows it.
    std::unique_ptr<CapturePreferencesNotifier> make(CapturePreferencesRepository* repository = nullptr) {
        return std::make_unique<CapturePreferencesNotifier>(repository ? *repository : storeRepository,
                                                            setImageFormat, setVideoEncoding);
    }
    // Runs the event loop until the load is over, then returns a reference into the notifier's
    // state. Tests fetch the state again after an update instead of relying on a reference taken
    // before it.
    const CapturePreferencesState& valueOf(const CapturePreferencesNotifier& n) {
        EXPECT_TRUE(waitUntil([&] { return !n.state().isLoading(); }));
        return *n.state().value;
    }

    // Declaration order matters from here on: the repository, the use cases and the plug-in object
    // are built from members above them, so moving one up would hand it something not yet
    // constructed.
    std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
    std::shared_ptr<FakeStillgrab> stillgrab = std::make_shared<FakeStillgrab>();
    std::shared_ptr<FakeClipwrightPlatform> clipwright = std::make_shared<FakeClipwrightPlatform>();
    // The lambda holds its own shared pointer, so the store lives at least as long as the
    // repository that asks for it.
    PreferenceStoreCapturePreferencesRepository storeRepository{
        [s = store]() -> PreferenceStore& { return *s; }};
    SetImageFormatPreferenceUseCase setImageFormat{*stillgrab};
    Clipwright recordingPlugin{clipwright};
    SetVideoEncodingPreferenceUseCase setVideoEncoding{recordingPlugin};
};

TEST_F(CapturePreferencesTest, NothingStoredGivesTheDefaultsAppliedNativelyAndWritesNothing) {
    auto notifier = make();
    const CapturePreferencesState& state = valueOf(*notifier);
    EXPECT_EQ(state.preferences, (CapturePreferences{SavedImageFormat::jpg, VideoEncodeType::h264}));
    EXPECT_FALSE(state.isSaving);
    EXPECT_FALSE(state.errorMessage);
    // The whole list is compared, not just its last element: the load sends each code exactly
    // once, 2 for JPG and 1 for H264.
    EXPECT_EQ(stillgrab->formats, std::vector<int>{2});
    EXPECT_EQ(clipwright->codecs, std::vector<int>{1});
    EXPECT_FALSE(store->contains("saved_image_format"));
    EXPECT_FALSE(store->contains("video_encode_type"));
    EXPECT_EQ(await(notifier->future()), state.preferences);
}

// Each setting falls back on its own. With "png" and "FFV1" stored, the image name matches nothing
// and becomes jpg, while the video choice is still honoured.
TEST_F(CapturePreferencesTest, StoredValuesLoadByExactDisplayName) {
    struct Case {
        QString image;
        QString video;
        CapturePreferences expected;
    };
    const std::vector<Case> cases{
        {"png", "FFV1", {SavedImageFormat::jpg, VideoEncodeType::ffv1}},
        {"RAW", "ffv1", {SavedImageFormat::raw, VideoEncodeType::h264}},
        {"BMP", "H264", {SavedImageFormat::bmp, VideoEncodeType::h264}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image.toStdString() + "/" + c.video.toStdString());
        store->setString("saved_image_format", c.image);
        store->setString("video_encode_type", c.video);
        // A new notifier per case, since it is the initial load that reads the two values just
        // stored.
        auto notifier = make();
        EXPECT_EQ(valueOf(*notifier).preferences, c.expected);
        // Foreign values stay as they were: defaults are never written back.
        EXPECT_EQ(store->getString("saved_image_format"), c.image);
    }
}

TEST_F(CapturePreferencesTest, AnUpdateStoresDisplayNamesAndSetsBothNativeCodes) {
    auto notifier = make();
    valueOf(*notifier);
    EXPECT_TRUE(await(notifier->updatePreferences(SavedImageFormat::raw, VideoEncodeType::ffv1)));
    EXPECT_EQ(store->getString("saved_image_format"), "RAW");
    EXPECT_EQ(store->getString("video_encode_type"), "FFV1");
    // The load has already recorded 2 and 1, so the update's codes are the last ones: 3 for RAW
    // and 0 for FFV1.
    EXPECT_EQ(stillgrab->formats.back(), 3);
    EXPECT_EQ(clipwright->codecs.back(), 0);
    EXPECT_EQ(notifier->state().value->preferences,
              (CapturePreferences{SavedImageFormat::raw, VideoEncodeType::ffv1}));
    EXPECT_FALSE(notifier->state().value->errorMessage);
}

TEST_F(CapturePreferencesTest, ASecondUpdateWhileSavingIsRefusedAndChangesNothing) {
    auto repository = std::make_shared<GatedRepository>();
    // The notifier borrows the repository, which is declared first and therefore destroyed last.
    auto notifier = make(repository.get());
    valueOf(*notifier);
    std::optional<bool> first;
    // Returns with the save held at the gate, so the state reads as saving and the first result is
    // still empty.
    auto firstUpdate = updateInto(notifier.get(), &first);
    ASSERT_TRUE(notifier->state().value->isSaving);
    // The refusal comes back while the gate is still shut, and the save count stays at 1: the
    // second call never reaches the repository.
    EXPECT_FALSE(await(notifier->updatePreferences(SavedImageFormat::bmp, VideoEncodeType::h264)));
    EXPECT_EQ(repository->saves, 1);
    repository->gate.fire();
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    EXPECT_EQ(notifier->state().value->preferences,
              (CapturePreferences{SavedImageFormat::png, VideoEncodeType::ffv1}));
}

TEST_F(CapturePreferencesTest, ARefusedCodecKeepsTheNewChoicesAndSaysWhichSettingFailed) {
    auto notifier = make();
    valueOf(*notifier);
    // Set only after the load, so the defaults went through and just the update meets the refusal.
    // A code other than 0 counts as one.
    clipwright->codecAnswer = 5;
    EXPECT_FALSE(await(notifier->updatePreferences(SavedImageFormat::png, VideoEncodeType::ffv1)));
    const CapturePreferencesState& state = *notifier->state().value;
    EXPECT_EQ(state.preferences, (CapturePreferences{SavedImageFormat::png, VideoEncodeType::ffv1}));
    EXPECT_EQ(state.errorMessage,
              "Saved preferences could not be applied to the native video codec setting.");
    EXPECT_EQ(stillgrab->formats.back(), 1) << "the image format is applied all the same";
    // The stored name is not rolled back when the plug-in refuses, so store and state agree on the
    // new choice.
    EXPECT_EQ(store->getString("video_encode_type"), "FFV1");

    // Both refused, and the image plug-in's library missing altogether.
    stillgrab->formatAnswer = -1;
    EXPECT_FALSE(await(notifier->updatePreferences(SavedImageFormat::bmp, VideoEncodeType::h264)));
    EXPECT_EQ(notifier->state().value->errorMessage,
              "Saved preferences could not be applied to the native image format and video codec setting.");
}

TEST_F(CapturePreferencesTest, ARefusedStoreWriteKeepsTheOldChoices) {
    auto notifier = make();
    valueOf(*notifier);
    // Switched on after the load, so the state still holds the defaults that the failed update
    // must fall back to.
    store->failWrites = true;
    EXPECT_FALSE(await(notifier->updatePreferences(SavedImageFormat::raw, VideoEncodeType::ffv1)));
    const CapturePreferencesState& state = *notifier->state().value;
    EXPECT_EQ(state.preferences, (CapturePreferences{SavedImageFormat::jpg, VideoEncodeType::h264}));
    // The saving flag is cleared on failure too; left set, it would make the state look busy for
    // good.
    EXPECT_FALSE(state.isSaving);
    EXPECT_EQ(state.errorMessage, "Unable to save capture preferences.");
    EXPECT_EQ(stillgrab->formats, std::vector<int>{2}) << "nothing new reaches the plug-ins";
}

// Calls the use cases without the notifier, which turns their exceptions into its own texts. Image
// failures arrive as ImageCaptureException and codec failures as RecordingException.
TEST(SetCapturePreferenceUseCaseTest, NativeRefusalsAndMissingLibrariesBecomeTheFamilysExceptions) {
    auto stillgrab = std::make_shared<FakeStillgrab>();
    stillgrab->formatAnswer = -1;
    try {
        SetImageFormatPreferenceUseCase{*stillgrab}(SavedImageFormat::png);
        FAIL() << "no exception";
    } catch (const ImageCaptureException& e) {
        EXPECT_EQ(e.message(), "Native image format preference update failed with code -1.");
    }
    // A library that cannot be loaded: the bridge's own error becomes the cause.
    class MissingStillgrab final : public FakeStillgrab {
        // Throws where the other fake answers a code, so the use case has no number to report.
        int setImageFormatPreference(int) override { throw StateError("Cannot load libstillgrab_plugin.so"); }
    };
    try {
        MissingStillgrab missing;
        SetImageFormatPreferenceUseCase{missing}(SavedImageFormat::png);
        FAIL() << "no exception";
    } catch (const ImageCaptureException& e) {
        // No code appears in this text, unlike the refusal above; the reason is kept in the cause
        // instead.
        EXPECT_EQ(e.message(), "Unable to apply the native image format preference.");
        EXPECT_TRUE(e.cause());
    }
    auto clipwright = std::make_shared<FakeClipwrightPlatform>();
    clipwright->codecAnswer = 5;
    try {
        Clipwright plugin(clipwright);
        SetVideoEncodingPreferenceUseCase{plugin}(VideoEncodeType::h264);
        FAIL() << "no exception";
    } catch (const RecordingException& e) {
        EXPECT_EQ(e.message(), "Native video codec preference update failed with code 5.");
    }
}

}  // namespace
}  // namespace zv::test

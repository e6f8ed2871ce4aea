/*
 * Checks what the Streaming Format panel shows for a given camera selection, session and notifier
 * state. The fixture writes a session into the store and pushes a scripted selection state; the
 * view model turns both into lists, a current choice and flags, and the tests read these back from
 * the three drop-downs. Choices go through the real notifier in the same container, so its errors
 * reach the panel as well.
 */
#include <functional>

#include <gtest/gtest.h>

#include "camera_preview/camera_selection_fixture.h"
#include "features/camera_preview/presentation/providers/local_camera_streaming_format_notifier.h"
#include "features/camera_preview/presentation/view_models/local_camera_streaming_format_view_model.h"
#include "features/camera_preview/presentation/widgets/streaming_format_content.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "streaming_format_fixture.h"

namespace zv::test {
namespace {

MainCameraState selectedLocal(std::shared_ptr<const PreparedLocalCamera> camera) {
    MainCameraState state;
    state.status = MainCameraSelectionStatus::selected;
    // Read before the camera is moved into the state below.
    state.id = camera->devicePath();
    state.cameraType = CameraType::local;
    state.localCamera = std::move(camera);
    return state;
}

// MJPG 1280 x 720 at 15, 30 and 60 (30 selected), MJPG 640 x 480, YUY2 1280 x 720, and an entry in
// a pixel format the application cannot show.
QList<LocalCameraFormatEntity> panelFormats() {
    return {formatEntry(0, ZnImageFormat::mjpg, 1280, 720, 15),
            formatEntry(1, ZnImageFormat::mjpg, 1280, 720, 30),
            formatEntry(2, ZnImageFormat::mjpg, 1280, 720, 60),
            formatEntry(3, ZnImageFormat::mjpg, 640, 480, 30),
            formatEntry(4, ZnImageFormat::yuy2, 1280, 720, 10),
            formatEntry(5, ZnImageFormat::bgr, 1920, 1080, 30)};
}

// A copy of what a drop-down showed at one moment. It does not follow later changes, so take a new
// one after each push.
struct Shown {
    QStringList items;
    std::optional<int> selected;
    QString text;  // the selection, else the hint
    bool disabled;
    bool loading;
};

Shown shown(const ThemedDropdown* d) {
    return {d->config().items, d->config().selectedIndex, d->displayText(), d->config().isDisabled,
            d->config().isLoading};
}

// The container, the store and the scripted selection come from CameraSelectionFixture; this class
// adds the steps for a camera with formats.
class StreamingFormatPanelTest : public ::testing::Test, public CameraSelectionFixture {
protected:
    void open(std::shared_ptr<const PreparedLocalCamera> camera) {
        // The session is stored before the state is pushed, so whatever reacts to the push already
        // finds it. The camera is copied here and moved on the next line.
        store().mainLocalSession = formatSession(camera);
        scripted().push(selectedLocal(std::move(camera)));
    }
    // Same container as the panel's, so an error set through this notifier is the one the panel
    // shows.
    LocalCameraStreamingFormatNotifier& formats() {
        return container.read(localCameraStreamingFormatProvider);
    }
};

TEST_F(StreamingFormatPanelTest, ShowsTheMainCameraFormatsAndFollowsItsState) {
    // Created before a camera is open, so the checks further down prove that the panel follows
    // changes and does not just read its first state.
    StreamingFormatContent panel(container);
    // Reads the state anew on each call, so it can be used before and after a push.
    const auto vm = [&] { return container.read(localCameraStreamingFormatViewModelProvider).state(); };

    // No camera: nothing listed, nothing to open, no hints.
    for (auto* d : {panel.resolutionDropdown(), panel.formatDropdown(), panel.framerateDropdown()}) {
        const Shown s = shown(d);
        EXPECT_TRUE(s.items.isEmpty());
        EXPECT_TRUE(s.disabled);
        // The text falls back to the hint when nothing is selected, so an empty text rules out
        // both.
        EXPECT_EQ(s.text, QString());
    }
    EXPECT_FALSE(vm().canSelect);
    EXPECT_EQ(panel.shownError(), QString());

    open(formatCamera(panelFormats(), 1));
    EXPECT_EQ(vm().formats, (QStringList{"MJPG", "YUY2"}));
    Shown rates = shown(panel.framerateDropdown());
    // Rates run from highest to lowest, although the entries are listed as 15, 30, 60.
    EXPECT_EQ(rates.items, (QStringList{"60 fps", "30 fps", "15 fps"}));
    // A position in the shown list, not a format index: 30 fps stands second in 60, 30, 15.
    EXPECT_EQ(rates.selected, 1);
    EXPECT_FALSE(rates.disabled);
    Shown resolutions = shown(panel.resolutionDropdown());
    // Smallest first, and 1280 x 720 appears once although three MJPG entries have it.
    EXPECT_EQ(resolutions.items, (QStringList{"640 x 480", "1280 x 720"}));
    EXPECT_EQ(resolutions.text, QStringLiteral("1280 x 720"));
    EXPECT_FALSE(resolutions.disabled);
    EXPECT_EQ(panel.resolutionDropdown()->config().hintText, QStringLiteral("Select Resolution"));
    Shown format = shown(panel.formatDropdown());
    EXPECT_EQ(format.text, QStringLiteral("MJPG"));
    EXPECT_EQ(panel.formatDropdown()->config().hintText, QStringLiteral("Select Format"));
    EXPECT_FALSE(format.loading);

    // A selection in progress makes every drop-down busy and drops the format hint.
    MainCameraState selecting = camera().state();
    // Changes the status on a copy of the current state, so the camera stays selected and the
    // lists have something to show while busy.
    selecting.status = MainCameraSelectionStatus::selecting;
    scripted().push(selecting);
    EXPECT_TRUE(vm().isBusy);
    for (auto* d : {panel.resolutionDropdown(), panel.formatDropdown(), panel.framerateDropdown()}) {
        EXPECT_TRUE(d->config().isLoading);
        EXPECT_FALSE(d->acceptsTaps());
    }
    EXPECT_EQ(panel.formatDropdown()->config().hintText, QString());
}

TEST_F(StreamingFormatPanelTest, OnlyUnsupportedFormatsLeaveNothingToChoose) {
    StreamingFormatContent panel(container);
    // The selected entry is itself one that cannot be shown, so a valid selection alone does not
    // enable the panel.
    open(formatCamera({formatEntry(0, ZnImageFormat::bgr, 1920, 1080, 30)}, 0));
    const auto& vm = container.read(localCameraStreamingFormatViewModelProvider).state();
    EXPECT_FALSE(vm.canSelect);
    EXPECT_TRUE(vm.formats.isEmpty());
    EXPECT_TRUE(panel.formatDropdown()->config().isDisabled);
    EXPECT_TRUE(panel.resolutionDropdown()->config().isDisabled);
    EXPECT_TRUE(panel.framerateDropdown()->config().isDisabled);
}

TEST_F(StreamingFormatPanelTest, ThePanelsOwnErrorWinsOverTheSelectionError) {
    StreamingFormatContent panel(container);
    open(formatCamera(panelFormats(), 1));
    MainCameraState failed = camera().state();
    // Put on a copy of the current state, so the camera and its formats stay in place beside the
    // error.
    failed.errorMessage = QStringLiteral("Selected camera is not available.");
    scripted().push(failed);
    EXPECT_EQ(panel.shownError(), QStringLiteral("Selected camera is not available."));

    // MJPG 1280 x 720 is listed at 15, 30 and 60, so 25 sets the notifier's own error.
    await(formats().selectFramerate(25));
    EXPECT_EQ(panel.shownError(), QStringLiteral("No matching streaming format is available."));

    await(formats().selectFramerate(30));  // the selected entry: only clears the panel's error
    // The selection error was covered, not replaced, and shows again once the notifier has none.
    EXPECT_EQ(panel.shownError(), QStringLiteral("Selected camera is not available."));
}

TEST_F(StreamingFormatPanelTest, WithoutASessionTheSelectionsCameraIsShown) {
    StreamingFormatContent panel(container);
    // Pushes the selection without filling the store, so the camera can come from nowhere but the
    // selection state.
    scripted().push(selectedLocal(formatCamera(panelFormats(), 4)));
    EXPECT_EQ(panel.formatDropdown()->displayText(), QStringLiteral("YUY2"));
    // Entry 4 is YUY2 1280 x 720 at 10 fps. The MJPG rates of the same resolution are left out,
    // because the rates follow format and resolution together.
    EXPECT_EQ(panel.framerateDropdown()->config().items, QStringList{"10 fps"});
}

}  // namespace
}  // namespace zv::test

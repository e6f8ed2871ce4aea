/*
 * Exercises the widgets that switch on, show and list IMU data, from the toggle to the 3D panel,
 * the data stream rows and the axis legend. An ImuViewFixture supplies the container that the
 * widgets and the viewer share, so a change made through the notifier is read back from a widget
 * and a click is read back from the viewer's state. Sensor data takes one path: a sample is pushed
 * to the fixture's repository, the ticker is fired, and settle() or waitUntil() lets the result
 * arrive before the check. Fixtures are declared before the widgets, so they outlive them.
 */
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSlider>

#include <gtest/gtest.h>

#include "features/local_camera/domain/entities/local_camera.h"
#include "features/preview_overlay/presentation/widgets/imu_3d_preview_widget.h"
#include "features/preview_overlay/presentation/widgets/imu_axis_indicator.h"
#include "features/preview_overlay/presentation/widgets/imu_data_stream_panel.h"
#include "features/preview_overlay/presentation/widgets/imu_preview_overlay.h"
#include "features/preview_overlay/presentation/widgets/imu_toggle_button.h"
#include "gyroscene/gyroscene_widget.h"
#include "imu_test_support.h"
#include "presentation/navigation/picture_in_picture_host.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/interactive_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"

namespace zv::test {
namespace {

// The device path is fixed at /dev/video8, so a test that streams from this camera has to pass the
// same path to the fixture.
std::shared_ptr<const PreparedLocalCamera> usbCamera(const QString& name,
                                                     const QString& productId = "0x4F42") {
    return std::make_shared<UsbLocalCamera>(name, "/dev/video8", ZnCameraInterfaceType::usb,
                                            QList<LocalCameraFormatEntity>{}, std::nullopt,
                                            ZnUsbDeviceSpeed::superSpeed, "", "", productId, "", "");
}

TEST(ImuToggle, OfferedOnlyForTheImuSeriesAndPressableOnlyWhileStreaming) {
    struct Row {
        const char* name;
        std::shared_ptr<const PreparedLocalCamera> camera;
        bool offered;
    };
    // The series marker is matched with its case: "KROB-AR0144-M" is offered and "krob-ar0144" is
    // not. A null camera is a valid state and simply offers nothing.
    const std::vector<Row> rows{
        {"KROB", usbCamera("KROB-AR0144-M"), true},
        {"HZB", usbCamera("HZB-AR0822-C"), true},
        {"PDB", usbCamera("PDB-AR0234-C"), true},
        {"other series", usbCamera("HZC-AR0234-C"), false},
        {"lower case marker", usbCamera("krob-ar0144"), false},
        {"no camera", nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImuViewFixture f;
        // The camera is set before the button exists, so the rows check the state the button takes
        // on when it is built.
        f.container.read(imuMainLocalCameraProvider).setCamera(row.camera);
        QWidget parent;
        auto* toggle = new ImuToggleButton(f.container, &parent);
        parent.show();
        EXPECT_EQ(toggle->offered(), row.offered);
        // isVisible() is true only when the parent is shown too, hence parent.show() above; what
        // is left to decide it is the toggle's own hiding.
        EXPECT_EQ(toggle->isVisible(), row.offered);
    }

    ImuViewFixture f;
    f.container.read(imuMainLocalCameraProvider).setCamera(usbCamera("KROB-AR0144-M"));
    QWidget parent;
    auto* toggle = new ImuToggleButton(f.container, &parent);
    parent.show();
    // Stopped: the press does nothing.
    EXPECT_TRUE(toggle->button()->params().isDisabled);
    // A count of zero support checks proves that the press never reached the repository, which an
    // inactive viewer alone would not show.
    toggle->button()->click();
    settle();
    EXPECT_EQ(f.repository->supportChecks, 0);

    f.stream("/dev/video8");
    EXPECT_FALSE(toggle->button()->params().isDisabled);
    toggle->button()->click();
    settle();
    EXPECT_TRUE(f.viewer->state().isActive);
    EXPECT_EQ(f.viewer->cameraModel(), QString("0x4F42")) << "a USB camera is named by its product id";
    EXPECT_TRUE(toggle->button()->params().isSelected);
    // The same button switches the viewer off again, so a press depends on the current state and
    // has no separate off control.
    toggle->button()->click();
    settle();
    EXPECT_FALSE(f.viewer->state().isActive);
}

TEST(ImuToggle, CameraModelTextFallsBackToTheName) {
    // A non-empty product id wins over the name for a USB camera. A MIPI camera has its last
    // constructor string in that role, as the "FW 2.1" case shows, and an empty text falls back to
    // the name in both.
    EXPECT_EQ(imuCameraModelText(*usbCamera("KROB-AR0144-M", "0x1234")), "0x1234");
    EXPECT_EQ(imuCameraModelText(*usbCamera("KROB-AR0144-M", "")), "KROB-AR0144-M");
    const MipiLocalCamera mipi("PDB-MIPI", "/dev/video2", ZnCameraInterfaceType::mipiCsi2, {}, std::nullopt,
                               "", "FW 2.1");
    EXPECT_EQ(imuCameraModelText(mipi), "FW 2.1");
    const MipiLocalCamera blank("PDB-MIPI", "/dev/video2", ZnCameraInterfaceType::mipiCsi2, {}, std::nullopt,
                                "", "");
    EXPECT_EQ(imuCameraModelText(blank), "PDB-MIPI");
}

TEST(Imu3dPreview, ControlPanelRowsFollowDeveloperModeAndMode) {
    ImuViewFixture f;
    f.activate();
    Imu3dPreviewWidget panel(f.container);
    panel.show();
    EXPECT_EQ(panel.size(), QSize(330, 290));
    auto* controls = panel.controls();
    // isVisibleTo() ignores whether the panel itself is on screen and asks only about hiding
    // between the row and the controls. A child that is not found counts as hidden.
    auto visible = [&](const char* name) {
        auto* w = controls->findChild<QWidget*>(name);
        return w && w->isVisibleTo(controls);
    };
    // The button is looked up on each call, so the text is the current one; it has to exist in
    // both modes because the pointer is used unchecked.
    auto originText = [&] {
        return controls->findChild<ThemedTextButton*>("imu-origin-button")->params().text;
    };

    // Developer mode off: no mode switch or sliders, even in manual mode.
    f.viewer->setMode(ImuViewerMode::manual);
    EXPECT_FALSE(visible("imu-mode-row"));
    EXPECT_FALSE(visible("imu-sliders"));
    EXPECT_TRUE(visible("imu-data-button"));
    EXPECT_EQ(originText(), "Set Origin");
    f.viewer->setMode(ImuViewerMode::live);
    EXPECT_EQ(originText(), "Reset");

    // The viewer is still live here, so switching developer mode on brings the mode row alone. The
    // sliders need developer mode and manual mode together.
    f.developer->setEnabled(true);
    EXPECT_TRUE(visible("imu-mode-row"));
    EXPECT_FALSE(visible("imu-sliders")) << "sliders only in manual mode";
    controls->findChild<ThemedTextButton*>("imu-mode-manual")->click();
    EXPECT_EQ(f.viewer->state().mode, ImuViewerMode::manual);
    EXPECT_TRUE(visible("imu-sliders"));
    // The chosen mode is marked by an opaque button background, and the other mode's button turns
    // transparent.
    EXPECT_FALSE(controls->findChild<ThemedTextButton*>("imu-mode-manual")->params().isBackgroundTransparent);
    EXPECT_TRUE(controls->findChild<ThemedTextButton*>("imu-mode-live")->params().isBackgroundTransparent);

    // A slider moves the shown angle and the rotation handed to the 3D view, not the notifier.
    const ImuViewerState before = f.viewer->state();
    // Findable by object name only: renaming the slider in the widget makes findChild() return
    // null and this call crash.
    controls->findChild<QSlider*>("imu-slider-roll")->setValue(45);
    EXPECT_EQ(controls->findChild<QLabel*>("imu-roll-value")->text(), "45.0°");
    EXPECT_EQ(panel.gyroscene()->params().roll, 45);
    EXPECT_EQ(panel.gyroscene()->params().quaternionW, 0) << "manual mode sends no rotation by quaternion";
    EXPECT_EQ(f.viewer->state(), before);
    // A QSlider holds whole numbers, so the scale slider counts in tenths: 25 gives 2.5. Unlike
    // the angle sliders, this one does write to the notifier.
    controls->findChild<QSlider*>("imu-slider-scale")->setValue(25);
    EXPECT_EQ(f.viewer->state().modelScale, 2.5);

    // Set Origin takes the manual angles.
    controls->findChild<ThemedTextButton*>("imu-origin-button")->click();
    // The 45 comes from the roll slider moved above, so this check depends on that step having run
    // first.
    EXPECT_EQ(f.viewer->state().origin.roll, 45);

    // Live: the boxes show the raw angles; the error line shows the error.
    controls->findChild<ThemedTextButton*>("imu-mode-live")->click();
    // The last three arguments are yaw, pitch and roll. The quaternion is the identity while yaw
    // is 12.34, so "12.3°" can only come from the sample's own angles and not from a conversion of
    // the quaternion.
    f.repository->samples.push_back(imuSample(0, 0, 0, 1, 12.34, 5, -6));
    f.ticker->fire();
    settle(1);
    EXPECT_EQ(controls->findChild<QLabel*>("imu-yaw-value")->text(), "12.3°");
    EXPECT_EQ(controls->findChild<QLabel*>("imu-roll-value")->text(), "-6.0°");
    EXPECT_FALSE(visible("imu-error"));
    controls->findChild<ThemedTextButton*>("imu-data-button")->click();
    EXPECT_TRUE(f.viewer->state().isDataPanelVisible);
}

TEST(Imu3dPreview, LiveViewFollowsTheSamplesAndThePlacementIsKeyedByCamera) {
    ImuViewFixture f;
    QWidget content;
    content.resize(800, 600);
    auto* picture = new QWidget(&content);
    picture->setGeometry(8, 8, 700, 400);
    // The overlay is given the picture but places its panel in the coordinates of the picture's
    // parent, which is why the picture's own offset of 8 appears in the expected positions.
    ImuPreviewOverlay overlay(f.container, picture);
    content.show();
    EXPECT_EQ(overlay.panel(), nullptr);

    f.activate("/dev/video8");
    ASSERT_NE(overlay.panel(), nullptr);
    EXPECT_EQ(overlay.panel()->objectName(), "imu-preview-/dev/video8");
    // The panel sits 16 pixels in from the picture's lower left corner: x = 8 + 16 = 24 and y = 8
    // + 400 - 16 - 290 = 102.
    EXPECT_EQ(overlay.panel()->geometry(), QRect(8 + 16, 8 + 400 - 16 - 290, 330, 290));
    ASSERT_TRUE(waitUntil([&] { return f.gyroscene->starts == 1; }));

    f.repository->samples.push_back(imuSample(0.1, 0.2, 0.3, 0.927, 1, 2, 3));
    f.ticker->fire();
    ASSERT_TRUE(waitUntil([&] { return !f.gyroscene->quaternions.empty(); }));
    // Relative to the identity baseline of the reset and in the model's frame.
    const auto q = f.gyroscene->quaternions.back();
    // The model's frame negates x and swaps y and z, so (0.1, 0.2, 0.3) arrives as (-0.1, 0.3,
    // 0.2). The tolerance absorbs normalising, since the sample's length is about 0.9997 and not
    // exactly 1.
    EXPECT_NEAR(q[0], -0.1, 2e-3);
    EXPECT_NEAR(q[1], 0.3, 2e-3);
    EXPECT_NEAR(q[2], 0.2, 2e-3);

    picture->setGeometry(8, 8, 700, 500);
    EXPECT_EQ(overlay.panel()->y(), 8 + 500 - 16 - 290) << "follows the picture's size";

    // Another camera: the viewer goes off and the panel with it.
    f.stream("/dev/video0");
    EXPECT_EQ(overlay.panel(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return f.gyroscene->disposes == 1; }));
}

// Yaw and milliseconds tell one sample from another, while w = 0.5 sets them apart from an
// identity row, whose w is 1.
ImuData stamped(double yaw, int ms) {
    ImuData d = imuSample(0.123, 0, 0, 0.5, yaw, 1, 2);
    d.timestamp = QDateTime(QDate(2026, 3, 4), QTime(7, 8, 9, ms));
    return d;
}

TEST(ImuDataStream, HistoryRowsPutIdentitiesInFrontAndShowTheOldest) {
    const QDateTime now(QDate(2026, 3, 4), QTime(1, 2, 3, 4));
    QList<ImuData> five;
    for (int i = 0; i < 5; ++i) five << stamped(i, i);
    struct Row {
        const char* name;
        QList<ImuData> history;
        int n;
        int identities;
        int firstYaw;
    };
    // With five samples and four places the first four are shown, yaw 0 to 3, and the newest is
    // left out. With six places 6 - 5 = 1 identity comes first, so the sample with yaw 0 moves to
    // index 1.
    const std::vector<Row> rows{
        {"empty, panel", {}, 4, 4, 0},
        {"empty, window", {}, 6, 6, 0},
        {"five, panel", five, 4, 0, 0},
        {"five, window", five, 6, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QList<ImuData> shown = imuHistoryRows(row.history, row.n, now);
        ASSERT_EQ(shown.size(), row.n);
        for (int i = 0; i < row.identities; ++i) EXPECT_EQ(shown[i], ImuData::zero(now));
        // An empty history is padded to the full n rows, so there is no sample row to check and
        // the index would be past the end.
        if (row.identities < row.n) {
            EXPECT_EQ(shown[row.identities].yaw, row.firstYaw);
        }
    }
    EXPECT_EQ(imuHistoryTimeText(QDateTime(QDate(2026, 1, 1), QTime(7, 8, 9, 6))), "[07:08:09.006]");
}

// The root is declared before the host because the host is constructed with its address; it is
// also destroyed after the host and deletes the panel, its child. The fixture passed in must
// outlive the scene, as the panel uses its container.
struct PipScene {
    explicit PipScene(ImuViewFixture& f) : host(&root) {
        root.resize(1000, 700);
        panel = new ImuDataStreamPanel(f.container, &root);
        root.show();
    }
    // Gives null both when the host has no window and when its window holds something other than
    // the data stream, as after host.show() with another widget.
    ImuDataStreamView* window() const {
        return host.window() ? host.window()->findChild<ImuDataStreamView*>("imu-data-stream-pip") : nullptr;
    }
    QWidget root;
    PictureInPictureHost host;
    ImuDataStreamPanel* panel;
};

TEST(ImuDataStream, PanelShowsFourRowsAndTheWindowSix) {
    ImuViewFixture f;
    PipScene scene(f);
    EXPECT_FALSE(scene.panel->isVisible()) << "nothing while the viewer is off";
    f.activate();
    f.viewer->toggleDataPanel();
    ASSERT_TRUE(scene.panel->isVisible());
    EXPECT_EQ(scene.panel->width(), 550);
    // The activation's first read was the identity; rows: identities then that read.
    const auto rows = scene.panel->normalView()->rowTexts();
    ASSERT_EQ(rows.size(), 4);
    // Column 0 is the time of the read and changes from run to run, so mid(1) leaves it out. The
    // columns after it are x, y, z, w, roll, pitch and yaw, at indexes 1 to 7.
    EXPECT_EQ(rows[0].mid(1),
              (QStringList{"x:0.00", "y:0.00", "z:0.00", "w:1.00", "roll:0.0°", "pitch:0.0°", "yaw:0.0°"}));

    // One sample per tick makes the history identity, yaw 1, 2, 3, 4. The panel's last row is
    // therefore the sample with yaw 3, stamped 2 ms, and the window's last row is the one with yaw
    // 4.
    for (int i = 0; i < 4; ++i) {
        f.repository->samples.push_back(stamped(i + 1, i));
        f.ticker->fire();
        settle(1);
    }
    // Five samples: the panel the first four, the window one identity and the five.
    const auto panelRows = scene.panel->normalView()->rowTexts();
    EXPECT_EQ(panelRows[3][0], "[07:08:09.002]");
    EXPECT_EQ(panelRows[3][1], "x:0.12");
    EXPECT_EQ(panelRows[3][7], "yaw:3.0°");

    scene.panel->normalView()->findChild<ActionButton*>("imu-stream-button")->click();
    settle();
    ASSERT_NE(scene.window(), nullptr);
    EXPECT_FALSE(scene.panel->isVisible()) << "the panel makes way for the window";
    const auto windowRows = scene.window()->rowTexts();
    ASSERT_EQ(windowRows.size(), 6);
    EXPECT_EQ(windowRows[0][4], "w:1.00");
    EXPECT_EQ(windowRows[5][7], "yaw:4.0°");
    EXPECT_EQ(scene.window()->findChild<QLabel*>("imu-stream-title")->text(), "IMU Data Stream (PiP)");
}

TEST(ImuDataStream, WindowClosesWithTheViewerAndComesBackUnlessTheUserClosedIt) {
    ImuViewFixture f;
    PipScene scene(f);
    // Two flags are kept apart: open says that the window is up now, wanted says that the user
    // would like it back. Only a close by the user or by the host clears the second.
    auto& open = f.container.read(imuDataPanelPipStateProvider);
    auto& wanted = f.container.read(imuDataPanelPipPreferenceProvider);
    f.activate();
    f.viewer->toggleDataPanel();
    scene.panel->openWindow();
    settle();
    ASSERT_NE(scene.window(), nullptr);
    EXPECT_TRUE(open.state());
    EXPECT_TRUE(wanted.state());

    // The viewer goes off: the window goes, the wish stays.
    f.stream("/dev/video8", false);
    settle();
    EXPECT_EQ(scene.window(), nullptr);
    EXPECT_FALSE(open.state());
    EXPECT_TRUE(wanted.state());

    // On again with the data panel: the window returns by itself.
    f.activate();
    // A single toggle is enough to show the data again, so going off must also have cleared the
    // data panel flag; had it stayed set, this call would hide the data.
    f.viewer->toggleDataPanel();
    settle();
    ASSERT_NE(scene.window(), nullptr);
    EXPECT_FALSE(scene.panel->isVisible());

    // Closed by its own button: hiding and showing the data gives the normal panel.
    scene.window()->findChild<ActionButton*>("imu-stream-button")->click();
    settle();
    EXPECT_EQ(scene.window(), nullptr);
    EXPECT_FALSE(wanted.state());
    f.viewer->toggleDataPanel();
    f.viewer->toggleDataPanel();
    settle();
    EXPECT_EQ(scene.window(), nullptr);
    EXPECT_TRUE(scene.panel->isVisible());

    // A window the host replaces runs the same close.
    scene.panel->openWindow();
    settle();
    // Being replaced counts as a close by the user, so the wish goes too, unlike when the viewer
    // stops.
    scene.host.show(new QLabel("other"));
    // A window goes on a later turn of the event loop; tests run none, so it is deleted here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_FALSE(open.state());
    EXPECT_FALSE(wanted.state());
}

TEST(ImuAxisIndicator, LegendColoursByPixelProbes) {
    QImage image(ImuAxisIndicator::kSize, ImuAxisIndicator::kSize, QImage::Format_ARGB32_Premultiplied);
    // Pixels that no stroke touches keep this black, which is what the '0' answer below stands
    // for.
    image.fill(Qt::black);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter p(&image);
        ImuAxisIndicator::paintLegend(p);
    }
    // Names the one channel that stands out, with room for smoothed edges: above 100 while the
    // other two stay below 60. A mixture such as (80, 80, 0) gives '?', which matches no
    // expectation and fails the probe.
    auto dominant = [&](QPoint at) {
        const QColor c = image.pixelColor(at);
        if (c.red() > 100 && c.green() < 60 && c.blue() < 60) return 'r';
        if (c.green() > 100 && c.red() < 60 && c.blue() < 60) return 'g';
        if (c.blue() > 100 && c.red() < 60 && c.green() < 60) return 'b';
        if (c.red() < 20 && c.green() < 20 && c.blue() < 20) return '0';
        return '?';
    };
    // Along each axis, half way out: X down-left, Y right, Z up.
    EXPECT_EQ(dominant(QPoint(100 - 43, 100 + 25)), 'r');
    EXPECT_EQ(dominant(QPoint(150, 100)), 'g');
    EXPECT_EQ(dominant(QPoint(100, 50)), 'b');
    // Arrow heads filled just behind the tips.
    EXPECT_EQ(dominant(QPoint(194, 100)), 'g');
    EXPECT_EQ(dominant(QPoint(100, 6)), 'b');
    // Pitch mark: its circle about C + (90, 0) with radius 15 passes (190, 100 + 15)?  a = 1.57 starts at
    // the bottom of the circle.
    EXPECT_EQ(dominant(QPoint(190, 115)), 'g');
    // Away from every stroke stays empty.
    EXPECT_EQ(dominant(QPoint(160, 170)), '0');
    EXPECT_EQ(dominant(QPoint(20, 20)), '0');
}

}  // namespace
}  // namespace zv::test

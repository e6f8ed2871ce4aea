// The "File" panel of the production registry: its actions in their order and size, each deciding
// for itself whether it acts.
#include "features/file_tools/presentation/widgets/file_tools_content.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "app/workspace/production_workspace_panel_registry.h"
#include "core/di/provider_container.h"
#include "features/file_tools/presentation/view_models/file_tools_view_model.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/os_profile/presentation/providers/profile_camera_context_providers.h"
#include "features/os_profile/presentation/providers/profile_file_action_availability.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"
#include "features/workspace_layout/presentation/registry/workspace_panel_registry.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "support/private_home.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Makes setState public, so a test can push a camera state into the providers as a real selection
// would.
struct FileToolsMainCamera : StateNotifier<MainCameraState> {
    using StateNotifier::setState;
    using StateNotifier::StateNotifier;
};
// Needs no public setter, because the target keeps its initial empty value through these tests.
struct FileToolsTarget : StateNotifier<std::optional<CameraPropertyControlTarget>> {
    using StateNotifier::StateNotifier;
};

// Drives the panel from notifiers owned by the fixture instead of real devices. A test changes the
// camera state, the overridden providers pass it on, and the buttons follow.
class FileToolsContentTest : public ::testing::Test {
protected:
    void SetUp() override { followTheTestCamera(container); }
    // Takes the container as a parameter so that a test can wire a second one to the same camera.
    // Each container gets its own derived notifiers, while camera, target, preview and liveness
    // are shared between them.
    void followTheTestCamera(ProviderContainer& c) {
        c.overrideWith(currentProfileCameraContextProvider,
                       std::make_unique<CurrentProfileCameraContextNotifier>(camera, target));
        c.overrideWith(mainCameraStreamLivenessProvider, liveness);
        // This notifier is built from the camera context read out of the same container, so the
        // context override above has to come first; otherwise the read would reach the provider's
        // normal context instead of the one that follows the test camera.
        c.overrideWith(currentProfileStreamingStatusProvider,
                       std::make_unique<CurrentProfileStreamingStatusNotifier>(
                           c.read(currentProfileCameraContextProvider), preview, liveness));
        c.overrideWith(profileFileActionAvailabilityProvider,
                       std::make_unique<ProfileFileActionAvailabilityNotifier>(camera));
        c.overrideWith(profileExportCameraProvider, std::make_unique<ProfileExportCameraNotifier>(camera));
    }
    // Disposes of the container's notifiers while the fixture's members still exist.
    void TearDown() override { container.disposeAll(); }

    // Builds a complete selection in a local state and publishes it with one setState at the end,
    // so listeners see no half-filled camera. The device path is the same in the state and in the
    // camera entity, and the session id is derived from it.
    void selectLocal() {
        MainCameraState s;
        s.status = MainCameraSelectionStatus::selected;
        s.cameraType = CameraType::local;
        s.id = QStringLiteral("/dev/video0");
        s.localCamera = std::make_shared<UsbLocalCamera>(
            QStringLiteral("HZB-AR0822-C"), QStringLiteral("/dev/video0"), ZnCameraInterfaceType::usb,
            QList<LocalCameraFormatEntity>{{0, 0, 1280, 720, 30, ZnImageFormat::nv12}}, 0,
            ZnUsbDeviceSpeed::superSpeed, QStringLiteral("C0FFEE"), QStringLiteral("2560"),
            QStringLiteral("C1D4"), QStringLiteral("1"), QStringLiteral("2"));
        LocalCameraSession session;
        session.id = QStringLiteral("main-/dev/video0");
        session.isOpen = true;
        s.session = session;
        camera.setState(s);
    }

    // Declared first and so destroyed last: the private home outlasts the notifiers and the
    // container below.
    test::PrivateHome home;
    // The container's notifiers follow these: they outlive it.
    FileToolsMainCamera camera{MainCameraState{}};
    FileToolsTarget target{std::nullopt};
    ProfilePreviewStreamingStatusNotifier preview;
    MainCameraStreamLivenessNotifier liveness;
    ProviderContainer container;
};

// Goes through the production registry and not the widget's constructor, so a wrong builder or
// title in the registration fails here too.
TEST_F(FileToolsContentTest, TheRegisteredFilePanelPlacesItsActionsInOrder) {
    const WorkspacePanelRegistry registry = createProductionWorkspacePanelRegistry();
    const WorkspacePanelDefinition& file = registry.definitionFor(WorkspacePanelId::file);
    EXPECT_EQ(file.title(WorkspacePanelContext{}), "File");
    std::unique_ptr<QWidget> panel(file.builder(container, WorkspacePanelContext{}));
    // The builder returns a plain QWidget; the cast proves which panel was registered.
    ASSERT_NE(qobject_cast<FileToolsContent*>(panel.get()), nullptr);
    panel->resize(620, 400);
    panel->show();
    // Lets the layout run, since the sizes and positions read below are only meaningful once the
    // shown panel has been laid out.
    test::settle();

    auto* import = panel->findChild<ThemedTextButton*>("importProfileButton");
    auto* exportButton = panel->findChild<ThemedTextButton*>("exportProfileButton");
    auto* logs = panel->findChild<ThemedTextButton*>("exportLogsButton");
    auto* options = panel->findChild<ThemedTextButton*>("optionsButton");
    auto* openFolder = panel->findChild<ThemedTextButton*>("open-media-directory");
    auto* chooseFolder = panel->findChild<ThemedTextButton*>("choose-media-directory");
    // Stops the test when a name is not found, because the lines below dereference these pointers.
    ASSERT_TRUE(import && exportButton && logs && options && openFolder && chooseFolder);
    EXPECT_EQ(openFolder->text(), "Open Image/Video Folder");
    EXPECT_EQ(chooseFolder->text(), "Choose Image/Video save location");
    EXPECT_EQ(import->text(), "Import Profile");
    EXPECT_EQ(exportButton->text(), "Export Profile");
    EXPECT_EQ(logs->text(), "Export Log File");
    EXPECT_EQ(options->text(), "Options");
    for (QWidget* action : {static_cast<QWidget*>(import), static_cast<QWidget*>(exportButton),
                            static_cast<QWidget*>(logs), static_cast<QWidget*>(options)}) {
        EXPECT_EQ(action->size(), QSize(FileToolsContent::kActionWidth, FileToolsContent::kActionHeight));
    }
    // Maps a widget's corner into the panel's coordinates. Buttons may sit in different parents,
    // so their own positions could not be compared directly.
    const auto top = [&](QWidget* w) { return w->mapTo(panel.get(), QPoint(0, 0)); };
    EXPECT_EQ(top(import).x(), top(exportButton).x()) << "one left-aligned column";
    EXPECT_LT(top(openFolder).y(), top(chooseFolder).y()) << "the media folder actions come first";
    EXPECT_LT(top(chooseFolder).y(), top(import).y());
    EXPECT_LT(top(import).y(), top(exportButton).y());
    EXPECT_LT(top(exportButton).y(), top(logs).y());
    EXPECT_LT(top(logs).y(), top(options).y());
    EXPECT_EQ(top(options).x(), top(import).x());

    // The fixture starts with a default camera state, so nothing is selected yet and both profile
    // actions are off.
    EXPECT_FALSE(import->isEnabled());
    EXPECT_FALSE(exportButton->isEnabled());
    // No settle follows, so the buttons have to change within the state update itself.
    selectLocal();
    EXPECT_TRUE(import->isEnabled());
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_TRUE(logs->isEnabled()) << "the log export and the options need no camera";
    EXPECT_TRUE(options->isEnabled());
}

// Builds the panel once for each kind of build and compares the complete list of labels from top
// to bottom, so an extra, absent or misplaced button fails.
TEST_F(FileToolsContentTest, SixActionsOnTheDesktopAndFiveInTheEmbeddedBuild) {
    struct Case {
        bool elinux;
        QStringList labels;
    };
    const QStringList common{"Choose Image/Video save location", "Import Profile", "Export Profile",
                             "Export Log File", "Options"};
    // The desktop list is the folder opener followed by the five common labels, six in all; the
    // embedded list is the common five.
    const QList<Case> cases{{false, QStringList{"Open Image/Video Folder"} + common}, {true, common}};
    for (const Case& c : cases) {
        // A fresh container for each case, since the build kind is fixed in the view model when it
        // is created.
        ProviderContainer build;
        build.overrideWith(fileToolsViewModelProvider,
                           std::make_unique<FileToolsViewModel>(FileToolsViewModel::forBuild(c.elinux)));
        followTheTestCamera(build);
        auto panel = std::make_unique<FileToolsContent>(build);
        panel->resize(620, 500);
        panel->show();
        test::settle();
        QList<ThemedTextButton*> buttons = panel->findChildren<ThemedTextButton*>();
        // findChildren follows the object tree, not the screen, so the buttons are sorted by their
        // height in the panel. This gives a definite order because they stand one below another.
        std::sort(buttons.begin(), buttons.end(), [&](ThemedTextButton* a, ThemedTextButton* b) {
            return a->mapTo(panel.get(), QPoint(0, 0)).y() < b->mapTo(panel.get(), QPoint(0, 0)).y();
        });
        QStringList labels;
        for (ThemedTextButton* b : buttons) labels << b->text();
        EXPECT_EQ(labels, c.labels) << (c.elinux ? "embedded" : "desktop");
        // The panel was built on this container, so it goes first and the container is disposed of
        // after it.
        panel.reset();
        test::settle();
        build.disposeAll();
    }
}

}  // namespace
}  // namespace zv

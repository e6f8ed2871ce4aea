/*
 * Checks which buttons of the settings preview row are visible for each kind of target, with
 * developer mode on and off, and that the row hides on another surface. Target and surface are
 * plain local variables which the notifiers read through lambdas, so the test changes the variable
 * first and then makes the notifier read it again.
 */
#include "features/camera_preview/presentation/widgets/settings_preview_controls.h"

#include <QLayout>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "features/camera_preview/di/camera_preview_controls_developer_mode_provider.h"
#include "features/camera_preview/presentation/providers/main_preview_adapters.h"
#include "features/camera_preview/presentation/widgets/bralix_ai_model_button.h"
#include "features/focus_assist/presentation/widgets/focus_assist_control_button.h"
#include "features/preview_overlay/presentation/widgets/grid_toggle_button.h"
#include "features/preview_overlay/presentation/widgets/imu_toggle_button.h"
#include "features/preview_overlay/presentation/widgets/zoom_toggle_button.h"
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

TEST(SettingsPreviewControlsTest, TheRowPerTargetAndDeveloperModeGridAlwaysAiModelForABralixCamera) {
    std::optional<CameraPreviewTarget> target;
    std::optional<WorkspaceSurfaceId> surface = WorkspaceSurfaceId::settings;
    // The lambdas hold references to target and surface, so both variables are declared before the
    // notifiers and outlive them.
    auto targets = std::make_shared<CurrentPreviewTargetNotifier>([&target] { return target; });
    auto surfaces = std::make_shared<CurrentWorkspaceSurface>([&surface] { return surface; });
    auto developer = std::make_shared<CameraPreviewControlsDeveloperModeNotifier>();
    // Serves only as a source of the changed() signal that targets watches; it carries no state of
    // its own.
    NotifierBase targetChanged;
    targets->watch(&targetChanged);
    ProviderContainer container;
    container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                            std::make_shared<InMemoryPreferenceStore>());
    // The overrides have to be in place before the controls are built from the container below.
    container.overrideWith(currentPreviewTargetProvider, targets);
    container.overrideWith(currentWorkspaceSurfaceProvider, surfaces);
    container.overrideWith(cameraPreviewControlsDeveloperModeProvider, developer);
    QWidget window;
    auto* controls = new SettingsPreviewControls(container, &window);
    window.show();

    struct Row {
        const char* name;
        std::optional<CameraPreviewTarget> target;
        bool developer;
        bool focus, zoom, aiModel;
    };
    LocalCameraPreviewTarget local;
    local.id = local.devicePath = QStringLiteral("/dev/video0");
    BralixPreviewTarget bralix;
    bralix.id = bralix.ip = QStringLiteral("127.0.0.2");
    // Focus needs both a local camera and developer mode, zoom follows developer mode alone, and
    // the AI model button follows the Bralix target alone. The grid toggle has no column because
    // it is expected in each row.
    const std::vector<Row> rows{
        {"local, developer", local, true, true, true, false},
        {"local", local, false, false, false, false},
        {"network camera, developer", bralix, true, false, true, true},
        {"network camera", bralix, false, false, false, true},
        {"no camera, developer", std::nullopt, true, false, true, false},
        {"no camera", std::nullopt, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        target = row.target;
        // Has to come after the assignment, since the notifier fetches the target when it is told
        // of a change.
        emit targetChanged.changed();
        developer->setEnabled(row.developer);
        EXPECT_TRUE(controls->gridToggle()->isVisible());
        EXPECT_EQ(controls->focusButton()->isVisible(), row.focus);
        EXPECT_EQ(controls->zoomToggle()->isVisible(), row.zoom);
        EXPECT_EQ(controls->aiModelButton()->isVisible(), row.aiModel);
        // The IMU toggle hides itself for a camera without an IMU; it is always the last of the row.
        EXPECT_EQ(controls->layout()->indexOf(controls->imuToggle()), controls->layout()->count() - 1);
    }
    // The last row left developer mode off and no camera, and the grid toggle was still visible,
    // so it is the surface that hides the controls here.
    surface = WorkspaceSurfaceId::tools;
    surfaces->recompute();
    EXPECT_FALSE(controls->isVisible()) << "the Tools tab has its own row";
}

}  // namespace
}  // namespace zv::test

#include "app/workspace/production_workspace_surface_definitions.h"

#include <QVBoxLayout>

#include "app/workspace/interim_camera_chooser.h"
#include "features/local_camera/presentation/widgets/route_config_button.h"
#include "features/workspace_layout/presentation/widgets/workspace_labs_multi_firmware_section.h"
#include "features/workspace_layout/presentation/widgets/workspace_placeholder_content.h"

namespace zv {

namespace {

// The route configuration opener sits above the Camera Information content until that panel's
// camera row takes it over; it is left out on x64 builds.
QWidget* withRouteConfigButton(ProviderContainer& container, QWidget* content) {
    if (!RouteConfigButton::shouldShow()) return content;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new RouteConfigButton(container, column));
    layout->addWidget(content, 1);
    return column;
}

// Interim chooser until the camera information panel exists.
QWidget* cameraInformation(ProviderContainer& container) {
    return withRouteConfigButton(container, new InterimCameraChooser(container));
}

QWidget* cameraPreview(ProviderContainer&) {
    return new WorkspacePlaceholderContent(QStringLiteral("Camera Preview"), QStringLiteral("CameraPreviewSection"));
}

}  // namespace

WorkspaceSurfaceDefinition createProductionWorkspaceSurfaceDefinition(WorkspaceSurfaceId surfaceId) {
    switch (surfaceId) {
        case WorkspaceSurfaceId::settings:
        case WorkspaceSurfaceId::tools:
            return WorkspaceSurfaceDefinition{cameraInformation, cameraPreview};
        case WorkspaceSurfaceId::labs:
            return WorkspaceSurfaceDefinition{{}, [](ProviderContainer& c) -> QWidget* {
                                                  return new WorkspaceLabsMultiFirmwareSection(c);
                                              }};
    }
    return {};
}

}  // namespace zv

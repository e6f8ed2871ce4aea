#include "app/workspace/production_workspace_surface_definitions.h"

#include "features/camera_preview/presentation/widgets/camera_information.h"
#include "features/workspace_layout/presentation/widgets/workspace_labs_multi_firmware_section.h"
#include "features/workspace_layout/presentation/widgets/workspace_placeholder_content.h"

namespace zv {

namespace {

QWidget* cameraInformation(ProviderContainer& container) { return new CameraInformation(container); }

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

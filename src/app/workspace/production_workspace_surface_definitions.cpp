/*
 * Maps a workspace surface to the functions that build its widgets. Settings and tools share one
 * pair, camera information and preview, while labs gets only the multi-firmware section. Widgets
 * are made when those functions are called with a container, not when the definition is created.
 */
#include "app/workspace/production_workspace_surface_definitions.h"

#include "features/camera_preview/presentation/widgets/camera_information.h"
#include "features/camera_preview/presentation/widgets/camera_preview_section.h"
#include "features/multi_firmwares_update/presentation/widgets/multi_firmwares_update_content.h"
#include "features/workspace_layout/presentation/widgets/workspace_labs_multi_firmware_section.h"
#include "features/workspace_layout/presentation/widgets/workspace_placeholder_content.h"

namespace zv {

namespace {

QWidget* cameraInformation(ProviderContainer& container) { return new CameraInformation(container); }

// Interim: the preview section without the full panel's viewport and control rows.
QWidget* cameraPreview(ProviderContainer& container) { return new CameraPreviewSection(container); }

}  // namespace

WorkspaceSurfaceDefinition createProductionWorkspaceSurfaceDefinition(WorkspaceSurfaceId surfaceId) {
    switch (surfaceId) {
        case WorkspaceSurfaceId::settings:
        case WorkspaceSurfaceId::tools:
            return WorkspaceSurfaceDefinition{cameraInformation, cameraPreview};
        case WorkspaceSurfaceId::labs:
            // The empty first member leaves labs without the camera information. The section gets
            // a second function for its body, which uses the container the section passes to it.
            return WorkspaceSurfaceDefinition{{}, [](ProviderContainer& c) -> QWidget* {
                                                  return new WorkspaceLabsMultiFirmwareSection(
                                                      c, [](ProviderContainer& body) -> QWidget* {
                                                          return new MultiFirmwaresUpdateContent(body);
                                                      });
                                              }};
    }
    // Reached when surfaceId matches no case above; the result is then a default definition with
    // no builders set here.
    return {};
}

}  // namespace zv

/*
 * Builds the list of panel definitions that ties a WorkspacePanelId to the feature widget filling
 * it. Nothing is constructed here: a definition holds callbacks, which receive the container and a
 * WorkspacePanelContext when they are run. Panels with a fixed title start from one helper and
 * then have extra fields set, while the format panel is put together by hand because its title and
 * content depend on the camera. The context's Bralix and developer mode flags drive the
 * differences between panels.
 */
#include "app/workspace/production_workspace_panel_registry.h"

#include "features/activity_log/presentation/widgets/activity_log_content.h"
#include "features/bralix/presentation/widgets/bralix_encoder_config_content.h"
#include "features/camera_driver/presentation/widgets/camera_driver_content.h"
#include "features/camera_preview/presentation/widgets/streaming_format_content.h"
#include "features/file_tools/presentation/widgets/file_tools_content.h"
#include "features/firmware_management/presentation/widgets/firmware_information_content.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_content.h"
#include "features/local_camera/presentation/widgets/developer_tool_content.h"
#include "features/os_profile/presentation/widgets/os_profile_content.h"
#include "features/osp_profile/presentation/widgets/osp_profile_content.h"
#include "features/property_controls/presentation/widgets/property_controls_panel.h"

namespace zv {

namespace {

// Sets only the id, title and builder and leaves the other fields at their defaults. Despite the
// name, a caller may still narrow the panel afterwards, as the firmware and developer panels do
// through availability.
WorkspacePanelDefinition always(WorkspacePanelId id, const char* title, WorkspacePanelWidgetBuilder builder) {
    WorkspacePanelDefinition d;
    d.id = id;
    // The lambda keeps the pointer, not the text, so title must outlive the registry; the string
    // literals passed below do.
    d.title = [title](const WorkspacePanelContext&) { return QString::fromUtf8(title); };
    d.builder = std::move(builder);
    return d;
}

}  // namespace

WorkspacePanelRegistry createProductionWorkspacePanelRegistry() {
    using P = WorkspacePanelId;
    std::vector<WorkspacePanelDefinition> defs;

    auto osp = always(P::ospProfile, "OSP Profile Settings",
                      [](ProviderContainer& pc, const WorkspacePanelContext&) -> QWidget* {
                          return new OSPProfileContent(pc);
                      });
    // The header widget and the content are made by separate callbacks and are handed no pointer
    // to each other.
    osp.headerInfoBuilder = [](ProviderContainer&, const WorkspacePanelContext&) -> QWidget* {
        return new OspProfileHeaderInfo();
    };
    // The vector takes a copy, so a field set on osp after this line would not reach the registry.
    // The same holds for the other named definitions below.
    defs.push_back(osp);
    defs.push_back(always(P::localProfile, "Local Profile Settings",
                          [](ProviderContainer& pc, const WorkspacePanelContext&) -> QWidget* {
                              return new OSProfileContent(pc);
                          }));

    WorkspacePanelDefinition format;
    format.id = P::cameraFormat;
    format.title = [](const WorkspacePanelContext& c) {
        return c.isBralixCamera ? QStringLiteral("Encoder Config") : QStringLiteral("Streaming Format");
    };
    format.builder = [](ProviderContainer& pc, const WorkspacePanelContext& c) -> QWidget* {
        // The two widget classes are different pointer types, so one branch is cast to QWidget* to
        // give the conditional a common type.
        return c.isBralixCamera ? static_cast<QWidget*>(new BralixEncoderConfigContent(pc))
                                : new StreamingFormatContent(pc);
    };
    // Numbers the content the builder picks: 1 for the encoder settings, 0 for the streaming
    // format. Title, builder and variant must test the same flag, or the number would no longer
    // match the widget shown.
    format.contentVariant = [](const WorkspacePanelContext& c) { return c.isBralixCamera ? 1 : 0; };
    defs.push_back(format);

    auto controls = always(P::propertyControls, "Control Mode",
                           [](ProviderContainer& pc, const WorkspacePanelContext&) -> QWidget* {
                               return new PropertyControlsContent(pc);
                           });
    controls.headerActionsBuilder = [](ProviderContainer& pc, const WorkspacePanelContext&) -> QWidget* {
        return new PropertyControlsHeaderActions(pc);
    };
    defs.push_back(controls);

    auto firmware = always(P::firmwareInformation, "Firmware Information",
                           [](ProviderContainer& pc, const WorkspacePanelContext&) -> QWidget* {
                               return new FirmwareInformationContent(pc);
                           });
    // The context is passed in on each call, so the answer follows the camera given there: a
    // Bralix camera yields false, any other true.
    firmware.availability = [](const WorkspacePanelContext& c) { return !c.isBralixCamera; };
    defs.push_back(firmware);

    defs.push_back(
        always(P::file, "File", [](ProviderContainer& pc, const WorkspacePanelContext&) -> QWidget* {
            return new FileToolsContent(pc);
        }));
    defs.push_back(
        always(P::logger, "Logger", [](ProviderContainer& pc, const WorkspacePanelContext&) -> QWidget* {
            return new ActivityLogContent(pc);
        }));

    auto developer = always(P::developerTool, "Developer Tool",
                            [](ProviderContainer& pc, const WorkspacePanelContext&) -> QWidget* {
                                return new DeveloperToolContent(pc);
                            });
    developer.availability = [](const WorkspacePanelContext& c) { return c.isDeveloperMode; };
    // Unlike availability above, this is a fixed value and stays false in developer mode too.
    developer.showInWidgetSetup = false;
    defs.push_back(developer);

    defs.push_back(always(P::gmslLinkMargin, "GMSL Link Margin (beta)",
                          [](ProviderContainer& pc, const WorkspacePanelContext&) -> QWidget* {
                              return new GmslMarginContent(pc);
                          }));
    defs.push_back(always(P::cameraDriver, "Camera Driver (beta)",
                          [](ProviderContainer& pc, const WorkspacePanelContext&) -> QWidget* {
                              return new CameraDriverContent(pc);
                          }));
    return WorkspacePanelRegistry(defs);
}

}  // namespace zv

/*
 * Covers the path from panel definitions to what the user sees: the registry resolves titles and
 * availability from a context, and the providers combine this with the layout state into a view
 * model and a widget setup menu. The provider tests read their objects once, then switch camera
 * kind, developer mode or layout and expect the held references to show the new state. Hidden and
 * collapsed flags live in the layout state, apart from availability, so they outlast a period in
 * which a panel is unavailable.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/workspace/production_workspace_panel_registry.h"
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"
#include "features/workspace_layout/presentation/view_models/workspace_layout_view_model_providers.h"
#include "workspace_fakes.h"
#include "workspace_test_helpers.h"

using namespace zv;
using namespace zv::test;
using P = WorkspacePanelId;
using C = WorkspaceColumnId;
using S = WorkspaceSurfaceId;
using V = WorkspaceViewportMode;

namespace {

// Sets nothing beyond the id and a fixed title, which is enough for the lookup and duplicate
// checks.
WorkspacePanelDefinition simple(P id) {
    WorkspacePanelDefinition d;
    d.id = id;
    d.title = [](const WorkspacePanelContext&) { return QStringLiteral("t"); };
    return d;
}

std::vector<QString> titles(const std::vector<WorkspaceWidgetSetupItem>& items) {
    std::vector<QString> out;
    for (const auto& i : items) out.push_back(i.title);
    return out;
}

}  // namespace

TEST(WorkspacePanelRegistry, DuplicateAndMissingDefinitionsAreStateErrors) {
    try {
        // The two file definitions are separated by another one, so the check cannot rely on
        // neighbours. The error names the repeated panel.
        WorkspacePanelRegistry({simple(P::file), simple(P::logger), simple(P::file)});
        ADD_FAILURE() << "duplicate definition accepted";
    } catch (const StateError& e) {
        EXPECT_EQ(errorText(e), "Bad state: Duplicate workspace panel definition for file.");
    }
    const WorkspacePanelRegistry registry({simple(P::file)});
    try {
        registry.definitionFor(P::gmslLinkMargin);
        ADD_FAILURE() << "missing definition answered";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), "No workspace panel definition for gmslLinkMargin.");
    }
    // file has a definition but logger has none. Asking for the availability of both throws
    // instead of quietly leaving the unknown panel out.
    EXPECT_THROW(registry.availablePanelIds({}, {P::file, P::logger}), StateError);
}

TEST(WorkspacePanelRegistry, ProductionTitlesAndAvailabilityFollowTheContext) {
    const auto registry = createProductionWorkspacePanelRegistry();
    for (auto id : allWorkspacePanelIds)
        EXPECT_NO_THROW(registry.definitionFor(id)) << valueName(id).toStdString();

    // The first flag marks the Bralix camera and the second developer mode, so each context turns
    // on at most one of them.
    const WorkspacePanelContext local{false, false}, bralix{true, false}, developer{false, true};
    EXPECT_EQ(registry.definitionFor(P::cameraFormat).resolveTitle(local), "Streaming Format");
    EXPECT_EQ(registry.definitionFor(P::cameraFormat).resolveTitle(bralix), "Encoder Config");

    // This order differs from the default board on purpose: the registry filters the requested
    // list and keeps its order.
    const std::vector<P> order{P::logger, P::developerTool, P::file, P::firmwareInformation};
    EXPECT_EQ(registry.availablePanelIds(local, order).ordered(),
              (Ids{P::logger, P::file, P::firmwareInformation}));
    // The Bralix camera removes firmwareInformation, and developerTool is missing too because
    // developer mode is off.
    EXPECT_EQ(registry.availablePanelIds(bralix, order).ordered(), (Ids{P::logger, P::file}));
    EXPECT_EQ(registry.availablePanelIds(developer, order).ordered(), order);
    // Kept out of the setup menu even when available, which is why turning on developer mode adds
    // no menu entry in the tests below.
    EXPECT_FALSE(registry.definitionFor(P::developerTool).showInWidgetSetup);
}

TEST(WorkspaceViewModelProviders, FollowCameraKindAndDeveloperMode) {
    WorkspaceTestContainer t;
    auto& vm = t.container.read(workspaceLayoutViewModelProvider,
                                WorkspaceLayoutViewModelArgs{S::tools, V::dualColumn});
    auto& available = t.container.read(workspaceAvailablePanelIdsProvider, S::tools);
    // Attached after the first read, so building the view model is not counted.
    QSignalSpy spy(&vm, &NotifierBase::changed);

    EXPECT_EQ(vm.state().primaryPanelIds, (Ids{P::firmwareInformation, P::file}));
    EXPECT_EQ(vm.state().secondaryPanelIds, Ids{P::logger});

    t.developerMode->setEnabled(true);
    EXPECT_EQ(vm.state().primaryPanelIds, (Ids{P::firmwareInformation, P::file, P::developerTool}));
    // One switch of developer mode must reach the view model as exactly one change, even though it
    // depends on several providers.
    EXPECT_EQ(spy.count(), 1);

    // A hidden, collapsed panel that becomes unavailable comes back with both flags.
    auto& layout = t.container.read(workspaceLayoutStateProvider, S::tools);
    layout.toggleVisibility(P::firmwareInformation);
    layout.toggleCollapsed(P::firmwareInformation);
    t.setBralix(true);
    EXPECT_FALSE(available.state().contains(P::firmwareInformation));
    t.setBralix(false);
    EXPECT_TRUE(available.state().contains(P::firmwareInformation));
    // firmwareInformation is available again but still hidden, so it is not drawn until its
    // visibility is toggled below.
    EXPECT_EQ(vm.state().primaryPanelIds, (Ids{P::file, P::developerTool}));
    EXPECT_TRUE(vm.state().collapsedPanelIds.contains(P::firmwareInformation));
    layout.toggleVisibility(P::firmwareInformation);
    EXPECT_EQ(vm.state().primaryPanelIds, (Ids{P::firmwareInformation, P::file, P::developerTool}));

    // Hiding the logger leaves no secondary panel: one drawn column, drag on, main-area target.
    layout.toggleVisibility(P::logger);
    EXPECT_EQ(vm.state().renderMode, WorkspaceRenderMode::singleColumn);
    EXPECT_TRUE(vm.state().isDragEnabled);
    EXPECT_TRUE(vm.state().showsPreviewSecondaryDropTarget);
    // Read with the same surface and viewport as the view model, so both must agree on the drop
    // target.
    const auto& projection = t.container.read(workspaceLayoutProjectionProvider,
                                              WorkspaceLayoutViewModelArgs{S::tools, V::dualColumn});
    EXPECT_TRUE(projection.state().showsPreviewSecondaryDropTarget);
}

TEST(WorkspaceWidgetSetupItems, DefaultMenusPerSurfaceAndContext) {
    struct Row {
        S surface;
        bool bralix;
        bool developer;
        std::vector<QString> expected;
    };
    // The second tools row has developer mode on and still expects the same three titles, because
    // the developer tool is excluded from the menu. With the Bralix camera, Firmware Information
    // disappears and Streaming Format is titled Encoder Config.
    const Row rows[] = {
        {S::settings,
         false,
         false,
         {"OSP Profile Settings", "Local Profile Settings", "Streaming Format", "Control Mode"}},
        {S::settings,
         true,
         false,
         {"OSP Profile Settings", "Local Profile Settings", "Encoder Config", "Control Mode"}},
        {S::tools, false, false, {"Firmware Information", "File", "Logger"}},
        {S::tools, false, true, {"Firmware Information", "File", "Logger"}},
        {S::tools, true, true, {"File", "Logger"}},
        {S::labs, false, false, {"GMSL Link Margin", "Camera Driver"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(valueName(r.surface).toStdString() + (r.bralix ? " bralix" : "") +
                     (r.developer ? " dev" : ""));
        // A new container per row keeps the camera kind and developer mode of one row from
        // reaching the next.
        WorkspaceTestContainer t;
        t.setBralix(r.bralix);
        t.developerMode->setEnabled(r.developer);
        EXPECT_EQ(titles(t.container.read(workspaceWidgetSetupItemsProvider, r.surface).state()), r.expected);
    }
}

TEST(WorkspaceWidgetSetupItems, FollowBoardOrderAndVisibility) {
    WorkspaceTestContainer t;
    auto& items = t.container.read(workspaceWidgetSetupItemsProvider, S::settings);
    auto& layout = t.container.read(workspaceLayoutStateProvider, S::settings);
    // Moves the panel from the secondary column to the top of the primary one, so the menu, which
    // follows board order, must now begin with it.
    layout.movePanel(before(C::primary, P::ospProfile), P::propertyControls);
    layout.toggleVisibility(P::cameraFormat);
    const std::vector<WorkspaceWidgetSetupItem> expected{
        {P::propertyControls, "Control Mode", true},
        {P::ospProfile, "OSP Profile Settings", true},
        {P::localProfile, "Local Profile Settings", true},
        {P::cameraFormat, "Streaming Format", false},
    };
    // The hidden cameraFormat stays in its place with its flag off; without it in the menu there
    // would be no entry to show it again.
    EXPECT_EQ(items.state(), expected);

    // Hidden then unavailable: leaves the menu; back again it is listed unticked.
    auto& tools = t.container.read(workspaceWidgetSetupItemsProvider, S::tools);
    t.container.read(workspaceLayoutStateProvider, S::tools).toggleVisibility(P::firmwareInformation);
    t.setBralix(true);
    // While firmwareInformation is unavailable the next panel on the board heads the menu.
    EXPECT_EQ(tools.state().front().panelId, P::file);
    t.setBralix(false);
    EXPECT_EQ(tools.state().front(),
              (WorkspaceWidgetSetupItem{P::firmwareInformation, "Firmware Information", false}));
}

/*
 * Checks the two pure steps that turn a window size and a board into what is drawn. The responsive
 * policy picks one or two columns from the previous mode and the size, and the projector combines
 * that viewport with the board, the available panels and the hidden ones. Its result says which
 * panels each column draws, whether dragging is on and whether the preview drop target appears.
 * The board itself must survive projection with all its panels.
 */
#include <gtest/gtest.h>

#include "features/workspace_layout/domain/policies/workspace_layout_projector.h"
#include "features/workspace_layout/domain/usecases/create_default_workspace_board.h"
#include "workspace_test_helpers.h"

using namespace zv;
using namespace zv::test;
using P = WorkspacePanelId;
using V = WorkspaceViewportMode;

TEST(WorkspaceResponsivePolicy, HysteresisTable) {
    const WorkspaceResponsivePolicy policy;
    struct Row {
        V previous;
        double w, h;
        V expected;
    };
    // Two columns are kept down to 1600 by 900, but entering them from one column takes at least
    // 1632 by 924. Both limits are inclusive, and missing either dimension is enough to fail:
    // 1599x950 and 1700x899 leave, 1631x1000 and 1700x923 do not enter. At 1610x910, between the
    // limits, the previous mode is kept in both directions.
    const Row rows[] = {
        {V::dualColumn, 1600, 900, V::dualColumn},      {V::dualColumn, 1599, 950, V::singleColumn},
        {V::dualColumn, 1700, 899, V::singleColumn},    {V::dualColumn, 1610, 910, V::dualColumn},
        {V::singleColumn, 1631, 1000, V::singleColumn}, {V::singleColumn, 1700, 923, V::singleColumn},
        {V::singleColumn, 1632, 924, V::dualColumn},    {V::singleColumn, 1610, 910, V::singleColumn},
        {V::singleColumn, 3000, 2000, V::dualColumn},   {V::dualColumn, 0, 0, V::singleColumn},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(policy.resolve(r.previous, r.w, r.h), r.expected) << r.w << "x" << r.h;
    }
}

TEST(WorkspaceResponsivePolicy, ShrinkAndGrowBackNeedsTheEnterSize) {
    const WorkspaceResponsivePolicy policy;
    // The policy is const and gets its history through the first argument, so each result has to
    // be fed into the next call.
    auto mode = policy.resolve(V::dualColumn, 1610, 910);
    EXPECT_EQ(mode, V::dualColumn);
    mode = policy.resolve(mode, 1500, 910);
    EXPECT_EQ(mode, V::singleColumn);
    mode = policy.resolve(mode, 1610, 910);
    // The same 1610x910 that kept two columns above now keeps one, which stops the layout from
    // flickering when a window is resized around the limit.
    EXPECT_EQ(mode, V::singleColumn);
    mode = policy.resolve(mode, 1632, 924);
    EXPECT_EQ(mode, V::dualColumn);
}

namespace {

const WorkspaceLayoutProjector projector;

// Makes all panels available, so that differences between the table rows come from the board, the
// hidden set and the viewport alone.
WorkspacePanelIdSet everything() { return WorkspacePanelIdSet(allWorkspacePanelIds); }

}  // namespace

TEST(WorkspaceLayoutProjector, ColumnsPerViewportAndSecondaryContent) {
    const auto tools = CreateDefaultWorkspaceBoard().call(WorkspaceSurfaceId::tools);
    const auto labs = CreateDefaultWorkspaceBoard().call(WorkspaceSurfaceId::labs);
    struct Row {
        const char* name;
        WorkspaceBoardPtr board;
        WorkspacePanelIdSet hidden;
        V viewport;
        Ids primary;
        Ids secondary;
        WorkspaceRenderMode render;
        bool drag;
        bool previewTarget;
    };
    // Dragging follows the viewport and not the render mode: with the logger hidden in a
    // two-column viewport a single column is drawn, yet dragging stays on. The preview target
    // appears in that same situation, as an empty secondary column would otherwise offer no place
    // to drop. In a one-column viewport both are off, and secondary panels are appended after the
    // primary ones.
    const Row rows[] = {
        {"tools two columns",
         tools,
         {},
         V::dualColumn,
         {P::firmwareInformation, P::file, P::developerTool},
         {P::logger},
         WorkspaceRenderMode::dualColumn,
         true,
         false},
        {"tools one column keeps primary then secondary",
         tools,
         {},
         V::singleColumn,
         {P::firmwareInformation, P::file, P::developerTool, P::logger},
         {},
         WorkspaceRenderMode::singleColumn,
         false,
         false},
        {"secondary all hidden",
         tools,
         {P::logger},
         V::dualColumn,
         {P::firmwareInformation, P::file, P::developerTool},
         {},
         WorkspaceRenderMode::singleColumn,
         true,
         true},
        {"labs default, empty secondary",
         labs,
         {},
         V::dualColumn,
         {P::gmslLinkMargin, P::cameraDriver},
         {},
         WorkspaceRenderMode::singleColumn,
         true,
         true},
        {"labs one column",
         labs,
         {},
         V::singleColumn,
         {P::gmslLinkMargin, P::cameraDriver},
         {},
         WorkspaceRenderMode::singleColumn,
         false,
         false},
        {"hidden primary panel drops out",
         tools,
         {P::file},
         V::singleColumn,
         {P::firmwareInformation, P::developerTool, P::logger},
         {},
         WorkspaceRenderMode::singleColumn,
         false,
         false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto p = projector.call(everything(), *r.board, r.hidden, r.viewport);
        EXPECT_EQ(p.primaryPanelIds, r.primary);
        EXPECT_EQ(p.secondaryPanelIds, r.secondary);
        EXPECT_EQ(p.renderMode, r.render);
        EXPECT_EQ(p.isDragEnabled, r.drag);
        EXPECT_EQ(p.showsPreviewSecondaryDropTarget, r.previewTarget);
    }
}

TEST(WorkspaceLayoutProjector, UnavailablePanelsAreDrawnNowhereButKeepTheirPlace) {
    const auto tools = CreateDefaultWorkspaceBoard().call(WorkspaceSurfaceId::tools);
    // Outside developer mode, and the logger not listed either: availability comes from the caller.
    const WorkspacePanelIdSet available{P::file, P::firmwareInformation, P::gmslLinkMargin};
    const auto p = projector.call(available, *tools, {}, V::dualColumn);
    // The available set names file first, but the board's order decides, so firmwareInformation
    // leads.
    EXPECT_EQ(p.primaryPanelIds, (Ids{P::firmwareInformation, P::file}));
    EXPECT_TRUE(p.secondaryPanelIds.empty());
    // The secondary column is empty here because the logger is unavailable, and that shows the
    // preview target just as hiding it does.
    EXPECT_TRUE(p.showsPreviewSecondaryDropTarget);
    // Only board panels count as available, in board order.
    EXPECT_EQ(p.availablePanelIds.ordered(), (Ids{P::firmwareInformation, P::file}));
    // The board still holds developerTool and logger, so they can return to their places once they
    // are available.
    EXPECT_EQ(tools->allPanelIds().size(), 4u);
}

/*
 * Exercises the board and the move use case through their public results: default columns per
 * surface, rejection of duplicates, value equality, and where a dropped panel lands. The move
 * tests begin with the default settings board, apply a drop intent to a panel, and compare both
 * columns afterwards. A move that changes nothing must hand back the same instance, while a real
 * move must produce a new board and leave the given one equal to its old self. Failed moves are
 * checked by exception type, most of them by message too, and then by comparing the board with a
 * fresh default.
 */
#include <gtest/gtest.h>

#include "features/workspace_layout/domain/entities/workspace_layout_failure.h"
#include "features/workspace_layout/domain/usecases/create_default_workspace_board.h"
#include "features/workspace_layout/domain/usecases/move_workspace_panel.h"
#include "workspace_test_helpers.h"

using namespace zv;
using namespace zv::test;
using P = WorkspacePanelId;
using C = WorkspaceColumnId;

namespace {

const MoveWorkspacePanel move;

// Builds a new default board per call, so a test can compare a board it has used against an unused
// one by value.
WorkspaceBoardPtr settingsBoard() { return CreateDefaultWorkspaceBoard().call(WorkspaceSurfaceId::settings); }

}  // namespace

TEST(WorkspaceBoard, DefaultBoardsPerSurface) {
    struct Row {
        WorkspaceSurfaceId surface;
        Ids primary;
        Ids secondary;
    };
    const Row rows[] = {
        {WorkspaceSurfaceId::settings,
         {P::ospProfile, P::localProfile, P::cameraFormat},
         {P::propertyControls}},
        {WorkspaceSurfaceId::tools, {P::firmwareInformation, P::file, P::developerTool}, {P::logger}},
        {WorkspaceSurfaceId::labs, {P::gmslLinkMargin, P::cameraDriver}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(valueName(r.surface).toStdString());
        const auto b = CreateDefaultWorkspaceBoard().call(r.surface);
        EXPECT_EQ(b->primary().panelIds(), r.primary);
        EXPECT_EQ(b->secondary().panelIds(), r.secondary);
        EXPECT_EQ(b->primary().id(), C::primary);
        EXPECT_EQ(b->secondary().id(), C::secondary);
    }
    // The combined list runs through the primary column first and then the secondary, each in its
    // own order.
    EXPECT_EQ(settingsBoard()->allPanelIds(),
              (Ids{P::ospProfile, P::localProfile, P::cameraFormat, P::propertyControls}));
}

TEST(WorkspaceBoard, ConstructionRejectsAPanelTwiceAnywhere) {
    // The three cases cover a repeat across the columns, a repeat in the primary column with
    // another panel in between, and a repeat in the secondary column. A check that looked at
    // neighbours or at one column would miss some of them.
    for (auto [primary, secondary] :
         {std::pair{Ids{P::file}, Ids{P::file}}, std::pair{Ids{P::file, P::logger, P::file}, Ids{}},
          std::pair{Ids{}, Ids{P::logger, P::logger}}}) {
        try {
            WorkspaceBoard(primary, secondary);
            // Reached when the constructor does not throw. It records the failure without ending
            // the test, so the remaining pairs still run.
            ADD_FAILURE() << "duplicate accepted";
        } catch (const DuplicateWorkspacePanelFailure& f) {
            EXPECT_EQ(f.message(), "A workspace panel can appear at most once on a board.");
            EXPECT_EQ(
                errorText(f),
                "DuplicateWorkspacePanelFailure: A workspace panel can appear at most once on a board.");
        }
    }
}

TEST(WorkspaceBoard, EqualityAndContains) {
    EXPECT_EQ(*board({P::file}, {P::logger}), *board({P::file}, {P::logger}));
    EXPECT_NE(*board({P::file}, {P::logger}), *board({P::logger}, {P::file}));
    // Order inside a column is part of a board's value, so the same two panels swapped make a
    // different board.
    EXPECT_NE(*board({P::file, P::logger}, {}), *board({P::logger, P::file}, {}));
    EXPECT_TRUE(board({P::file}, {P::logger})->contains(P::logger));
    EXPECT_FALSE(board({P::file}, {P::logger})->contains(P::cameraDriver));
}

TEST(WorkspaceDropIntent, KindsNeverEqual) {
    EXPECT_EQ(before(C::primary, P::file), before(C::primary, P::file));
    EXPECT_NE(before(C::primary, P::file), before(C::secondary, P::file));
    EXPECT_NE(before(C::primary, P::file), before(C::primary, P::logger));
    EXPECT_EQ(atEnd(C::primary), atEnd(C::primary));
    EXPECT_NE(atEnd(C::primary), atEnd(C::secondary));
    // Both intents name the primary column, yet a place before an anchor is never the same value
    // as the column's end.
    EXPECT_NE(before(C::primary, P::file), atEnd(C::primary));
}

TEST(MoveWorkspacePanel, MovesThatChangeNothingReturnTheSameInstance) {
    struct Row {
        const char* name;
        WorkspaceDropIntent intent;
        P panel;
    };
    // The primary column starts as ospProfile, localProfile, cameraFormat. Dropping ospProfile
    // before localProfile therefore puts it where it already stands, just like dropping a panel
    // before itself or dropping the last panel at the end.
    const Row rows[] = {
        {"before itself", before(C::primary, P::localProfile), P::localProfile},
        {"before its follower", before(C::primary, P::localProfile), P::ospProfile},
        {"end of own column when last", atEnd(C::primary), P::cameraFormat},
        {"end of secondary when only there", atEnd(C::secondary), P::propertyControls},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto b = settingsBoard();
        // Compares addresses rather than contents: an equal copy would fail here. Callers can rely
        // on this identity to tell that nothing moved.
        EXPECT_EQ(move.call(b, r.intent, r.panel).get(), b.get());
    }
}

TEST(MoveWorkspacePanel, ResultingBoards) {
    struct Row {
        const char* name;
        WorkspaceDropIntent intent;
        P panel;
        Ids primary;
        Ids secondary;
    };
    // Every row starts from primary ospProfile, localProfile, cameraFormat and secondary
    // propertyControls. For "reorder down before", taking ospProfile out leaves localProfile,
    // cameraFormat, and inserting it before cameraFormat gives localProfile, ospProfile,
    // cameraFormat. The insert position must therefore be right for the column without the moved
    // panel.
    const Row rows[] = {
        {"reorder up",
         before(C::primary, P::ospProfile),
         P::cameraFormat,
         {P::cameraFormat, P::ospProfile, P::localProfile},
         {P::propertyControls}},
        {"reorder down to end",
         atEnd(C::primary),
         P::ospProfile,
         {P::localProfile, P::cameraFormat, P::ospProfile},
         {P::propertyControls}},
        {"reorder down before",
         before(C::primary, P::cameraFormat),
         P::ospProfile,
         {P::localProfile, P::ospProfile, P::cameraFormat},
         {P::propertyControls}},
        {"into other column before anchor",
         before(C::secondary, P::propertyControls),
         P::localProfile,
         {P::ospProfile, P::cameraFormat},
         {P::localProfile, P::propertyControls}},
        {"into other column at end",
         atEnd(C::secondary),
         P::ospProfile,
         {P::localProfile, P::cameraFormat},
         {P::propertyControls, P::ospProfile}},
        {"empties the secondary column",
         atEnd(C::primary),
         P::propertyControls,
         {P::ospProfile, P::localProfile, P::cameraFormat, P::propertyControls},
         {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto b = settingsBoard();
        const auto next = move.call(b, r.intent, r.panel);
        EXPECT_NE(next.get(), b.get());
        EXPECT_EQ(next->primary().panelIds(), r.primary);
        EXPECT_EQ(next->secondary().panelIds(), r.secondary);
        EXPECT_EQ(*b, *settingsBoard()) << "the given board must stay untouched";
    }
}

TEST(MoveWorkspacePanel, EmptiedColumnCanReceivePanelsAgain) {
    // propertyControls is the sole panel of the secondary column, so this move empties it.
    auto b = move.call(settingsBoard(), atEnd(C::primary), P::propertyControls);
    // An assertion that ends the test on failure, because the next move proves nothing unless the
    // column is really empty.
    ASSERT_TRUE(b->secondary().panelIds().empty());
    b = move.call(b, atEnd(C::secondary), P::localProfile);
    EXPECT_EQ(b->secondary().panelIds(), Ids{P::localProfile});
    EXPECT_EQ(b->primary().panelIds(), (Ids{P::ospProfile, P::cameraFormat, P::propertyControls}));
}

TEST(MoveWorkspacePanel, FailuresLeaveTheBoardAsItWas) {
    const auto b = settingsBoard();
    // Anchor stands in the other column than the one the intent names.
    try {
        // ospProfile is on the board but in the primary column, while the intent names the
        // secondary one. The anchor is looked for in the named column and not on the whole board.
        move.call(b, before(C::secondary, P::ospProfile), P::localProfile);
        ADD_FAILURE() << "anchor in the wrong column accepted";
    } catch (const WorkspaceAnchorPanelNotFoundFailure& f) {
        EXPECT_EQ(f.message(), "The anchor panel does not exist in the requested column.");
        EXPECT_EQ(
            errorText(f),
            "WorkspaceAnchorPanelNotFoundFailure: The anchor panel does not exist in the requested column.");
    }
    // Anchor not on the board at all.
    EXPECT_THROW(move.call(b, before(C::primary, P::logger), P::ospProfile),
                 WorkspaceAnchorPanelNotFoundFailure);
    try {
        // The end of a column needs no anchor, so the missing logger is the one thing that can
        // fail here.
        move.call(b, atEnd(C::primary), P::logger);
        ADD_FAILURE() << "missing source accepted";
    } catch (const WorkspaceSourcePanelNotFoundFailure& f) {
        EXPECT_EQ(f.message(), "The source panel does not exist on the workspace board.");
    }
    EXPECT_EQ(*b, *settingsBoard());
}

/*
 * Tests the layout and drag state values and the notifiers that change them. A layout notifier
 * exists per surface and owns the board with its hidden and collapsed sets, while a drag notifier
 * follows one gesture from start through hover to commit or cancel. On commit the drag notifier
 * moves the panel in the layout of its surface and ends idle, whether or not the move succeeds.
 * Change signals are counted to show that calls without effect stay silent. The drag state lasts
 * as long as someone holds it, and a later holder starts from idle.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "features/workspace_layout/domain/entities/workspace_layout_failure.h"
#include "features/workspace_layout/presentation/providers/workspace_layout_providers.h"
#include "workspace_test_helpers.h"

using namespace zv;
using namespace zv::test;
using P = WorkspacePanelId;
using C = WorkspaceColumnId;
using S = WorkspaceSurfaceId;

TEST(WorkspaceLayoutState, SetEqualityIgnoresOrderAndCopyWithKeepsOmittedValues) {
    const auto b = board({P::file, P::logger}, {});
    const WorkspaceLayoutState a(S::tools, b, {P::file, P::logger}, {P::logger});
    // Gets a board built separately and its hidden panels in reverse order, so equality has to
    // rest on contents for both.
    const WorkspaceLayoutState same(S::tools, board({P::file, P::logger}, {}), {P::logger, P::file},
                                    {P::logger});
    EXPECT_EQ(a, same);
    // Equal states must hash alike, so the hash may not depend on the order in which the hidden
    // panels were given.
    EXPECT_EQ(a.hash(), same.hash());
    EXPECT_NE(a, WorkspaceLayoutState(S::labs, b, {P::file, P::logger}, {P::logger}));
    EXPECT_NE(a, WorkspaceLayoutState(S::tools, b, {P::file}, {P::logger}));
    EXPECT_NE(a, WorkspaceLayoutState(S::tools, b, {P::file, P::logger}, {}));

    // An absent first argument means keep the hidden set, which is different from passing an empty
    // set.
    const auto collapsedOnly = a.copyWith(std::nullopt, WorkspacePanelIdSet{P::file});
    EXPECT_EQ(collapsedOnly.hiddenPanelIds(), a.hiddenPanelIds());
    EXPECT_EQ(collapsedOnly.collapsedPanelIds(), WorkspacePanelIdSet{P::file});
    EXPECT_EQ(collapsedOnly.board(), b);
    EXPECT_EQ(collapsedOnly.surfaceId(), S::tools);
}

TEST(WorkspaceDragState, CopyWithKeepsTheGestureAndSetsOrClearsTheHover) {
    // The fields are filled with values unlike the idle ones, so a field lost in copying would
    // show up in the comparisons below.
    WorkspaceDragState s;
    s.phase = WorkspaceDragPhase::dragging;
    s.draggedPanelId = P::file;
    s.hoveredIntent = atEnd(C::primary);
    s.draggedPanelHeight = 120;
    s.originBeforeIntent = WorkspaceDropBefore{C::primary, P::file};
    s.originAfterIntent = atEnd(C::primary);

    // No intent is given, so the old hover stays while the phase changes.
    const auto kept = s.copyWith(std::nullopt, WorkspaceDragPhase::hovering);
    EXPECT_EQ(kept.hoveredIntent, atEnd(C::primary));
    EXPECT_EQ(kept.phase, WorkspaceDragPhase::hovering);
    const auto set = s.copyWith(atEnd(C::secondary), WorkspaceDragPhase::hovering);
    EXPECT_EQ(set.hoveredIntent, atEnd(C::secondary));
    // The clear flag wins over the intent passed along with it. It is needed because an absent
    // intent already means keep.
    const auto cleared = s.copyWith(atEnd(C::secondary), WorkspaceDragPhase::dragging, true);
    EXPECT_FALSE(cleared.hoveredIntent.has_value());
    for (const auto& c : {kept, set, cleared}) {
        EXPECT_EQ(c.draggedPanelId, s.draggedPanelId);
        EXPECT_EQ(c.draggedPanelHeight, s.draggedPanelHeight);
        EXPECT_EQ(c.originBeforeIntent, s.originBeforeIntent);
        EXPECT_EQ(c.originAfterIntent, s.originAfterIntent);
    }
    EXPECT_NE(s, WorkspaceDragState::idle());
}

// The test framework builds this fixture anew for each test, so layouts changed in one test do not
// carry over to another.
class WorkspaceLayoutNotifierTest : public ::testing::Test {
protected:
    ProviderContainer container;
    WorkspaceLayoutNotifier& layout(S s) { return container.read(workspaceLayoutStateProvider, s); }
};

TEST_F(WorkspaceLayoutNotifierTest, StartsWithTheDefaultBoardShownAndExpanded) {
    const auto& st = layout(S::settings).state();
    EXPECT_EQ(st.surfaceId(), S::settings);
    EXPECT_EQ(st.board()->secondary().panelIds(), Ids{P::propertyControls});
    EXPECT_TRUE(st.hiddenPanelIds().isEmpty());
    EXPECT_TRUE(st.collapsedPanelIds().isEmpty());
}

TEST_F(WorkspaceLayoutNotifierTest, TogglesAreIndependentAndReversible) {
    auto& n = layout(S::tools);
    // Takes a copy; a reference would follow the toggles and make the final comparison
    // meaningless.
    const auto initial = n.state();
    n.toggleCollapsed(P::file);
    n.toggleVisibility(P::file);
    EXPECT_TRUE(n.state().collapsedPanelIds().contains(P::file));
    EXPECT_TRUE(n.state().hiddenPanelIds().contains(P::file));
    n.toggleVisibility(P::file);
    EXPECT_TRUE(n.state().collapsedPanelIds().contains(P::file)) << "showing again keeps the collapsed flag";
    n.toggleCollapsed(P::file);
    // Two toggles of each flag must cancel out completely, including the board and the other set.
    EXPECT_EQ(n.state(), initial);
}

TEST_F(WorkspaceLayoutNotifierTest, TogglingAPanelOffTheBoardThrowsAndChangesNothing) {
    auto& n = layout(S::labs);
    QSignalSpy spy(&n, &NotifierBase::changed);
    // Runs both toggles through the same checks by member pointer, as each must refuse the logger,
    // which is not on the labs board.
    for (auto toggle :
         {&WorkspaceLayoutNotifier::toggleVisibility, &WorkspaceLayoutNotifier::toggleCollapsed}) {
        try {
            (n.*toggle)(P::logger);
            ADD_FAILURE() << "toggle of a panel off the board accepted";
        } catch (const WorkspacePanelArgumentError& e) {
            EXPECT_EQ(e.message(), "Panel is not on surface.");
            EXPECT_EQ(e.name(), "panelId");
            EXPECT_EQ(e.invalidValue(), P::logger);
        }
    }
    // The refusal has to come before any state is set, otherwise listeners would have been told of
    // a change.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(n.state().hiddenPanelIds().isEmpty());
}

TEST_F(WorkspaceLayoutNotifierTest, MovesAnnounceOnlyRealChangesAndKeepSurfacesApart) {
    auto& settings = layout(S::settings);
    // Copied before the settings board changes, to prove later that moving a panel there leaves
    // the tools surface alone.
    const auto tools = layout(S::tools).state();
    QSignalSpy spy(&settings, &NotifierBase::changed);
    const auto oldBoard = settings.state().board();

    // ospProfile stands directly before localProfile by default, so the move returns the same
    // board and no signal may follow.
    settings.movePanel(before(C::primary, P::localProfile), P::ospProfile);  // already there
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(settings.state().board(), oldBoard);

    settings.movePanel(atEnd(C::secondary), P::ospProfile);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(settings.state().board()->secondary().panelIds(), (Ids{P::propertyControls, P::ospProfile}));
    EXPECT_EQ(layout(S::tools).state(), tools);

    // Two things are wrong here: file is not on the settings board, and propertyControls is not in
    // the primary column. The missing source is the one reported.
    EXPECT_THROW(settings.movePanel(before(C::primary, P::propertyControls), P::file),
                 WorkspaceSourcePanelNotFoundFailure);
    // Still the one signal of the successful move, so the failed one announced nothing.
    EXPECT_EQ(spy.count(), 1);
}

class WorkspaceDragNotifierTest : public WorkspaceLayoutNotifierTest {
protected:
    // Holding this pointer keeps the drag state alive for the test; a test that resets it lets the
    // state go.
    std::shared_ptr<WorkspaceDragNotifier> drag = watchWorkspaceDrag(container, S::settings);
    // ospProfile is dragged: origin before = itself, origin after = before localProfile.
    const WorkspaceDropBefore originBefore{C::primary, P::ospProfile};
    const WorkspaceDropIntent originAfter = before(C::primary, P::localProfile);
    // The place after the panel is passed before the place in front of it, the reverse of the
    // order in which a reader might expect them.
    void start() { drag->startDrag(P::ospProfile, originAfter, originBefore, 180); }
};

TEST_F(WorkspaceDragNotifierTest, StartHoversTheOriginAndRecordsTheGesture) {
    start();
    const auto& s = drag->state();
    EXPECT_EQ(s.phase, WorkspaceDragPhase::dragging);
    EXPECT_EQ(s.draggedPanelId, P::ospProfile);
    // The hover begins at the panel's own place, so dropping at once would change nothing.
    EXPECT_EQ(s.hoveredIntent, WorkspaceDropIntent(originBefore));
    EXPECT_EQ(s.draggedPanelHeight, 180);
    EXPECT_EQ(s.originBeforeIntent, originBefore);
    EXPECT_EQ(s.originAfterIntent, originAfter);
}

TEST_F(WorkspaceDragNotifierTest, HoverAndLeaveTransitions) {
    QSignalSpy spy(drag.get(), &NotifierBase::changed);
    drag->hover(atEnd(C::secondary));
    drag->leave(atEnd(C::secondary));
    EXPECT_EQ(drag->state(), WorkspaceDragState::idle()) << "idle ignores hover and leave";
    EXPECT_EQ(spy.count(), 0);

    start();
    drag->hover(atEnd(C::secondary));
    EXPECT_EQ(drag->state().phase, WorkspaceDragPhase::hovering);
    EXPECT_EQ(drag->state().hoveredIntent, atEnd(C::secondary));
    // Noted as a baseline, so the next two calls can be shown to add no signal without fixing how
    // many came before.
    const int afterHover = spy.count();
    drag->hover(atEnd(C::secondary));
    // A leave that names another place than the hovered one is ignored. Otherwise a leave arriving
    // after the next hover would wipe out the newer highlight.
    drag->leave(atEnd(C::primary));  // not the hovered place
    EXPECT_EQ(spy.count(), afterHover);

    drag->leave(atEnd(C::secondary));
    EXPECT_EQ(drag->state().phase, WorkspaceDragPhase::dragging);
    // Leaving the hovered place falls back to the origin and not to an empty hover.
    EXPECT_EQ(drag->state().hoveredIntent, WorkspaceDropIntent(originBefore));

    // Leaving the origin while it is hovered puts the highlight right back there.
    drag->hover(WorkspaceDropIntent(originBefore));
    drag->leave(WorkspaceDropIntent(originBefore));
    EXPECT_EQ(drag->state().hoveredIntent, WorkspaceDropIntent(originBefore));
    EXPECT_EQ(drag->state().phase, WorkspaceDragPhase::dragging);

    drag->cancel();
    EXPECT_EQ(drag->state(), WorkspaceDragState::idle());
}

TEST_F(WorkspaceDragNotifierTest, CommitMovesThenEndsIdle) {
    std::vector<WorkspaceDragPhase> phases;
    // Records the phase at each change, because commit runs through its phases in one call and the
    // state afterwards would show idle alone.
    drag->listen(drag.get(), [&](const WorkspaceDragState&, const WorkspaceDragState& next) {
        phases.push_back(next.phase);
    });
    start();
    drag->commit(atEnd(C::secondary));
    EXPECT_EQ(phases, (std::vector{WorkspaceDragPhase::dragging, WorkspaceDragPhase::committing,
                                   WorkspaceDragPhase::idle}));
    EXPECT_EQ(layout(S::settings).state().board()->secondary().panelIds(),
              (Ids{P::propertyControls, P::ospProfile}));
}

TEST_F(WorkspaceDragNotifierTest, FailedCommitEndsIdleAndReportsTheFailure) {
    const auto board = layout(S::settings).state().board();
    start();
    // localProfile is in the primary column, so the move fails on its anchor. The failure reaches
    // the caller, but the drag must not be left in its committing phase.
    EXPECT_THROW(drag->commit(before(C::secondary, P::localProfile)), WorkspaceAnchorPanelNotFoundFailure);
    EXPECT_EQ(drag->state(), WorkspaceDragState::idle());
    EXPECT_EQ(layout(S::settings).state().board(), board);
}

TEST_F(WorkspaceDragNotifierTest, CommitWithoutDragIsACancel) {
    const auto board = layout(S::settings).state().board();
    // start() was not called, so the target is ignored and the board keeps its columns.
    drag->commit(atEnd(C::secondary));
    EXPECT_EQ(drag->state(), WorkspaceDragState::idle());
    EXPECT_EQ(layout(S::settings).state().board(), board);
}

TEST_F(WorkspaceDragNotifierTest, DragStateIsReleasedWithItsLastHolderAndPerSurface) {
    start();
    // A second watch of the same surface shares the existing notifier. This temporary holder is
    // gone at the end of the statement, which leaves drag as the last one.
    EXPECT_EQ(watchWorkspaceDrag(container, S::settings).get(), drag.get());
    EXPECT_FALSE(watchWorkspaceDrag(container, S::tools)->state().isActive());
    drag.reset();
    // Reading through the container does not count as holding.
    EXPECT_FALSE(container.read(workspaceDragStateProvider, S::settings).isHeld());
    // The gesture begun above was never cancelled, so idle here shows that the old state was
    // dropped with its holder.
    EXPECT_EQ(watchWorkspaceDrag(container, S::settings)->state(), WorkspaceDragState::idle());
}

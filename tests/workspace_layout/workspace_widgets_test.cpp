/*
 * Drives the workspace page with synthetic mouse, key and resize events and checks both the state
 * in the provider container and what the widgets show. A drag runs in a fixed order: open() builds
 * the page in a fresh window, pull() presses and moves on a panel's title bar, hoverAt() moves
 * over the window and dropAt() releases there. The last two go to the window itself, in window
 * coordinates, and settle() follows each step so that the checks see the finished layout. Two
 * tests at the end need no fixture.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/workspace/workspace_composition.h"
#include "features/activity_log/presentation/widgets/activity_log_content.h"
#include "features/local_camera/presentation/widgets/developer_tool_content.h"
#include "features/workspace_layout/presentation/pages/workspace_surface_page.h"
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"
#include "features/workspace_layout/presentation/widgets/workspace_drop_slot.h"
#include "features/workspace_layout/presentation/widgets/workspace_labs_multi_firmware_section.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout_column.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout_keys.h"
#include "features/workspace_layout/presentation/widgets/workspace_panel.h"
#include "features/workspace_layout/presentation/widgets/workspace_panel_header.h"
#include "features/workspace_layout/presentation/widgets/workspace_widget_setup_menu.h"
#include "presentation/navigation/current_tab_provider.h"
#include "presentation/widgets/buttons/interactive_button.h"
#include "support/log_capture.h"
#include "support/test_support.h"
#include "workspace_fakes.h"
#include "workspace_test_helpers.h"

using namespace zv;
using namespace zv::test;
using P = WorkspacePanelId;
using C = WorkspaceColumnId;
using S = WorkspaceSurfaceId;

namespace {

// Wide enough for two columns inside the page margins, and a size that is not.
const QSize wide{1900, 1080};
const QSize narrow{1400, 1000};

// One container serves the whole test, while open() may replace the window. The window is declared
// after the container and so is destroyed before it, which lets the widgets go while the container
// they were built on still lives.
class WorkspaceWidgetTest : public ::testing::Test {
protected:
    WorkspaceTestContainer t;
    std::unique_ptr<QWidget> window;

    void SetUp() override {
        // With animations of zero length a panel stands at its final height once settled, so
        // heights can be compared exactly. The override is in place before open() builds a page.
        t.container.overrideWith(workspaceAnimationDurationProvider,
                                 std::make_shared<const std::chrono::milliseconds>(0));
    }

    // A second call in the same test destroys the earlier window with its widgets but keeps the
    // container and its state. Raw pointers found in the earlier window must not be used
    // afterwards.
    void open(S surface, QSize size) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new WorkspaceSurfacePage(t.container, surface));
        window->resize(size);
        window->show();
        settle();
    }

    WorkspaceLayoutNotifier& layout(S s) { return t.container.read(workspaceLayoutStateProvider, s); }
    // Returns a copy, so a stored result does not follow later steps; call it again after each
    // one.
    WorkspaceDragState drag(S s) { return watchWorkspaceDrag(t.container, s)->state(); }

    // A missing widget is recorded as a failure, yet the test goes on and the caller gets null.
    // Where absence is a legitimate result, use shown() or findChild instead.
    template <class T = QWidget>
    T* find(const QString& name) {
        auto* w = window->findChild<T*>(name);
        if (!w) ADD_FAILURE() << "no widget named " << name.toStdString();
        return w;
    }
    // False both for a widget that is hidden and for one that does not exist, so a negative check
    // accepts either. Visibility is taken relative to the test window.
    bool shown(const QString& name) {
        auto* w = window->findChild<QWidget*>(name);
        return w && w->isVisibleTo(window.get());
    }

    // In Qt a move event names no causing button and reports the held ones in buttons, while a
    // release reports the state after the button went up. sendEvent delivers straight to target,
    // whatever widget lies under the point.
    void mouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(local), QPointF(target->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    // Presses on a panel's title bar and pulls it past the drag distance.
    void pull(P panel) {
        // The move is 40 px long counted as 30 + 10. No release follows, so the button counts as
        // held and the drag stays open for hoverAt() and dropAt().
        auto* bar = find<WorkspacePanelHeader>(WorkspaceLayoutKeys::panelHeader(panel))->titleBar();
        const QPoint at(40, bar->height() / 2);
        mouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(bar, QEvent::MouseMove, at + QPoint(30, 10), Qt::LeftButton);
        settle();
    }
    // The point is right only for the present layout: slots open and close during a drag, so take
    // it anew after a step that moves things.
    QPoint centreOf(QWidget* w) { return w->mapTo(window.get(), w->rect().center()); }
    // The real panels can be taller than the window: scroll to w as a user would.
    void reveal(QWidget* w) {
        // Climbs to the nearest enclosing scroll area and stops there. Without one, nothing is
        // scrolled.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->ensureWidgetVisible(w);
                settle();
                return;
            }
        }
    }
    // Moves the pointer over a point of the window (twice: arrival, then a move over it).
    void hoverAt(QPoint inWindow) {
        mouse(window.get(), QEvent::MouseMove, inWindow, Qt::LeftButton);
        settle();
        mouse(window.get(), QEvent::MouseMove, inWindow, Qt::LeftButton);
        settle();
    }
    // The release carries its own position, so a drop also works without a hoverAt() before it.
    void dropAt(QPoint inWindow) {
        mouse(window.get(), QEvent::MouseButtonRelease, inWindow, Qt::NoButton);
        settle();
    }
    // Asks whether the panel sits below the column in the widget tree, not whether it can be seen.
    // A missing column gives false without failing the test.
    bool inColumn(P panel, C column) {
        auto* col = window->findChild<QWidget*>(WorkspaceLayoutKeys::column(column));
        return col && col->findChild<QWidget*>(WorkspaceLayoutKeys::panel(panel)) != nullptr;
    }
};

}  // namespace

TEST_F(WorkspaceWidgetTest, DraggingAPanelIntoTheOtherColumn) {
    // The settings surface starts with ospProfile, localProfile and cameraFormat in the primary
    // column and propertyControls in the secondary one; the expected orders below build on that.
    open(S::settings, wide);
    ASSERT_TRUE(shown(WorkspaceLayoutKeys::column(C::secondary)));
    ASSERT_TRUE(inColumn(P::ospProfile, C::primary));

    pull(P::ospProfile);
    auto state = drag(S::settings);
    // If the drag had not started, the checks below would tell nothing, hence the assertion.
    ASSERT_EQ(state.draggedPanelId, P::ospProfile);
    // The panel leaves its column; its old place is open and marked; the place below it stays shut.
    EXPECT_EQ(find(WorkspaceLayoutKeys::panel(P::ospProfile))->height(), 0);
    EXPECT_TRUE(shown(WorkspaceLayoutKeys::dropBeforeIndicator(C::primary, P::ospProfile)));
    // Directly before localProfile is where ospProfile already stands, so opening this slot as
    // well would offer the same place twice.
    EXPECT_FALSE(
        find<WorkspaceDropSlot>(WorkspaceLayoutKeys::dropBefore(C::primary, P::localProfile))->isLive());
    // The dragged panel offers no area of its own to drop on, while the panels that stay do.
    EXPECT_FALSE(shown(WorkspaceLayoutKeys::panelDropBeforeActivation(P::ospProfile)));
    EXPECT_TRUE(shown(WorkspaceLayoutKeys::panelDropBeforeActivation(P::localProfile)));
    EXPECT_TRUE(
        find<WorkspaceColumnBoundary>(WorkspaceLayoutKeys::columnBoundary(C::secondary))->isOutlineVisible());
    EXPECT_TRUE(shown(WorkspaceLayoutKeys::dragFeedback(P::ospProfile)));

    auto* endSlot = find<WorkspaceDropSlot>(WorkspaceLayoutKeys::dropEnd(C::secondary));
    // The end slot is 28 high because the column still shows a panel; the test with an emptied
    // primary column expects 200.
    EXPECT_EQ(endSlot->targetHeight(), 28);
    EXPECT_EQ(endSlot->accessibleName(), "Move OSP Profile Settings to the end of the secondary column");
    reveal(endSlot);
    hoverAt(centreOf(endSlot));
    EXPECT_EQ(drag(S::settings).hoveredIntent, atEnd(C::secondary));
    EXPECT_TRUE(shown(WorkspaceLayoutKeys::dropEndIndicator(C::secondary)));
    // Just one place is marked at a time: hovering the end slot takes the mark off the origin.
    EXPECT_FALSE(shown(WorkspaceLayoutKeys::dropBeforeIndicator(C::primary, P::ospProfile)));

    // Hovering can change the slot's height and move it, so it is scrolled into view again and its
    // centre is taken anew.
    reveal(endSlot);
    dropAt(centreOf(endSlot));
    EXPECT_FALSE(drag(S::settings).isActive());
    EXPECT_EQ(layout(S::settings).state().board()->secondary().panelIds(),
              (Ids{P::propertyControls, P::ospProfile}));
    EXPECT_TRUE(inColumn(P::ospProfile, C::secondary));
    EXPECT_FALSE(shown(WorkspaceLayoutKeys::dragFeedback(P::ospProfile)));
    // A collapsed panel is 55 high, so more than that means the panel came back with its body.
    EXPECT_GT(find(WorkspaceLayoutKeys::panel(P::ospProfile))->height(), 55);
}

TEST_F(WorkspaceWidgetTest, DroppingOnTheUpperHalfOfAPanelPutsItAbove) {
    open(S::settings, wide);
    // cameraFormat is last in its column, so putting it above localProfile is a real move within
    // one column.
    pull(P::cameraFormat);
    auto* upper = find(WorkspaceLayoutKeys::panelDropBeforeActivation(P::localProfile));
    hoverAt(centreOf(upper));
    EXPECT_EQ(drag(S::settings).hoveredIntent, before(C::primary, P::localProfile));
    // The slot above the hovered panel opens to the dragged panel's height, so the pointer now lies over
    // that slot, which stands for the same place.
    dropAt(centreOf(upper));
    // Taking cameraFormat out of {ospProfile, localProfile, cameraFormat} and putting it before
    // localProfile gives this order.
    EXPECT_EQ(layout(S::settings).state().board()->primary().panelIds(),
              (Ids{P::ospProfile, P::cameraFormat, P::localProfile}));
}

TEST_F(WorkspaceWidgetTest, DropOnTheOriginOrOutsideChangesNothing) {
    open(S::settings, wide);
    // The shared pointer is kept and compared by instance: a drop that changes nothing must not
    // even produce an equal new board.
    const auto board = layout(S::settings).state().board();

    pull(P::localProfile);
    // Released over the panel's own open slot with no hover first.
    dropAt(centreOf(find(WorkspaceLayoutKeys::dropBefore(C::primary, P::localProfile))));
    EXPECT_FALSE(drag(S::settings).isActive());
    EXPECT_EQ(layout(S::settings).state().board(), board) << "same board instance";

    pull(P::localProfile);
    // The lower half of the panel above the old place stands for the origin too.
    hoverAt(centreOf(find(WorkspaceLayoutKeys::panelDropAfterActivation(P::ospProfile))));
    // The origin is expressed as "before the dragged panel itself", so the anchor here equals the
    // panel being dragged.
    EXPECT_EQ(drag(S::settings).hoveredIntent, before(C::primary, P::localProfile));
    // The upper half of the panel that followed stands for "right below": it never takes the drop.
    hoverAt(centreOf(find(WorkspaceLayoutKeys::panelDropBeforeActivation(P::cameraFormat))));
    EXPECT_EQ(drag(S::settings).hoveredIntent, before(C::primary, P::localProfile));
    // Over the main area, where there is no target now: a cancel.
    dropAt(centreOf(find(QStringLiteral("CameraPreviewSection"))));
    EXPECT_FALSE(drag(S::settings).isActive());
    EXPECT_EQ(layout(S::settings).state().board(), board);
    EXPECT_TRUE(find(WorkspaceLayoutKeys::panel(P::localProfile))->height() > 0);
}

TEST_F(WorkspaceWidgetTest, AFailedDropIsLoggedAndEndsTheDragWithoutMoving) {
    // Capturing starts before the page opens, and other entries may come first, so the check below
    // takes the last one.
    test::LogCapture logs;
    open(S::settings, wide);
    pull(P::ospProfile);
    auto* slot = find(WorkspaceLayoutKeys::dropBefore(C::primary, P::cameraFormat));
    hoverAt(centreOf(slot));
    ASSERT_EQ(drag(S::settings).hoveredIntent, before(C::primary, P::cameraFormat));
    // The anchor leaves the column before the drop lands (the columns are not rebuilt yet).
    layout(S::settings).movePanel(atEnd(C::secondary), P::cameraFormat);
    // Read after cameraFormat has been moved: the failed drop must leave this board in place, not
    // the one the test started with.
    const auto board = layout(S::settings).state().board();
    dropAt(centreOf(slot));
    const auto logged = logs.entries();

    EXPECT_FALSE(drag(S::settings).isActive());
    EXPECT_EQ(layout(S::settings).state().board(), board);
    ASSERT_FALSE(logged.empty());
    const auto& entry = logged.back();
    EXPECT_EQ(entry.message, "Workspace panel drop commit failed");
    EXPECT_EQ(entry.tag, "WorkspaceDropSlot");
    EXPECT_EQ(entry.level, LogLevel::error);
    // A missing error text becomes an empty string and shows up as a plain mismatch.
    EXPECT_EQ(
        entry.error.value_or(QString()),
        "WorkspaceAnchorPanelNotFoundFailure: The anchor panel does not exist in the requested column.");
    EXPECT_TRUE(inColumn(P::ospProfile, C::primary));
}

TEST_F(WorkspaceWidgetTest, CollapseToggleSlidesTheBodyShutAndBack) {
    open(S::tools, wide);
    auto* toggle = find<InteractiveButton>(WorkspaceLayoutKeys::panelToggle(P::file));
    // The pointers are taken once and used through both clicks, so collapsing has to hide the body
    // and keep the widgets rather than rebuild them.
    auto* body = find(WorkspaceLayoutKeys::panelContent(P::file));
    auto* panel = find(WorkspaceLayoutKeys::panel(P::file));
    const int expandedHeight = panel->height();
    EXPECT_EQ(toggle->accessibleName(), "Collapse File");
    EXPECT_EQ(panel->property("semanticsValue").toString(), "Expanded");

    toggle->click();
    settle();
    EXPECT_TRUE(layout(S::tools).state().collapsedPanelIds().contains(P::file));
    EXPECT_FALSE(body->isVisibleTo(window.get()));
    // With the body shut, 55 px are left of the panel.
    EXPECT_EQ(panel->height(), 55);
    EXPECT_EQ(toggle->accessibleName(), "Expand File");
    EXPECT_EQ(panel->property("semanticsValue").toString(), "Collapsed");
    EXPECT_EQ(toggle->currentIconName(), "open_selected");

    toggle->click();
    settle();
    EXPECT_FALSE(layout(S::tools).state().collapsedPanelIds().contains(P::file));
    EXPECT_TRUE(body->isVisibleTo(window.get()));
    EXPECT_EQ(panel->height(), expandedHeight);
}

// Alone in the second column of a wide window, the Logger fills the column instead of leaving it
// empty under a 240-high list; collapsed it gives the room back; among the other panels of one
// column it keeps its own height.
TEST_F(WorkspaceWidgetTest, TheLoggerFillsTheRoomItsColumnHasToSpare) {
    open(S::tools, wide);
    ASSERT_TRUE(inColumn(P::logger, C::secondary));
    auto* column = find(WorkspaceLayoutKeys::column(C::secondary));
    auto* content = window->findChild<ActivityLogContent*>();
    ASSERT_NE(content, nullptr);
    // The list cannot reach the column's full height because the panel's header takes part of it;
    // the check leaves 150 px for what surrounds the list.
    EXPECT_GT(content->height(), column->height() - 150) << "column " << column->height();

    find<InteractiveButton>(WorkspaceLayoutKeys::panelToggle(P::logger))->click();
    settle();
    EXPECT_EQ(find(WorkspaceLayoutKeys::panel(P::logger))->height(), 55);
    find<InteractiveButton>(WorkspaceLayoutKeys::panelToggle(P::logger))->click();
    settle();
    EXPECT_GT(content->height(), column->height() - 150);

    // This destroys the first window, and with it what content and column point to, so the log is
    // looked up again below.
    open(S::tools, narrow);
    auto* oneColumn = window->findChild<ActivityLogContent*>();
    ASSERT_NE(oneColumn, nullptr);
    EXPECT_EQ(oneColumn->height(), ActivityLogContent::kHeight);
}

TEST_F(WorkspaceWidgetTest, NarrowRoomGivesOneColumnWithoutDragging) {
    // Too narrow for two columns, so the panels of both share the primary one.
    open(S::tools, narrow);
    EXPECT_FALSE(shown(WorkspaceLayoutKeys::column(C::secondary)));
    EXPECT_TRUE(inColumn(P::logger, C::primary)) << "secondary panels follow the primary ones";
    auto* panel = find(WorkspaceLayoutKeys::panel(P::logger));
    EXPECT_NE(panel->findChild<ActivityLogContent*>(), nullptr) << "the Logger panel shows the activity log";
    EXPECT_EQ(panel->accessibleDescription(), "Dragging is disabled when the window is too small");
    // The same gesture starts a drag in the wide window; here it must have no effect.
    pull(P::file);
    EXPECT_FALSE(drag(S::tools).isActive());
    EXPECT_FALSE(shown(WorkspaceLayoutKeys::dragFeedback(P::file)));
}

TEST_F(WorkspaceWidgetTest, ResizingFollowsTheHysteresis) {
    // Starting wide puts the layout in two-column mode, which the first step relies on.
    open(S::tools, wide);
    auto* workspace = window->findChild<WorkspaceLayout*>();
    ASSERT_NE(workspace, nullptr);
    // The room is the window less 32 px across and 8 px down.
    struct Step {
        QSize window;
        bool dual;
    };
    // The order matters, since between the limits the layout keeps the mode it had. Two columns
    // stay at 1600 x 900, but once lost they return only at 1632 x 924. For example, a window of
    // 1664 x 932 leaves 1664 - 32 = 1632 by 932 - 8 = 924 and brings them back, while 931 leaves
    // 923 and does not.
    const Step steps[] = {
        {{1632, 908}, true},    // 1600 x 900 keeps two columns
        {{1631, 958}, false},   // 1599 wide drops to one
        {{1663, 1008}, false},  // 1631 wide is not enough to come back
        {{1664, 931}, false},   // 923 high is not enough either
        {{1664, 932}, true},    // 1632 x 924 brings two columns back
    };
    for (const auto& s : steps) {
        // One window goes through the steps; opening a new one for each would lose the mode
        // carried over from the step before.
        window->resize(s.window);
        settle();
        EXPECT_EQ(workspace->viewportMode() == WorkspaceViewportMode::dualColumn, s.dual)
            << s.window.width() << "x" << s.window.height();
        EXPECT_EQ(shown(WorkspaceLayoutKeys::column(C::secondary)), s.dual);
    }
}

TEST_F(WorkspaceWidgetTest, HidingLoggerThroughWidgetSetupLeavesOneColumnAndTheMainAreaTarget) {
    open(S::tools, wide);
    // The menu entry is a widget apart from the page and shares just the container with it, so its
    // effect on the page has to pass through the shared state.
    WorkspaceWidgetSetupMenu entry(t.container, S::tools);
    entry.show();
    QTest::mouseClick(&entry, Qt::LeftButton);
    settle();
    ASSERT_NE(entry.subMenu(), nullptr);
    ASSERT_TRUE(entry.subMenu()->isVisible());
    // Kept to the end of the test: the same row object must still stand for the Logger after the
    // board order changes.
    auto* row = entry.subMenu()->findChild<WorkspaceCheckboxMenuItem*>(
        QStringLiteral("workspace-widget-setup-item:logger"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(entry.subMenu()->rows().size(), 3);

    QTest::mouseClick(row, Qt::LeftButton);
    settle();
    EXPECT_TRUE(layout(S::tools).state().hiddenPanelIds().contains(P::logger));
    EXPECT_FALSE(row->isTicked());
    EXPECT_TRUE(entry.subMenu()->isVisible()) << "a tap leaves the menu open";
    EXPECT_FALSE(shown(WorkspaceLayoutKeys::column(C::secondary)));
    EXPECT_FALSE(shown(WorkspaceLayoutKeys::panel(P::logger)));

    // Still two-column room: dragging works and the main area takes a drop for the secondary column.
    EXPECT_FALSE(shown(WorkspaceLayoutKeys::previewSecondaryDrop()));
    pull(P::file);
    ASSERT_TRUE(shown(WorkspaceLayoutKeys::previewSecondaryDrop()));
    auto* target = find(WorkspaceLayoutKeys::previewSecondaryDrop());
    hoverAt(centreOf(target));
    EXPECT_EQ(target->accessibleName(), "Move File to the secondary column");
    dropAt(centreOf(target));
    // A hidden panel keeps its place on the board. The secondary column still holds logger, so
    // file is put after it.
    EXPECT_EQ(layout(S::tools).state().board()->secondary().panelIds(), (Ids{P::logger, P::file}));
    EXPECT_TRUE(shown(WorkspaceLayoutKeys::column(C::secondary)));
    EXPECT_TRUE(inColumn(P::file, C::secondary));

    // The menu follows the new board order; each row stays with its panel.
    std::vector<QString> order;
    for (auto* r : entry.subMenu()->rows()) order.push_back(r->accessibleName());
    EXPECT_EQ(order, (std::vector<QString>{"Firmware Information", "Logger", "File"}));

    // Ticking the row again shows the Logger in the column it had kept.
    QTest::mouseClick(row, Qt::LeftButton);
    settle();
    EXPECT_TRUE(row->isTicked());
    EXPECT_TRUE(inColumn(P::logger, C::secondary));
}

TEST_F(WorkspaceWidgetTest, LabsInWideRoomDrawsOneColumnWithDraggingOn) {
    open(S::labs, wide);
    EXPECT_FALSE(shown(WorkspaceLayoutKeys::column(C::secondary)));
    // One column in a wide window is not the narrow case: dragging stays on, and this text tells
    // the two apart.
    EXPECT_EQ(find(WorkspaceLayoutKeys::panel(P::gmslLinkMargin))->accessibleDescription(),
              "Hold and drag to reorder this panel");
    EXPECT_TRUE(shown(QStringLiteral("workspace-labs-multi-firmware-section")));
    pull(P::cameraDriver);
    EXPECT_TRUE(drag(S::labs).isActive());
    EXPECT_TRUE(shown(WorkspaceLayoutKeys::previewSecondaryDrop()));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the window, where the moves and the release of a drag are sent too. Escape
    // ends the drag without a drop and takes the main area's target away.
    QApplication::sendEvent(window.get(), &esc);
    settle();
    EXPECT_FALSE(drag(S::labs).isActive());
    EXPECT_FALSE(shown(WorkspaceLayoutKeys::previewSecondaryDrop()));
}

TEST_F(WorkspaceWidgetTest, TheColumnsScrollBarStandsBesideItsPanelsNotOverThem) {
    open(S::settings, wide);
    for (C c : {C::primary, C::secondary}) {
        auto* column = find<WorkspaceLayoutColumn>(WorkspaceLayoutKeys::column(c));
        // The viewport is the part of a scroll area without its scroll bar, so 490 here means that
        // the bar has room of its own.
        QWidget* viewport = column->scrollArea()->viewport();
        EXPECT_EQ(viewport->width(), 490);
        // Camera Information is 490 wide: nothing in the column may be wider than what is seen.
        EXPECT_EQ(column->scrollArea()->widget()->width(), viewport->width());
    }
    auto* info = find(WorkspaceLayoutKeys::column(C::primary))
                     ->findChild<QWidget*>(QStringLiteral("cameraInformation"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->width(), 490);
}

TEST_F(WorkspaceWidgetTest, EmptyPrimaryColumnKeepsThePinnedHeaderAndOpensItsEndSlotWide) {
    open(S::settings, wide);
    // toggleVisibility() flips the present state, so this hides the three panels because they
    // start out visible.
    for (auto p : {P::ospProfile, P::localProfile, P::cameraFormat}) layout(S::settings).toggleVisibility(p);
    settle();
    auto* primary = find(WorkspaceLayoutKeys::column(C::primary));
    EXPECT_NE(primary->findChild<QWidget*>(QStringLiteral("cameraInformation")), nullptr);
    // The dragged panel comes from the secondary column, so the emptied primary column is a new
    // place for it.
    pull(P::propertyControls);
    auto* end = find<WorkspaceDropSlot>(WorkspaceLayoutKeys::dropEnd(C::primary));
    EXPECT_TRUE(end->isLive());
    // With no panel to show in the column the end slot opens to 200 instead of 28.
    EXPECT_EQ(end->targetHeight(), 200);
    hoverAt(centreOf(end));
    ASSERT_TRUE(drag(S::settings).draggedPanelHeight.has_value());
    // The dragged panel itself is shut to height 0, so the slot takes its size from the height
    // kept in the drag state; more than 55 shows that it is the height of the open panel.
    EXPECT_GT(*drag(S::settings).draggedPanelHeight, 55);
    EXPECT_EQ(end->targetHeight(), *drag(S::settings).draggedPanelHeight);
}

TEST_F(WorkspaceWidgetTest, CameraFormatFollowsTheCameraKindInPlace) {
    open(S::settings, wide);
    // Found once and used after the change as well: the panel object stays, and its title and body
    // are exchanged.
    auto* panel = find<WorkspacePanel>(WorkspaceLayoutKeys::panel(P::cameraFormat));
    EXPECT_EQ(panel->title(), "Streaming Format");
    EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("streamingFormatContent")), nullptr);
    t.setBralix(true);
    settle();
    EXPECT_EQ(panel->title(), "Encoder Config");
    EXPECT_EQ(panel->accessibleName(), "Encoder Config");
    EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("bralixEncoderConfigContent")), nullptr);
    // The old body must be gone from the panel, not merely hidden.
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("streamingFormatContent")), nullptr);
    EXPECT_TRUE(inColumn(P::cameraFormat, C::primary));
}

TEST_F(WorkspaceWidgetTest, ContextChangesKeepBodiesThatDoNotDependOnThem) {
    t.developerMode->setEnabled(true);
    open(S::tools, wide);
    // A QPointer turns null when its object is destroyed, so a rebuilt body is noticed instead of
    // leaving a dangling pointer.
    QPointer<DeveloperToolContent> tool = find<DeveloperToolContent>(QStringLiteral("developerToolContent"));
    ASSERT_FALSE(tool.isNull());
    tool->commandField()->setPlainText(QStringLiteral("w 0x10 0x01"));

    // A network camera takes the firmware panel away and brings it back; the typed commands stay.
    t.setBralix(true);
    settle();
    EXPECT_FALSE(shown(WorkspaceLayoutKeys::panel(P::firmwareInformation)));
    t.setBralix(false);
    settle();
    EXPECT_TRUE(shown(WorkspaceLayoutKeys::panel(P::firmwareInformation)));
    ASSERT_FALSE(tool.isNull());
    // The text shows that the body also kept its contents, not just its object.
    EXPECT_EQ(tool->commandField()->toPlainText(), QStringLiteral("w 0x10 0x01"));

    // The camera format body depends on the camera kind only: developer mode leaves it alone.
    open(S::settings, wide);
    QPointer<QWidget> format = find(QStringLiteral("streamingFormatContent"));
    // The mode was on until now, so this is a real change while the page is open.
    t.developerMode->setEnabled(false);
    settle();
    EXPECT_FALSE(format.isNull());
}

TEST(WorkspaceLabsMultiFirmwareSection, ScrollingBodyNeverGetsANegativeHeight) {
    // The limit is the given height less 155 and not below 0: 140 would give -15 and becomes 0,
    // 155 gives 0 and 800 gives 645.
    EXPECT_EQ(WorkspaceLabsMultiFirmwareSection::scrollableBodyMaxHeight(140), 0);
    EXPECT_EQ(WorkspaceLabsMultiFirmwareSection::scrollableBodyMaxHeight(155), 0);
    EXPECT_EQ(WorkspaceLabsMultiFirmwareSection::scrollableBodyMaxHeight(800), 645);
    ProviderContainer c;
    WorkspaceLabsMultiFirmwareSection section(c);
    section.resize(600, 140);
    section.show();
    settle();
    // At a height of 140 the limit is 0, and the laid-out body must follow it.
    EXPECT_EQ(section.body()->height(), 0);
    section.resize(600, 400);
    settle();
    EXPECT_GT(section.body()->height(), 0);
    // For 400 the limit is 400 - 155 = 245; the body may be smaller.
    EXPECT_LE(section.body()->height(), WorkspaceLabsMultiFirmwareSection::scrollableBodyMaxHeight(400));
}

TEST(CurrentWorkspaceSurface, FollowsTheSelectedTab) {
    ProviderContainer c;
    composeWorkspace(c);
    // Read once and held as a reference; each state() call below must reflect the tab selected
    // last.
    auto& surface = c.read(currentWorkspaceSurfaceProvider);
    EXPECT_EQ(surface.state(), S::settings);
    // A tab without a workspace gives no surface. Ending on settings shows that the first value
    // comes back by selection, after other values in between.
    const std::pair<TabType, std::optional<S>> rows[] = {{TabType::tools, S::tools},
                                                         {TabType::simulation, std::nullopt},
                                                         {TabType::labs, S::labs},
                                                         {TabType::settings, S::settings}};
    for (const auto& [tab, expected] : rows) {
        c.read(currentTabProvider).selectTab(tab);
        EXPECT_EQ(surface.state(), expected);
    }
}

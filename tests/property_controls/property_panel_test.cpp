/*
 * Checks the panel's header actions and body against scripted collaborators: a repository that
 * answers from stored properties or fails on demand, and a bulk reset that takes its time. The
 * fixture builds the widgets on one provider container, and the tests change the camera or the
 * mode through that container and watch the widgets follow. Some tests build a section, row,
 * toggle or second body of their own on the same container. Reads, writes and resets finish later
 * than the call that starts them, so their results are waited for.
 */
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/entities/local_camera_session.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"
#include "features/property_controls/presentation/widgets/property_control.h"
#include "features/property_controls/presentation/widgets/property_control_builders.h"
#include "features/property_controls/presentation/widgets/property_controls_panel.h"
#include "features/property_controls/presentation/widgets/property_slider.h"
#include "features/property_controls/presentation/widgets/toggle_button.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout_column.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/expandable_section.h"
#include "property_controls/property_test_support.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::settle;
using I = IspPropertyId;

// Builds a selected local camera in memory, with no device opened. The same camera class serves
// USB and MIPI, so the interface type tells them apart, while the name decides what the panel
// offers: HZC-AR0822-C gets a live eHDR section, HZC-AR0234-C does not, and UnknownBoot leaves
// everything greyed.
MainCameraState panelLocalState(const QString& name, ZnCameraInterfaceType type) {
    const QString path = QStringLiteral("/dev/video0");
    auto camera = std::make_shared<UsbLocalCamera>(name, path, type, QList<LocalCameraFormatEntity>{},
                                                   std::nullopt, ZnUsbDeviceSpeed::superSpeed, QString(),
                                                   QString(), QString(), QString(), QString());
    MainCameraState state;
    state.status = MainCameraSelectionStatus::selected;
    state.id = path;
    state.cameraType = CameraType::local;
    state.localCamera = camera;
    // The first field comes out as main-/dev/video0. Path, name and type repeat those of the
    // camera, so that both describe one device.
    state.session = LocalCameraSession{
        QStringLiteral("main-") + path, {name, path, 0, name}, type, ZnCameraHandle{3}, true};
    return state;
}

// The camera counts as selected either way, which sets the unconnected case apart from having no
// camera at all.
MainCameraState panelBralixState(bool connected) {
    BralixEntityFields fields;
    fields.ip = QStringLiteral("127.0.0.2");
    fields.deviceName = QStringLiteral("bralix-01");
    fields.port = 8080;
    fields.initialized = connected;
    fields.isConnected = connected;
    MainCameraState state;
    state.status = MainCameraSelectionStatus::selected;
    state.id = fields.ip;
    state.cameraType = CameraType::bralix;
    state.bralix = BralixEntity(fields);
    return state;
}

// A bulk reset that takes a while, or fails.
class SlowBulkReset final : public PropertyBulkResetService {
public:
    QCoro::Task<void> resetIspProperties(PropertyOperationTarget) override {
        // Counted before the first suspension, so a reset that fails later is counted too.
        ++calls;
        // Keeps the reset running long enough for a second press to arrive while it is still under
        // way.
        auto wait = delay(50);
        co_await std::move(wait);
        if (fail) throw PropertySdkException(QStringLiteral("camera busy"));
    }
    int calls = 0;
    // Read only after the delay, so a change during a running reset still decides how that one
    // ends.
    bool fail = false;
};

class PropertyPanelTest : public ::testing::Test {
protected:
    // The overrides have to precede the widgets, which receive the container in their
    // constructors. The fixture keeps the concrete repository and reset objects, so tests can
    // script them and count their calls.
    void SetUp() override {
        container.overrideWith(eventBusProvider, events.bus);
        container.overrideWith(propertyRepositoryProvider, std::shared_ptr<PropertyRepository>(repository));
        container.overrideWith(propertyBulkResetServiceProvider,
                               std::shared_ptr<PropertyBulkResetService>(bulk));
        window.resize(700, 900);
        auto* column = new QVBoxLayout(&window);
        header = new PropertyControlsHeaderActions(container);
        content = new PropertyControlsContent(container);
        column->addWidget(header);
        column->addWidget(content, 1);
        window.show();
        settle();
    }

    // A default-made state stands for no camera, and the tests use it to clear the selection.
    void select(MainCameraState state) {
        container.read(propertyControlMainCameraProvider).setMainCameraState(std::move(state));
        settle();
    }
    ToggleButton* modeToggle() {
        return header->findChild<ToggleButton*>(QStringLiteral("control_mode_toggle"));
    }
    ExpandableSection* section(QWidget* view, const QString& title) {
        for (auto* s : view->findChildren<ExpandableSection*>()) {
            if (s->title() == title) return s;
        }
        return nullptr;
    }
    // False both for a greyed section and for a title that the view does not have.
    bool sectionEnabled(QWidget* view, const QString& title) {
        auto* s = section(view, title);
        return s && s->findChild<QWidget*>(QStringLiteral("enabled_property_section")) != nullptr;
    }
    // Looks for the marker of a live section anywhere in the view, so a single live section is
    // enough to give false.
    bool allSectionsGreyed(QWidget* view) {
        return view->findChildren<QWidget*>(QStringLiteral("enabled_property_section")).isEmpty();
    }

    test::EventRecorder events;
    std::shared_ptr<test::ScriptedRepository> repository = std::make_shared<test::ScriptedRepository>();
    std::shared_ptr<SlowBulkReset> bulk = std::make_shared<SlowBulkReset>();
    ProviderContainer container;
    // There is no TearDown, so the order of the members does the work: the window comes after the
    // container and is destroyed before it, taking the header and the content along.
    QWidget window;
    PropertyControlsHeaderActions* header = nullptr;
    PropertyControlsContent* content = nullptr;
};

TEST_F(PropertyPanelTest, TheViewToggleAndDefaultFollowTheCamera) {
    // One row per kind of camera. modeBefore is the mode stored before the camera is selected, and
    // selected is the index of the chosen toggle option, 0 for UVC and 1 for ISP, or none when
    // neither is marked.
    struct Case {
        const char* what;
        std::optional<MainCameraState> state;
        ControlMode modeBefore;
        bool uvcView;
        std::optional<int> selected;
        bool toggleEnabled;
        bool defaultEnabled;
        bool anySectionLive;
    };
    const auto usb = ZnCameraInterfaceType::usb;
    // The cases run in order on one panel without clearing it in between, so each one also covers
    // the change from the camera before it.
    const std::vector<Case> cases = {
        {"no camera", std::nullopt, ControlMode::isp, false, std::nullopt, false, false, false},
        {"Bralix connected", panelBralixState(true), ControlMode::isp, false, 1, false, true, true},
        {"Bralix not connected", panelBralixState(false), ControlMode::isp, false, std::nullopt, false, false,
         false},
        {"MIPI after uvc", panelLocalState("MZC-AR0234", ZnCameraInterfaceType::mipiCsi2), ControlMode::uvc,
         false, 1, false, true, true},
        {"USB in uvc", panelLocalState("HZC-AR0234-C", usb), ControlMode::uvc, true, 0, true, true, true},
        {"boot loader", panelLocalState("UnknownBoot", usb), ControlMode::isp, false, std::nullopt, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mode is stored before the camera arrives, so the camera can overrule it: the MIPI
        // case starts with uvc and still ends in the ISP view with option 1 selected and the
        // toggle disabled.
        container.read(propertyControlModeProvider).setMode(c.modeBefore);
        select(c.state.value_or(MainCameraState{}));
        QWidget* shown = content->shownView();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName(), c.uvcView ? "property_controls_uvc" : "property_controls_isp");
        EXPECT_EQ(shown, c.uvcView ? content->uvcView() : content->ispView());
        EXPECT_EQ(!allSectionsGreyed(shown), c.anySectionLive);
        ToggleButton* toggle = modeToggle();
        ASSERT_NE(toggle, nullptr);
        const auto options = toggle->options();
        ASSERT_EQ(options.size(), 2);
        EXPECT_EQ(options[0]->isOptionEnabled(), c.toggleEnabled);
        EXPECT_EQ(options[1]->isOptionEnabled(), c.toggleEnabled);
        // An empty optional equals neither 0 nor 1, so without a selection both options must be
        // unmarked.
        EXPECT_EQ(options[0]->isSelected(), c.selected == 0);
        EXPECT_EQ(options[1]->isSelected(), c.selected == 1);
        EXPECT_EQ(!header->defaultButton()->isEffectivelyDisabled(), c.defaultEnabled);
        // Only the ISP view is searched for eHDR.
        if (!c.uvcView) {
            EXPECT_FALSE(sectionEnabled(shown, "eHDR")) << "none of these cameras has eHDR";
            // Open without a camera, folded for a camera without eHDR.
            EXPECT_EQ(section(shown, "eHDR")->isExpanded(), !c.state.has_value());
        }
    }
}

TEST_F(PropertyPanelTest, SwitchingToUvcAndBackKeepsTheIspViewAsLeft) {
    test::LogCapture logs;
    select(panelLocalState("HZC-AR0234-C", ZnCameraInterfaceType::usb));
    QWidget* isp = content->ispView();
    ExpandableSection* roi = section(isp, "Region of Interest");
    ASSERT_NE(roi, nullptr);
    // Folding the section leaves a mark on the view that a newly built one would not carry.
    roi->toggle();
    settle();
    ASSERT_FALSE(roi->isExpanded());

    // A second toggle that shares only the container with the panel, so its choice reaches the
    // content through the providers. It has no parent and is deleted at the end.
    auto* toggle = new ControlModeToggleButton(container);
    toggle->choose(1);  // already ISP
    // Choosing the mode that is already active must do nothing, and the missing log entry shows
    // it.
    EXPECT_TRUE(logs.withTag("ControlModeToggleButton").empty());
    toggle->choose(0);
    settle();
    EXPECT_EQ(content->shownView(), content->uvcView());
    EXPECT_EQ(logs.withTag("ControlModeToggleButton").size(), 1u);
    EXPECT_EQ(logs.withTag("ControlModeToggleButton")[0].message,
              "Property control mode switched to uvc for HZC-AR0234-C");
    toggle->choose(1);
    settle();
    EXPECT_EQ(content->shownView(), isp);
    // The same pointer means that the section was kept, not built again in the same folded state.
    EXPECT_EQ(section(isp, "Region of Interest"), roi);
    EXPECT_FALSE(roi->isExpanded());
    delete toggle;
}

TEST_F(PropertyPanelTest, ExposureSectionFollowsTheExposureMode) {
    // The mode the repository reports, the mode the section should then show, and whether the
    // layout has the live exposure and gain row, which only automatic exposure brings.
    struct Case {
        const char* what;
        std::optional<int> mode;  // none: the read fails
        std::optional<int> shown;
        bool hasLiveRow;
    };
    const std::vector<Case> cases = {{"manual", 0, 0, false},
                                     {"auto", 1, 1, true},
                                     {"AGC", 2, 2, false},
                                     {"failed", std::nullopt, std::nullopt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The repository is shared by all cases, so a failure set by one of them is taken back
        // before the next.
        repository->failing.clear();
        if (c.mode) {
            repository->put(Property{I::exposureMode, *c.mode, 0, 2, 1, 0, PropertyMode::manual});
        } else {
            repository->failing.insert(I::exposureMode);
        }
        // Nothing is selected at this point, so the section starts without a target and is given
        // the camera's target by hand after the selection.
        ExposureSection section(container, container.read(currentPropertyControlTargetProvider).state());
        select(panelLocalState("HZC-AR0234-C", ZnCameraInterfaceType::usb));
        section.setTarget(container.read(currentPropertyControlTargetProvider).state());
        ASSERT_TRUE(test::waitUntil([&] { return section.shownMode() == c.shown && section.list(); }));
        settle();
        const bool live = section.list()->findChild<RealtimePropertyPairControlBuilder*>() != nullptr;
        EXPECT_EQ(live, c.hasLiveRow);
        const int rows = static_cast<int>(section.list()->findChildren<PropertyControl*>().size());
        // The condition reads as (auto or failed) ? 1 : 3, so manual and AGC need at least three
        // rows and the other two at least one.
        EXPECT_GE(rows, c.mode == 1 || !c.mode ? 1 : 3);
        // Clears the selection, so the same camera in the next case counts as a change again.
        select(MainCameraState{});
    }
    // Loading: the greyed manual layout.
    ExposureSection loading(container, std::nullopt);
    EXPECT_EQ(loading.shownMode(), std::nullopt);
    EXPECT_EQ(loading.list()->findChildren<PropertyControl*>().size(), 3);
}

TEST_F(PropertyPanelTest, EhdrRangesAreLiveOnlyWhenEnabled) {
    // Mode 0 is the one that makes the ranges usable; mode 1 leaves them as placeholders.
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        repository->put(Property{I::ehdrMode, mode, 0, 1, 1, 1, PropertyMode::manual});
        // A camera without eHDR folds the section; the AR0822 unfolds it again.
        select(panelLocalState("HZC-AR0234-C", ZnCameraInterfaceType::usb));
        // The pointer is used again after the next selection, so the view has to outlive a change
        // of camera.
        QWidget* isp = content->ispView();
        EXPECT_FALSE(section(isp, "eHDR")->isExpanded());
        select(panelLocalState("HZC-AR0822-C", ZnCameraInterfaceType::usb));
        ASSERT_TRUE(test::waitUntil([&] { return sectionEnabled(isp, "eHDR"); }));
        settle();
        const auto ranges = section(isp, "eHDR")->findChildren<RangePropertyControlBuilder*>();
        ASSERT_EQ(ranges.size(), 2);
        for (auto* r : ranges) {
            // A range shows progress until its own read is done, and its final view can be judged
            // only after that.
            ASSERT_TRUE(test::waitUntil([&] { return r->view() != PropertyControlBuilderView::progress; }));
            EXPECT_EQ(r->view(), mode == 0 ? PropertyControlBuilderView::functional
                                           : PropertyControlBuilderView::placeholder);
        }
        EXPECT_TRUE(section(isp, "eHDR")->isExpanded());
        select(MainCameraState{});
    }
}

TEST_F(PropertyPanelTest, DefaultRunsOneResetAtATimeAndReportsTheOutcome) {
    select(panelBralixState(true));
    header->pressDefault();
    // Arrives while the first reset is still waiting, so it must be ignored; the count of 1 below
    // proves it.
    header->pressDefault();
    EXPECT_TRUE(header->isResetting());
    EXPECT_TRUE(header->defaultButton()->isEffectivelyDisabled());
    ASSERT_TRUE(test::waitUntil([&] { return !header->isResetting(); }));
    EXPECT_EQ(bulk->calls, 1);
    EXPECT_EQ(SnackbarMessenger::of(header)->currentMessage(), "Properties reset to default");

    bulk->fail = true;
    header->pressDefault();
    ASSERT_TRUE(test::waitUntil([&] { return !header->isResetting(); }));
    EXPECT_EQ(bulk->calls, 2);
    // The failure waits for the success message to go.
    ASSERT_TRUE(test::waitUntil(
        [&] { return SnackbarMessenger::of(header)->currentMessage().startsWith("Failed to reset: "); }));
    // The text of the exception has to reach the user, not just the fact that the reset failed.
    EXPECT_TRUE(SnackbarMessenger::of(header)->currentMessage().contains("camera busy"))
        << SnackbarMessenger::of(header)->currentMessage().toStdString();
    // A failed reset must free the button as well, or the user could not try again.
    EXPECT_FALSE(header->defaultButton()->isEffectivelyDisabled());

    select(MainCameraState{});
    EXPECT_TRUE(header->defaultButton()->isEffectivelyDisabled());
    // Calls the action directly although the button is disabled. Without a camera it must not
    // reach the reset service, so the count stays at 2, but it still tells the user why.
    header->pressDefault();
    EXPECT_EQ(bulk->calls, 2);
    ASSERT_TRUE(test::waitUntil(
        [&] { return SnackbarMessenger::of(header)->currentMessage() == "No camera selected"; }));
}

TEST_F(PropertyPanelTest, EverySliderStepIsOneWrite) {
    select(panelLocalState("HZC-AR0234-C", ZnCameraInterfaceType::usb));
    const CameraPropertyControlTarget target = *container.read(currentPropertyControlTargetProvider).state();
    auto item = PropertyItemConfigFactory::standard().from(I::brightness);
    SinglePropertyControlBuilder builder(container, target, item);
    ASSERT_TRUE(test::waitUntil([&] { return builder.view() == PropertyControlBuilderView::functional; }));
    // Forgets the reads made while the row loaded, so only calls from the drag are left.
    repository->calls.clear();
    auto* slider = builder.findChild<PropertySlider*>();
    ASSERT_NE(slider, nullptr);
    SliderBar* bar = slider->bar();
    const SliderGeometry g = bar->geometry();
    auto at = [&](double v) { return QPoint(qRound(g.xFor(v)), bar->height() / 2); };
    QTest::mousePress(bar, Qt::LeftButton, {}, at(0));
    // The moves cover 1 to 10 and the release repeats 10, which must not cause a second write of
    // 10.
    for (int v = 1; v <= 10; ++v) QTest::mouseMove(bar, at(v));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at(10));
    ASSERT_TRUE(test::waitUntil([&] { return repository->calls.filter("set(brightness=10").size() == 1; }));
    // Lets late duplicates arrive before the writes are counted.
    settle();
    for (int v = 1; v <= 10; ++v) {
        // The comma after the number keeps the search for 1 from also finding the write of 10.
        EXPECT_EQ(repository->calls.filter(QStringLiteral("set(brightness=%1,").arg(v)).size(), 1) << v;
    }
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

TEST_F(PropertyPanelTest, ModeTogglesGoThroughTheirUseCase) {
    test::LogCapture logs;
    // Stored before the selection, so the target made for the camera is already a UVC one, as the
    // assertion below confirms.
    container.read(propertyControlModeProvider).setMode(ControlMode::uvc);
    select(panelLocalState("HZC-AR0234-C", ZnCameraInterfaceType::usb));
    const CameraPropertyControlTarget target = *container.read(currentPropertyControlTargetProvider).state();
    ASSERT_TRUE(target.isUvcMode);
    SinglePropertyControlBuilder builder(
        container, target, PropertyItemConfigFactory::standard().from(UvcPropertyId::whiteBalanceMode));
    builder.show();
    ASSERT_TRUE(test::waitUntil([&] { return builder.view() == PropertyControlBuilderView::functional; }));
    ToggleOption* autoOption = nullptr;
    // The options are told apart by their label, so the test does not depend on their order.
    for (auto* o : builder.findChildren<ToggleOption*>()) {
        if (o->label() == "Auto") autoOption = o;
    }
    ASSERT_NE(autoOption, nullptr);
    QTest::mouseClick(autoOption, Qt::LeftButton);
    // The click is followed through the log: Auto has to arrive as value 1, and the tag shows that
    // the row's builder handled it.
    ASSERT_TRUE(test::waitUntil([&] { return !logs.withMessage("Handling UVC mode change to 1").empty(); }));
    EXPECT_EQ(logs.withMessage("Handling UVC mode change to 1")[0].tag, "SinglePropertyControlBuilder");
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// The panel lives in a 490-pixel workspace column: every row has to fit beside its scroll bar.
TEST_F(PropertyPanelTest, EveryRowFitsTheWorkspaceColumn) {
    // Auto exposure: the live row, the widest of the exposure layouts.
    repository->put(Property{I::exposureMode, 1, 0, 2, 1, 0, PropertyMode::manual});
    // This camera has a live eHDR section, so the rows of that section are measured in their
    // working form too.
    select(panelLocalState("HZC-AR0822-C", ZnCameraInterfaceType::usb));
    auto* view = new PropertyControlsContent(container);
    WorkspaceLayoutColumn column(WorkspaceColumnId::secondary);
    column.setChildren({view}, nullptr);
    column.show();
    settle();
    // The viewport is the area without the scroll bar, so its width is what a row really has.
    QWidget* viewport = column.scrollArea()->viewport();
    for (bool uvc : {false, true}) {
        SCOPED_TRACE(uvc ? "UVC" : "ISP");
        container.read(propertyControlModeProvider).setMode(uvc ? ControlMode::uvc : ControlMode::isp);
        settle();
        const auto rows = view->shownView()->findChildren<PropertyControl*>();
        ASSERT_FALSE(rows.empty());
        // Makes sure the live row is among those measured; without it the test could pass on the
        // narrower layouts.
        if (!uvc) {
            ASSERT_NE(view->shownView()->findChild<RealtimePropertyPairControlBuilder*>(), nullptr);
        }
        for (PropertyControl* row : rows) {
            // Puts the row in viewport coordinates. QRect::right() is left + width - 1, so a row
            // 480 wide at 0 ends at 479 and just fits a viewport of 480, hence the strict
            // comparison below.
            const QRect r(row->mapTo(viewport, QPoint(0, 0)), row->size());
            EXPECT_GE(r.left(), 0) << row->config().displayName.toStdString();
            EXPECT_LT(r.right(), viewport->width())
                << row->config().displayName.toStdString() << " ends at " << r.right() << ", needs "
                << row->minimumSizeHint().width();
        }
    }
}

}  // namespace
}  // namespace zv

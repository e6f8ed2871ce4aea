/*
 * Runs the property panel against simulated cameras, so a gesture on a widget travels through the
 * providers to the camera and back into the row. Each fixture fills a provider container and a
 * main camera state in SetUp; a test then calls open(), which builds the panel first and selects
 * the camera second. Tests compare what a row shows with what the camera holds, read through the
 * repository for the local camera and from the simulator's state for the Bralix one. Reads and
 * writes are asynchronous, so checks that depend on them sit behind waitUntil.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/usecases/add_profile_usecase.h"
#include "features/os_profile/domain/usecases/save_current_settings_as_profile_usecase.h"
#include "features/os_profile/presentation/providers/profile_camera_context_providers.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"
#include "features/property_controls/presentation/widgets/property_control.h"
#include "features/property_controls/presentation/widgets/property_control_builders.h"
#include "features/property_controls/presentation/widgets/property_controls_panel.h"
#include "features/property_controls/presentation/widgets/property_slider.h"
#include "features/property_controls/presentation/widgets/property_value_display.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/expandable_section.h"
#include "property_controls/property_test_support.h"
#include "support/bralix_camera_rig.h"
#include "support/local_camera_gateway_stub.h"
#include "support/log_capture.h"
#include "support/private_home.h"
#include "support/simulated_sdk_host.h"

namespace zv {
namespace {

using test::settle;
using test::waitUntil;

// The panel as the window holds it: the title-row actions over the body.
struct ControlsPanel {
    // The layout hands both widgets to the window, which deletes them, so the raw pointers are not
    // deleted by hand. The window is shown and settled here because drag() later needs laid-out
    // sliders for its mouse positions.
    explicit ControlsPanel(ProviderContainer& container) {
        window.resize(520, 1000);
        auto* column = new QVBoxLayout(&window);
        header = new PropertyControlsHeaderActions(container);
        content = new PropertyControlsContent(container);
        column->addWidget(header);
        column->addWidget(content, 1);
        window.show();
        settle();
    }

    // The builder of a property in the shown view.
    BasePropertyControlBuilder* builder(const PropertyIdentifier& id) const {
        // The search covers the shown view alone, so a property whose row lives in the other view
        // gives null until the mode is switched.
        for (auto* b : content->shownView()->findChildren<BasePropertyControlBuilder*>()) {
            if (b->item().propertyId() == id) return b;
        }
        return nullptr;
    }
    // The working slider row of a property, once it shows one.
    const SliderPropertyConfig* slider(const PropertyIdentifier& id) const {
        // Null has three causes: no such row, a row that is still loading or only a placeholder,
        // or a working row of another kind. The pointer looks into the control's own config, so
        // tests fetch it anew for each check instead of keeping it.
        BasePropertyControlBuilder* b = builder(id);
        if (!b || b->view() != PropertyControlBuilderView::functional) return nullptr;
        return std::get_if<SliderPropertyConfig>(&b->control()->config().kind);
    }
    // A live section is known by its child with the object name enabled_property_section. An
    // unknown title gives false, just like a greyed section.
    bool sectionLive(const QString& title) const {
        for (auto* s : content->shownView()->findChildren<ExpandableSection*>()) {
            if (s->title() == title)
                return s->findChild<QWidget*>(QStringLiteral("enabled_property_section"));
        }
        return false;
    }
    // Drags the thumb of a property's slider from one value to another, one step at a time.
    void drag(const PropertyIdentifier& id, int from, int to) const {
        // The row must already be functional, so tests wait for slider() before they drag.
        auto* bar = builder(id)->findChild<PropertySlider*>()->bar();
        // Taken once before the press, so all positions of one drag use the same mapping from
        // value to pixel.
        const SliderGeometry g = bar->geometry();
        auto at = [&](double v) { return QPoint(qRound(g.xFor(v)), bar->height() / 2); };
        QTest::mousePress(bar, Qt::LeftButton, {}, at(from));
        const int dir = to > from ? 1 : -1;
        // The loop ends one past the target, so the target itself gets a move: from 5 to 3 it
        // moves to 4 and 3, then releases at 3. With equal ends it does not run, which leaves a
        // plain press and release.
        for (int v = from + dir; v != to + dir; v += dir) QTest::mouseMove(bar, at(v));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at(to));
    }

    QWidget window;
    PropertyControlsHeaderActions* header = nullptr;
    PropertyControlsContent* content = nullptr;
};

// The panel over the simulated camera SDK, through the real plug-in host, with the USB camera
// opened as the main camera.
class LocalCameraPanelRoadTest : public ::testing::Test {
protected:
    // The overrides come before the first read of the container, so what the reads build rests on
    // the simulated host, the in-memory preferences and the recorded bus. A failed ASSERT here
    // skips the test body, but TearDown still runs and has to cope with a panel that was never
    // made.
    void SetUp() override {
        const QString loadError = test::loadSimulatedSdk(*host, dir, R"({"timing": {"openMs": 1}})");
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith(preferenceStoreProvider,
                               std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
        container.overrideWith(eventBusProvider, events.bus);
        // The result is not used; the call is awaited so that discovery has ended before a session
        // is acquired.
        test::await(container.read(quorbelDeviceDatasourceProvider).discoverDevices());

        const QString name = QStringLiteral("HZC-AR0234-C");
        const QString path = QStringLiteral("/dev/video0");
        auto& store = container.read(localCameraMainSessionStoreProvider);
        // The store keeps the session, and the camera and session in main are taken from it, so
        // the panel and the store work on the same open camera. The last field comes out as
        // "HZC-AR0234-C (/dev/video0)".
        store.mainLocalSession =
            test::await(container.read(localCameraMainSessionFactoryProvider)
                            .acquireMainSession({name, path, 0, name + " (" + path + ")"}));
        main.status = MainCameraSelectionStatus::selected;
        main.id = path;
        main.cameraType = CameraType::local;
        main.localCamera = store.mainLocalSession->cameraPtr();
        main.session = store.mainLocalSession->session();
    }
    // The panel goes first because its widgets work on the container, and the host shuts down last
    // because the container's objects were built on it.
    void TearDown() override {
        panel.reset();
        container.disposeAll();
        host->shutdown();
    }

    void open() {
        panel = std::make_unique<ControlsPanel>(container);
        // The camera is set only once the panel exists, so the widgets have to react to a
        // selection instead of starting out with one.
        container.read(propertyControlMainCameraProvider).setMainCameraState(main);
        settle();
    }
    // What the camera itself holds, read past the panel.
    Property read(const PropertyIdentifier& id) {
        // The current target is dereferenced, so open() must have selected a camera first. It is
        // looked up on each call and so follows the selection at that moment.
        const PropertyOperationTarget t = PropertyOperationTarget::fromPropertyTarget(
            *container.read(currentPropertyControlTargetProvider).state());
        return test::await(container.read(propertyRepositoryProvider).getProperty(t, id));
    }

    // Members are destroyed in reverse order: the panel before the container, the container before
    // the event recorder and the host, and the directory given to the SDK loader last.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    test::EventRecorder events;
    ProviderContainer container;
    MainCameraState main;
    std::unique_ptr<ControlsPanel> panel;
};

TEST_F(LocalCameraPanelRoadTest, TheIspViewShowsWritesAndResetsTheCamerasValues) {
    open();
    ASSERT_EQ(panel->content->shownView(), panel->content->ispView());
    const IspPropertyId brightness = IspPropertyId::brightness;
    // The row shows no slider until its first read has come back, so everything below depends on
    // this wait.
    ASSERT_TRUE(waitUntil([&] { return panel->slider(brightness) != nullptr; }));
    const Property before = read(brightness);
    EXPECT_EQ(panel->slider(brightness)->slider.value, *before.value);
    EXPECT_EQ(panel->slider(brightness)->slider.max, *before.max);
    EXPECT_EQ(panel->slider(brightness)->valueDisplay.text, QString::number(*before.value));
    EXPECT_TRUE(panel->sectionLive("White Balance"));
    EXPECT_TRUE(panel->sectionLive("Image Adjust"));
    EXPECT_FALSE(panel->sectionLive("eHDR")) << "the AR0234 has no eHDR";

    // A drag to another value writes through the SDK, and the panel shows what the camera reads back.
    const int target = *before.value >= *before.max - 2 ? *before.min + 1 : *before.max - 1;
    // In a range of 0 to 100, a value of 50 gives the target 99, while 98 or more gives 1. A
    // target equal to the present value would let the wait below pass without a write, and one
    // equal to the default would hide whether the reset did anything.
    ASSERT_NE(target, *before.value);
    ASSERT_NE(target, *before.defaultValue);
    panel->drag(brightness, *before.value, target);
    // The camera is asked before the panel, so a row that only changes its own display does not
    // get past this point.
    ASSERT_TRUE(waitUntil([&] { return read(brightness).value == target; }));
    ASSERT_TRUE(waitUntil([&] {
        return panel->slider(brightness) &&
               panel->slider(brightness)->valueDisplay.text == QString::number(target);
    }));

    // "Default" puts the camera back to its defaults, and the panel follows.
    ASSERT_FALSE(panel->header->defaultButton()->isEffectivelyDisabled());
    // isResetting() is already true when the press returns, so the wait that follows cannot pass
    // before the reset has begun.
    panel->header->pressDefault();
    ASSERT_TRUE(waitUntil([&] { return !panel->header->isResetting(); }, 10000));
    EXPECT_EQ(read(brightness).value, before.defaultValue);
    ASSERT_TRUE(waitUntil([&] {
        return panel->slider(brightness) &&
               panel->slider(brightness)->valueDisplay.text == QString::number(*before.defaultValue);
    }));
}

TEST_F(LocalCameraPanelRoadTest, TheUvcViewReadsTheUvcFamily) {
    open();
    auto* toggle = panel->header->findChild<ControlModeToggleButton*>();
    ASSERT_NE(toggle, nullptr);
    // Option 0 of the toggle is UVC and option 1 is ISP.
    toggle->choose(0);
    settle();
    ASSERT_EQ(panel->content->shownView(), panel->content->uvcView());
    const UvcPropertyId whiteBalance = UvcPropertyId::whiteBalance;
    const UvcPropertyId brightness = UvcPropertyId::brightness;
    ASSERT_TRUE(waitUntil([&] { return panel->slider(whiteBalance) && panel->slider(brightness); }));
    const Property wb = read(whiteBalance);
    // The checks below hold only in automatic mode, where the row reads "Auto" and its slider is
    // disabled, yet the slider still stands at the value the camera reports.
    ASSERT_EQ(wb.mode, PropertyMode::auto_) << "the simulated camera starts in automatic white balance";
    EXPECT_EQ(panel->slider(whiteBalance)->slider.value, *wb.value);
    EXPECT_EQ(panel->slider(whiteBalance)->valueDisplay.text, "Auto");
    EXPECT_FALSE(panel->slider(whiteBalance)->slider.isEnabled);
    EXPECT_EQ(panel->slider(brightness)->slider.value, *read(brightness).value);
    EXPECT_EQ(panel->slider(brightness)->slider.max, *read(brightness).max);
    // Switching back keeps the ISP view it built before.
    QWidget* isp = panel->content->ispView();
    // The pointer was taken while the UVC view was shown, so finding it again after the switch
    // proves that the same widget came back.
    toggle->choose(1);
    settle();
    EXPECT_EQ(panel->content->shownView(), isp);
}

// Pan typed between two of the USB camera's steps and confirmed: the camera refuses it, the field
// and the slider show what it holds, the reason stands beside the field, the refusal is logged
// once, and the current settings saved then hold what the field shows.
TEST_F(LocalCameraPanelRoadTest, AValueTheCameraRefusesGivesWayToWhatItHoldsWithTheReason) {
    // The profiles file goes to a home of the test's own.
    test::PrivateHome home;
    // The private home is in place before the panel opens and lasts to the end of the test, so the
    // profile calls further down run inside it.
    open();
    auto* toggle = panel->header->findChild<ControlModeToggleButton*>();
    ASSERT_NE(toggle, nullptr);
    toggle->choose(0);
    settle();
    const UvcPropertyId pan = UvcPropertyId::pan;
    ASSERT_TRUE(waitUntil([&] { return panel->slider(pan) != nullptr; }));
    const Property before = read(pan);
    // These two values make 3599 a telling input: rounded to the nearest step it would become
    // 3600, so the 0 expected below cannot come from rounding.
    ASSERT_EQ(before.step, 3600);
    ASSERT_EQ(before.value, 0);
    auto* box = panel->builder(pan)->findChild<PropertyValueDisplay*>();
    ASSERT_NE(box, nullptr);

    // Capturing starts only now, so messages from loading the panel are not counted.
    test::LogCapture logs;
    box->field()->setFocus();
    // Selecting the old text makes the typed digits replace the 0 instead of joining it.
    box->field()->selectAll();
    QTest::keyClicks(box->field(), QStringLiteral("3599"));
    QTest::keyClick(box->field(), Qt::Key_Return);
    QLabel* note = panel->builder(pan)->control()->note();
    // The note hides again after a while, which a busy machine may reach before the wait looks;
    // its text stays.
    ASSERT_TRUE(waitUntil([&] { return !note->text().isEmpty(); }));
    EXPECT_EQ(note->text(), "3599 is not a step of 3600; the camera holds 0");
    // Gives late updates a chance to change the field again before it is checked.
    settle(20);
    EXPECT_EQ(box->text(), "0");
    EXPECT_EQ(panel->slider(pan)->slider.value, 0);
    int logged = 0;
    // The count takes in entries from any tag, so two layers that both report the refusal would
    // give 2 and fail.
    for (const auto& e : logs.entries()) logged += e.message.contains(QStringLiteral("3599")) ? 1 : 0;
    EXPECT_EQ(logged, 1);

    // The current settings saved now hold what the field shows.
    const std::optional<ProfileCameraContext> context =
        profileCameraContextOf(main, container.read(currentPropertyControlTargetProvider).state());
    ASSERT_TRUE(context);
    // An empty collection is stored under the device key first, and the save and the load that
    // follow work on the same key.
    test::await(container.read(addProfileUseCaseProvider).call(context->deviceKey, ProfileCollection{}));
    test::await(container.read(saveCurrentSettingsAsProfileUseCaseProvider).call(*context, 0, "Held"));
    const ProfileCollection stored =
        test::await(container.read(profileRepositoryProvider).loadProfileCollection(context->deviceKey));
    ASSERT_TRUE(stored.isDefaultProfileActivatable());
    // Both sides must read "0"; a 3599 left over in the panel's state and saved from there would
    // show up here.
    EXPECT_EQ(QString::number(stored.defaultProfile()->complete()->uvcSettings.pan), box->text());
}

// The panel against a simulated Bralix camera on 127.0.0.2 (a free port).
class BralixPanelRoadTest : public ::testing::Test {
protected:
    // The camera's address and port are read only after the rig has started, because the port is
    // not fixed beforehand.
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        container.overrideWith(eventBusProvider, events.bus);
        container.overrideWith(quorbelDeviceDatasourceProvider, std::shared_ptr<QuorbelDeviceDatasource>(
                                                                    std::make_shared<test::GatewayStub>()));
        BralixEntityFields fields;
        fields.ip = camera->address();
        fields.deviceName = QStringLiteral("bralix-01");
        fields.port = camera->httpPort();
        // With both flags false the panel greys all sections, so both are set for a camera that
        // can be used.
        fields.initialized = true;
        fields.isConnected = true;
        main.status = MainCameraSelectionStatus::selected;
        main.id = fields.ip;
        main.cameraType = CameraType::bralix;
        main.bralix = BralixEntity(fields);
    }
    void TearDown() override {
        panel.reset();
        container.disposeAll();
        // The client's end cancels the reads and writes still on their way; they end here, while the
        // bus and the camera they report to are still there.
        settle();
    }

    void open() {
        panel = std::make_unique<ControlsPanel>(container);
        container.read(propertyControlMainCameraProvider).setMainCameraState(main);
        settle();
    }
    // Gives a reference into the simulator's live state, so a test can check a write or change a
    // setting without going through the panel. The name must exist, since the result is
    // dereferenced.
    bralixsim::ImageSetting& setting(const QString& name) { return *camera->state().setting(name); }

    test::BralixCameraRig rig;
    // Initialised from the rig, which therefore has to be declared above it.
    bralixsim::SimCamera* camera = rig.camera();
    test::EventRecorder events;
    ProviderContainer container;
    MainCameraState main;
    std::unique_ptr<ControlsPanel> panel;
};

TEST_F(BralixPanelRoadTest, IspViewWithEhdrGreyedAndWritesInTheCamerasLog) {
    open();
    EXPECT_EQ(panel->content->shownView(), panel->content->ispView());
    EXPECT_FALSE(panel->sectionLive("eHDR"));
    ASSERT_TRUE(waitUntil([&] { return panel->slider(IspPropertyId::brightness) != nullptr; }));
    EXPECT_TRUE(panel->sectionLive("Image Adjust"));
    const int from = setting("brightness").value;
    EXPECT_EQ(panel->slider(IspPropertyId::brightness)->slider.value, from);

    // Goes one step down, or one up when already at the minimum: 50 gives 49, and 0 with a minimum
    // of 0 gives 1.
    const int to = from > setting("brightness").min ? from - 1 : from + 1;
    // Drops the requests made while the panel loaded, so the list below starts with the drag.
    camera->clearRequests();
    panel->drag(IspPropertyId::brightness, from, to);
    ASSERT_TRUE(waitUntil([&] { return setting("brightness").value == to; }));
    QStringList writes;
    for (const auto& r : camera->requests()) {
        // Reads may still be running beside the drag, so GET requests are left out.
        if (r.method != "GET") writes << QString::fromUtf8(r.method + " " + r.rawPath + " " + r.body);
    }
    // The press reports the thumb's own position too: one write per reported position.
    ASSERT_FALSE(writes.isEmpty());
    EXPECT_EQ(writes.last(), QStringLiteral(R"(PUT /image/settings/brightness {"value":%1})").arg(to));
    // The space after the path keeps a setting whose name merely begins with brightness from
    // matching.
    EXPECT_TRUE(writes.filter(QStringLiteral("/image/settings/brightness ")).size() == writes.size())
        << writes.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(BralixPanelRoadTest, TheLiveRowReadsWhileThePreviewStreamsInAutoExposure) {
    // Set before open(), so the panel's first read already finds automatic exposure, the mode
    // whose layout has the live row.
    setting("exposure_mode").value = 1;
    open();
    BasePropertyControlBuilder* live = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        live = panel->content->ispView()->findChild<RealtimePropertyPairControlBuilder*>();
        return live && live->control();
    }));
    // Returns a copy of the present config, so each call sees new readings. std::get throws if the
    // control is of another kind.
    auto liveRow = [&] { return std::get<RealtimePropertyConfig>(live->control()->config().kind); };
    settle();
    EXPECT_EQ(liveRow().exposureValue, std::nullopt) << "no reading while nothing streams";
    EXPECT_TRUE(camera->requestsFor("GET /image/current-exposure").isEmpty());

    // The status names the camera by type and address, and both match the selected one.
    container.read(propertyPreviewStreamingStatusProvider)
        .setStatus(PropertyPreviewStreamingStatus{CameraType::bralix, camera->address(), true});
    ASSERT_TRUE(waitUntil([&] { return liveRow().exposureValue && liveRow().gainValue; }));
    // Only the limits are checked, as the exact reading is up to the camera. For exposure they are
    // the values of two other settings; for gain they are the setting's own min and max.
    EXPECT_GE(*liveRow().exposureValue, setting("exposure_min_time").value);
    EXPECT_LE(*liveRow().exposureValue, setting("exposure_max_time").value);
    EXPECT_GE(*liveRow().gainValue, setting("exposure_gain").min);
    EXPECT_LE(*liveRow().gainValue, setting("exposure_gain").max);
    EXPECT_FALSE(camera->requestsFor("GET /image/current-exposure").isEmpty());
    EXPECT_EQ(liveRow().errorMessage, std::nullopt);
}

}  // namespace
}  // namespace zv

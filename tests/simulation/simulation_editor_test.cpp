// The slot editor of the camera dialog: the selection resolution with the remembered configuration,
// the capability check of a network camera and the local check's refusals, the editor's state as
// the slot, the camera list, the user and the camera's answer change it, and the camera, profile
// and matching-cameras lists.
#include <gtest/gtest.h>

#include "core/events/event_bus.h"
#include "features/os_profile/domain/usecases/load_profile_collection_usecase.h"
#include "features/osp_profile/domain/repositories/osp_profile_repository.h"
#include "features/simulation/grid/domain/usecases/add_matching_local_cameras_to_empty_slots_usecase.h"
#include "features/simulation/grid/domain/usecases/resolve_simulation_camera_config_context_usecase.h"
#include "features/simulation/grid/domain/usecases/update_matching_local_camera_configurations_usecase.h"
#include "simulation_assign_fakes.h"
#include "simulation_editor_fakes.h"
#include "simulation_stream_fakes.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::editorBralixOption;
using test::editorContext;
using test::editorLocalOption;
using test::editorReadySlot;
using test::EditorRig;

constexpr auto kDefault = SimulationConfigType::defaultConfig;
constexpr auto kOsp = SimulationConfigType::ospProfile;
constexpr auto kProfile = SimulationConfigType::profile;

// ---- Selection resolution ----

struct SelectionCase {
    const char* name;
    // Empty means that nothing is stored for the camera.
    std::optional<SimulationSlotConfigPreference> remembered;
    // Whether the check was still running when the answer came; only then may the remembered
    // configuration replace the current one.
    bool checking;
    SimulationConfigType currentType;
    std::optional<int> currentIndex;
    bool ospAvailable;
    bool supported;
    // From here on the expected outcome; the fields above, apart from the name, are the input.
    SimulationConfigType type;
    std::optional<int> index;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type. Without it a failing case is printed as raw bytes.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class SimulationCameraContextSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

// Starts from a pending selection, puts the case's current choice over it and applies the camera's
// answer. Type and index vary by case, while the end of the check and the carried-over identity
// hold for all of them.
TEST_P(SimulationCameraContextSelectionTest, ResolvesTypeAndIndexAndEndsTheCheck) {
    const SelectionCase& c = GetParam();
    SimulationSlotConfigPreferenceStore store;
    // The preference is stored under "CAM-A" while the selection below is still named "old". It is
    // only found if the lookup uses the name the camera answered with.
    if (c.remembered) store.set(QStringLiteral("CAM-A"), *c.remembered);
    const ResolveSimulationSlotEditorSelectionUseCase useCase(store);
    SimulationSlotEditorSelectionResult current =
        useCase.createPendingCameraSelection(QStringLiteral("old"), QStringLiteral("/dev/video0"), 3);
    // A pending selection always starts as checking with the default type, so the case's values
    // are written over it to reach the other starting points.
    current.isCheckingOspProfile = c.checking;
    current.selectedConfigType = c.currentType;
    current.selectedProfileIndex = c.currentIndex;

    const auto resolved =
        useCase.applyResolvedCameraConfig(current, c.ospAvailable, QStringLiteral("CAM-A"), c.supported);

    EXPECT_EQ(resolved.selectedConfigType, c.type);
    EXPECT_EQ(resolved.selectedProfileIndex, c.index);
    EXPECT_FALSE(resolved.isCheckingOspProfile);
    EXPECT_EQ(resolved.isOspProfileConfigAvailable, c.ospAvailable);
    EXPECT_EQ(resolved.supportsProfileConfig, c.supported);
    // The answered name replaces "old", whereas the unique id and the local index below must come
    // through unchanged: they identify the camera that was asked.
    EXPECT_EQ(resolved.selectedCameraDeviceName, QStringLiteral("CAM-A"));
    EXPECT_EQ(resolved.selectedCameraUniqueId, QStringLiteral("/dev/video0"));
    EXPECT_EQ(resolved.selectedLocalDeviceIndex, 3);
}

// The memory counts only while checking and with profile support. RememberedProfile2 therefore
// ends at profile 2, whereas NoLongerCheckingKeepsOwnChoice stays at its own profile 1 despite the
// same memory. Without support the result is the default with no index. An on-sensor choice,
// remembered or own, falls back to the default when the camera reports it unavailable.
INSTANTIATE_TEST_SUITE_P(
    SimulationCameraContext, SimulationCameraContextSelectionTest,
    ::testing::Values(
        SelectionCase{"RememberedOspButDisabled",
                      SimulationSlotConfigPreference{kOsp, {}},
                      true,
                      kDefault,
                      {},
                      false,
                      true,
                      kDefault,
                      {}},
        SelectionCase{"RememberedOspEnabled",
                      SimulationSlotConfigPreference{kOsp, {}},
                      true,
                      kDefault,
                      {},
                      true,
                      true,
                      kOsp,
                      {}},
        SelectionCase{"RememberedProfile2",
                      SimulationSlotConfigPreference{kProfile, 2},
                      true,
                      kDefault,
                      {},
                      false,
                      true,
                      kProfile,
                      2},
        SelectionCase{"NoLongerCheckingKeepsOwnChoice", SimulationSlotConfigPreference{kProfile, 2}, false,
                      kProfile, 1, true, true, kProfile, 1},
        SelectionCase{"RememberedIgnoredWithoutProfileSupport",
                      SimulationSlotConfigPreference{kProfile, 2},
                      true,
                      kProfile,
                      1,
                      true,
                      false,
                      kDefault,
                      {}},
        SelectionCase{
            "OwnOspFallsBackWhenUnavailable", std::nullopt, false, kOsp, {}, false, true, kDefault, {}},
        SelectionCase{"RememberedOspDropsOwnProfileIndex",
                      SimulationSlotConfigPreference{kOsp, {}},
                      true,
                      kProfile,
                      1,
                      true,
                      true,
                      kOsp,
                      {}},
        SelectionCase{"RememberedDefaultOverOwnProfile",
                      SimulationSlotConfigPreference{kDefault, {}},
                      true,
                      kProfile,
                      1,
                      true,
                      true,
                      kDefault,
                      {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulationCameraContextTest, PendingSelectionIsCheckingWithDefaultType) {
    SimulationSlotConfigPreferenceStore store;
    // A memory exists for the camera but must not show yet: it is applied only with the camera's
    // answer.
    store.set(QStringLiteral("CAM-A"), {kProfile, 2});
    const auto pending = ResolveSimulationSlotEditorSelectionUseCase(store).createPendingCameraSelection(
        QStringLiteral("CAM-A"), QStringLiteral("10.0.0.1"), std::nullopt);
    // Fields not set here keep their defaults, so the comparison also demands the default type, no
    // profile index, no local index and an availability that is still unknown. Profile support is
    // assumed until the answer says otherwise.
    SimulationSlotEditorSelectionResult expected;
    expected.selectedCameraUniqueId = QStringLiteral("10.0.0.1");
    expected.selectedCameraDeviceName = QStringLiteral("CAM-A");
    expected.supportsProfileConfig = true;
    expected.isCheckingOspProfile = true;
    EXPECT_EQ(pending, expected);
}

// ---- The capability check ----

// The flag it was asked for and the camera it was asked with.
class ContextOspProfiles final : public OspProfileRepository {
public:
    ZnOspProfileFlag flag = ZnOspProfileFlag::enabled;
    // Stays empty when the check ends before the flag is asked for, which the failure test relies
    // on.
    std::optional<OspProfileCameraContext> asked;
    QCoro::Task<ZnOspProfileFlag> getOspProfileFlag(OspProfileCameraContext context) override {
        asked = context;
        // Disabled for a camera that cannot have one, as the repository answers.
        const ZnOspProfileFlag answer = context.supportsOsp ? flag : ZnOspProfileFlag::disabled;
        co_return answer;
    }
    // Without a co_return this is no coroutine, so the throw happens at the call itself and not
    // when the task is awaited.
    QCoro::Task<void> setOspProfileFlag(OspProfileCameraContext, ZnOspProfileFlag) override {
        throw StateError(QStringLiteral("unused"));
    }
};

// Counts the calls that would open a camera; none is expected.
class ContextRefusingGateway final : public test::GatewayStub {
public:
    int inits = 0;
    // Not a coroutine either: the count goes up as soon as the call is made, even if nobody awaits
    // the result.
    QCoro::Task<ZnCameraHandle> initDevice(int) override {
        ++inits;
        throw notUsed();
    }
};

// The members depend on each other in declaration order: the repository refers to the log and the
// script, and the use case takes the gateway, both repositories and a lambda that captures this.
// Keep the use case last, and do not copy or move a rig, since the lambda would still point at the
// old one.
struct ContextRig {
    QStringList log;
    test::StreamScript script;
    test::StreamBralixRepository bralix{log, script};
    ContextOspProfiles osp;
    ContextRefusingGateway gateway;
    // Scan texts have the form "name (path)", and the position in the list is the local device
    // index that a reference must match.
    QStringList discovered{QStringLiteral("CAM-0 (/dev/video0)"), QStringLiteral("CAM-1 (/dev/video2)")};
    // The scan is handed over as a function, so the use case sees the list as it is when a check
    // runs and not as it was when the rig was built.
    ResolveSimulationCameraConfigContextUseCase resolve{gateway, bralix, osp, [this] { return discovered; }};
};

struct BralixContextCase {
    const char* name;
    BralixSystemStatus status;
    ZnOspProfileFlag flag;
    // The expected name: the one from the status, or the reference's fallback when the status has
    // an empty one.
    QString deviceName;
    bool available;
};
void PrintTo(const BralixContextCase& c, std::ostream* os) { *os << c.name; }

class SimulationCameraContextBralixTest : public ::testing::TestWithParam<BralixContextCase> {};

// Follows one network check: the status gives the name, the name and address form the camera
// context, and the flag is then asked for with that context. The fake keeps the context, so the
// test can look at what was passed on as well as at the result.
TEST_P(SimulationCameraContextBralixTest, NameFromStatusOrFallbackAndFlagThroughTheCameraContext) {
    const BralixContextCase& c = GetParam();
    ContextRig rig;
    rig.bralix.systemStatus = c.status;
    rig.osp.flag = c.flag;

    const auto context = test::await(rig.resolve(
        BralixSimulationCameraConfigRef{QStringLiteral("127.0.0.2"), 8080, QStringLiteral("fallback")}));

    // The middle value is true in every case: profile configurations are supported even where the
    // on-sensor profile is not available.
    EXPECT_EQ(context, (SimulationCameraConfigContext{c.deviceName, true, c.available}));
    // Has to be a fatal check, because the lines below dereference the optional.
    ASSERT_TRUE(rig.osp.asked);
    EXPECT_EQ(rig.osp.asked->id, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(rig.osp.asked->displayName(), c.deviceName + QStringLiteral(" (127.0.0.2)"));
    EXPECT_EQ(rig.osp.asked->cameraType(), CameraType::bralix);
    ASSERT_NE(rig.osp.asked->bralix(), nullptr);
    EXPECT_EQ(rig.osp.asked->bralix()->port, 8080);
    // Comparing the whole log shows that the status was requested once and that nothing else was
    // asked of the repository.
    EXPECT_EQ(rig.log, QStringList{QStringLiteral("bralix.system(127.0.0.2)")});
}

// enabledAndSave counts as available just like enabled. In the last case the flag is enabled too,
// but an uninitialised camera gives a context without on-sensor support, for which the fake
// repository answers disabled.
INSTANTIATE_TEST_SUITE_P(SimulationCameraContext, SimulationCameraContextBralixTest,
                         ::testing::Values(BralixContextCase{"Named",
                                                             {true, QStringLiteral("Bx-1")},
                                                             ZnOspProfileFlag::enabled,
                                                             QStringLiteral("Bx-1"),
                                                             true},
                                           BralixContextCase{"EmptyNameTakesFallback",
                                                             {true, QString()},
                                                             ZnOspProfileFlag::enabledAndSave,
                                                             QStringLiteral("fallback"),
                                                             true},
                                           BralixContextCase{"Disabled",
                                                             {true, QStringLiteral("Bx-1")},
                                                             ZnOspProfileFlag::disabled,
                                                             QStringLiteral("Bx-1"),
                                                             false},
                                           BralixContextCase{"UninitialisedHasNone",
                                                             {false, QStringLiteral("Bx-1")},
                                                             ZnOspProfileFlag::enabled,
                                                             QStringLiteral("Bx-1"),
                                                             false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulationCameraContextTest, BralixStatusFailureIsPassedOn) {
    ContextRig rig;
    // The script makes the status call itself fail, so the check has neither a name nor a context
    // to go on with.
    rig.script.fail(
        QStringLiteral("bralix.system"),
        std::make_exception_ptr(StateError(QStringLiteral("Failed to get Bralix system status"))));
    EXPECT_THROW(
        test::await(rig.resolve(BralixSimulationCameraConfigRef{QStringLiteral("127.0.0.2"), 8080, {}})),
        StateError);
    // The flag must not be asked for after a failed status, and the error has to reach the caller
    // instead of turning into "not available".
    EXPECT_FALSE(rig.osp.asked);
}

// A scan that changed since the camera was listed must not open whatever sits at the index now.
TEST(SimulationCameraContextTest, LocalCheckRefusesAnIndexNoLongerNamingTheCamera) {
    ContextRig rig;
    // The scan has two entries. Index 1 exists but is "CAM-1" at "/dev/video2", index 2 lies just
    // past the end, and -1 lies before the start. The first reference is the one that a plain
    // range check would let through.
    for (const LocalSimulationCameraConfigRef& ref :
         {LocalSimulationCameraConfigRef{1, QStringLiteral("/dev/video0"), QStringLiteral("CAM-0")},
          LocalSimulationCameraConfigRef{2, QStringLiteral("/dev/video4"), QStringLiteral("CAM-2")},
          LocalSimulationCameraConfigRef{-1, QStringLiteral("/dev/video0"), QStringLiteral("CAM-0")}}) {
        // Caught by hand because the message is compared as well; a failure for one reference
        // still lets the others run.
        try {
            test::await(rig.resolve(ref));
            ADD_FAILURE() << "resolved index " << ref.localDeviceIndex;
        } catch (const StateError& e) {
            // All three refusals carry the same text, including the one whose index is in range
            // but names another camera.
            EXPECT_EQ(
                errorText(e),
                QStringLiteral(
                    "Bad state: Local camera index is out of range. The device may have disconnected."));
        }
    }
    // The refusal has to come before the gateway is used, not from a camera that failed to open.
    EXPECT_EQ(rig.gateway.inits, 0);
}

// ---- The editor ----

TEST(SimulationEditorTest, EmptySlotGivesTheDefaultStateAndAsksNoCamera) {
    EditorRig rig;
    const auto editor = rig.editor(0);
    EXPECT_EQ(editor->state(), SimulationSlotEditorState{});
    // The context source is not asked at all, so an empty slot costs no camera access.
    EXPECT_TRUE(rig.contexts.asked.isEmpty());
}

TEST(SimulationEditorTest, SlotWithProfile2ChecksUntilTheCameraAnswers) {
    EditorRig rig;
    // The slot is filled before the editor exists, so the state comes from the editor's initial
    // baseline and not from a later change.
    rig.setSlot(editorReadySlot(0, editorLocalOption(1), kProfile, 2));
    const auto editor = rig.editor(0);

    // The whole state is compared, so fields left out here are checked too: the availability is
    // still unknown and there is no error message.
    SimulationSlotEditorState expected;
    expected.selectedCameraIndex = 1;
    expected.selectedCameraUniqueId = QStringLiteral("/dev/video2");
    expected.selectedCameraDeviceName = QStringLiteral("CAM-1");
    expected.selectedConfigType = kProfile;
    // The slot's profile is shown while the check is still running. An on-sensor configuration is
    // treated differently, as the cases further down show.
    expected.selectedProfileIndex = 2;
    expected.selectedLocalDeviceIndex = 1;
    expected.supportsProfileConfig = true;
    expected.isCheckingOspProfile = true;
    EXPECT_EQ(editor->state(), expected);
    // Building the editor asks for the slot's camera once, by its unique id.
    EXPECT_EQ(rig.contexts.asked, QStringList{QStringLiteral("/dev/video2")});

    rig.contexts.answer(QStringLiteral("/dev/video2"), editorContext(QStringLiteral("CAM-1"), false));
    expected.isCheckingOspProfile = false;
    // The availability moves from unknown to a definite false; the optional keeps these two apart.
    expected.isOspProfileConfigAvailable = false;
    // The answer reaches the editor asynchronously, hence the wait for the full expected state.
    EXPECT_TRUE(test::waitUntil([&] { return editor->state() == expected; }));
}

struct OspSlotCase {
    const char* name;
    // Whether the preferences hold the on-sensor profile for "CAM-0"; the slot itself is
    // configured with it in every case.
    bool remembered;
    bool enabled;
    // The type expected once the check has ended.
    SimulationConfigType settled;
};
void PrintTo(const OspSlotCase& c, std::ostream* os) { *os << c.name; }

class SimulationEditorOspSlotTest : public ::testing::TestWithParam<OspSlotCase> {};

// Whether the on-sensor profile is usable is open until the camera answers; only a remembered choice
// brings it back, and only when the camera reports it enabled.
TEST_P(SimulationEditorOspSlotTest, OspSlotStartsAtDefault) {
    const OspSlotCase& c = GetParam();
    EditorRig rig;
    if (c.remembered) rig.preferences.set(QStringLiteral("CAM-0"), {kOsp, {}});
    rig.setSlot(editorReadySlot(0, editorLocalOption(0), kOsp));
    const auto editor = rig.editor(0);
    // The slot runs the on-sensor profile, yet the editor shows the default until the answer is
    // in.
    EXPECT_EQ(editor->state().selectedConfigType, kDefault);
    EXPECT_TRUE(editor->state().isCheckingOspProfile);

    rig.contexts.answer(QStringLiteral("/dev/video0"), editorContext(QStringLiteral("CAM-0"), c.enabled));
    ASSERT_TRUE(test::waitUntil([&] { return !editor->state().isCheckingOspProfile; }));
    EXPECT_EQ(editor->state().selectedConfigType, c.settled);
    EXPECT_EQ(editor->state().isOspProfileConfigAvailable, c.enabled);
}

// The last case shows that the slot's own configuration is not enough: the camera reports the
// profile as enabled, but without a memory the editor stays at the default.
INSTANTIATE_TEST_SUITE_P(SimulationEditor, SimulationEditorOspSlotTest,
                         ::testing::Values(OspSlotCase{"RememberedAndEnabled", true, true, kOsp},
                                           OspSlotCase{"RememberedButDisabled", true, false, kDefault},
                                           OspSlotCase{"EnabledButNotRemembered", false, true, kDefault}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulationEditorTest, ChoosingACameraClearsTheErrorResetsTheTypeAndTheAnswerBringsBackTheMemory) {
    EditorRig rig;
    // The memory belongs to "CAM-2", which is chosen later; the slot starts with "CAM-0" at
    // profile 2. The two indexes differ, so a value left over from the slot cannot pass for the
    // remembered one.
    rig.preferences.set(QStringLiteral("CAM-2"), {kProfile, 1});
    rig.setSlot(editorReadySlot(0, editorLocalOption(0), kProfile, 2));
    const auto editor = rig.editor(0);
    // The first check is brought to its end, so the running check seen after the choice must be a
    // new one for the chosen camera.
    rig.contexts.answer(QStringLiteral("/dev/video0"), editorContext(QStringLiteral("CAM-0"), true));
    ASSERT_TRUE(test::waitUntil([&] { return !editor->state().isCheckingOspProfile; }));
    editor->showError(QStringLiteral("Camera already in use by slot 2"));

    editor->selectCamera(2);
    // Built from a default state, so the comparison also requires that the error text, the slot's
    // profile index 2 and the earlier availability are gone.
    SimulationSlotEditorState expected;
    expected.selectedCameraIndex = 2;
    expected.selectedCameraUniqueId = QStringLiteral("/dev/video4");
    expected.selectedCameraDeviceName = QStringLiteral("CAM-2");
    expected.selectedLocalDeviceIndex = 2;
    expected.supportsProfileConfig = true;
    expected.isCheckingOspProfile = true;
    EXPECT_EQ(editor->state(), expected);

    rig.contexts.answer(QStringLiteral("/dev/video4"), editorContext(QStringLiteral("CAM-2"), false));
    expected.isCheckingOspProfile = false;
    expected.isOspProfileConfigAvailable = false;
    // The remembered profile 1 appears together with the end of the check. It is used although the
    // on-sensor profile is unavailable, because a stored profile does not depend on that flag.
    expected.selectedConfigType = kProfile;
    expected.selectedProfileIndex = 1;
    EXPECT_TRUE(test::waitUntil([&] { return editor->state() == expected; }));

    // The memory counted once: a later rebuild keeps the user's own choice.
    editor->selectConfigType(kDefault);
    // A new camera list makes the editor work out its state again. If the memory were applied a
    // second time, the type would jump back to profile 1.
    rig.setCameras({editorLocalOption(0), editorLocalOption(1), editorLocalOption(2), editorLocalOption(3)});
    EXPECT_EQ(editor->state().selectedConfigType, kDefault);
    // The chosen camera is still in the list, so the rebuild must not start its check over.
    EXPECT_FALSE(editor->state().isCheckingOspProfile);
}

TEST(SimulationEditorTest, OspProfileIsRefusedWhileCheckingOrUnavailableAndAcceptedOnceEnabled) {
    EditorRig rig;
    const auto editor = rig.editor(0);
    editor->selectCamera(0);
    // The choice is dropped, not queued: the camera has not answered yet, and the type stays at
    // the default.
    editor->selectConfigType(kOsp);
    EXPECT_EQ(editor->state().selectedConfigType, kDefault);

    // This time the check ends with a definite no, so the second refusal comes from the answer and
    // not from waiting.
    rig.contexts.answer(QStringLiteral("/dev/video0"), editorContext(QStringLiteral("CAM-0"), false));
    ASSERT_TRUE(test::waitUntil([&] { return !editor->state().isCheckingOspProfile; }));
    editor->selectConfigType(kOsp);
    EXPECT_EQ(editor->state().selectedConfigType, kDefault);

    // A different camera starts its own check, and the refusal for the first one does not carry
    // over.
    editor->selectCamera(1);
    rig.contexts.answer(QStringLiteral("/dev/video2"), editorContext(QStringLiteral("CAM-1"), true));
    ASSERT_TRUE(test::waitUntil([&] { return !editor->state().isCheckingOspProfile; }));
    // Accepted because the check has ended and the camera reports the profile as enabled; both
    // conditions are needed.
    editor->selectConfigType(kOsp);
    EXPECT_EQ(editor->state().selectedConfigType, kOsp);
}

TEST(SimulationEditorTest, LeavingProfileAndComingBackLosesTheIndex) {
    EditorRig rig;
    const auto editor = rig.editor(0);
    editor->selectCamera(0);
    rig.contexts.answer(QStringLiteral("/dev/video0"), editorContext(QStringLiteral("CAM-0"), false));
    ASSERT_TRUE(test::waitUntil([&] { return !editor->state().isCheckingOspProfile; }));
    editor->selectConfigType(kProfile);
    editor->selectProfileIndex(1);
    EXPECT_EQ(editor->state().selectedProfileIndex, 1);

    // Leaving the profile type clears the index, so on return the user has to pick a profile again
    // and does not get number 1 back unasked.
    editor->selectConfigType(kDefault);
    editor->selectConfigType(kProfile);
    EXPECT_EQ(editor->state().selectedConfigType, kProfile);
    EXPECT_EQ(editor->state().selectedProfileIndex, std::nullopt);
}

TEST(SimulationEditorTest, ChoicesSurviveOtherSlotsAndDiscoveryButNotTheCameraLeavingTheList) {
    EditorRig rig;
    const auto editor = rig.editor(0);
    editor->selectCamera(1);
    rig.contexts.answer(QStringLiteral("/dev/video2"), editorContext(QStringLiteral("CAM-1"), false));
    ASSERT_TRUE(test::waitUntil([&] { return !editor->state().isCheckingOspProfile; }));
    editor->selectConfigType(kProfile);
    editor->selectProfileIndex(3);
    // A copy of the state, so that the later comparisons measure against the choices as they were
    // made.
    const SimulationSlotEditorState chosen = editor->state();

    // Slot 4 is not this editor's slot. The grid changed, but the baseline of slot 0 did not, so
    // the user's choices stay.
    rig.setSlot(editorReadySlot(4, editorLocalOption(2), kDefault));
    EXPECT_EQ(editor->state(), chosen);

    // A camera listed before it moves it down the list; the choice follows it.
    rig.setCameras({editorLocalOption(5), editorLocalOption(0), editorLocalOption(1)});
    // The camera at "/dev/video2" moves from position 1 to position 2. Only the list index
    // changes; the id, the local device index and profile 3 stay, which shows that the choice is
    // tied to the id.
    EXPECT_EQ(editor->state(), chosen.withSelectedCameraIndex(2));

    // Position 1 is now taken by another camera. The editor has to fall back to the empty state
    // and not adopt whichever camera stands at the old index.
    rig.setCameras({editorLocalOption(0), editorLocalOption(2)});
    EXPECT_EQ(editor->state(), SimulationSlotEditorState{});
}

TEST(SimulationEditorTest, ChangeOfTheSlotItselfReplacesTheChoicesWithItsBaseline) {
    EditorRig rig;
    const auto editor = rig.editor(0);
    editor->selectCamera(1);
    // The grid now puts camera 2 with profile 4 into the editor's own slot. That replaces the
    // user's unsaved choice of camera 1.
    rig.setSlot(editorReadySlot(0, editorLocalOption(2), kProfile, 4));
    EXPECT_EQ(editor->state().selectedCameraUniqueId, QStringLiteral("/dev/video4"));
    EXPECT_EQ(editor->state().selectedProfileIndex, 4);
}

TEST(SimulationEditorTest, FailedCheckCountsAsUnavailableEndsTheCheckAndShowsNothing) {
    EditorRig rig;
    // Both the memory and the slot ask for the on-sensor profile, so the editor would end there if
    // the failure counted as anything but unavailable.
    rig.preferences.set(QStringLiteral("CAM-1"), {kOsp, {}});
    rig.setSlot(editorReadySlot(0, editorLocalOption(1), kOsp));
    const auto editor = rig.editor(0);
    rig.contexts.fail(QStringLiteral("/dev/video2"), QStringLiteral("Failed to open camera (code: -5)"));

    ASSERT_TRUE(test::waitUntil([&] { return !editor->state().isCheckingOspProfile; }));
    // A definite false and not an unknown: the failed check has ended and will not be answered
    // later.
    EXPECT_EQ(editor->state().isOspProfileConfigAvailable, false);
    EXPECT_EQ(editor->state().selectedConfigType, kDefault);
    EXPECT_TRUE(editor->state().supportsProfileConfig);
    // No answer brought a name, so the one from the camera option stays.
    EXPECT_EQ(editor->state().selectedCameraDeviceName, QStringLiteral("CAM-1"));
    // The failure text from the camera is not passed to the user.
    EXPECT_EQ(editor->state().errorMessage, std::nullopt);
}

TEST(SimulationEditorTest, AnswerForAnEarlierChosenCameraIsNeverApplied) {
    EditorRig rig;
    rig.preferences.set(QStringLiteral("CAM-0"), {kOsp, {}});
    const auto editor = rig.editor(0);
    editor->selectCamera(0);
    editor->selectCamera(1);
    // The first camera's question is still open after the second choice, so the test can deliver
    // an answer that comes too late.
    ASSERT_EQ(rig.contexts.waiting(QStringLiteral("/dev/video0")), 1);

    rig.contexts.answer(QStringLiteral("/dev/video0"), editorContext(QStringLiteral("CAM-0"), true));
    // There is no change to wait for, because the point is that nothing happens; pending work gets
    // the chance to run before the state is read.
    test::settle();
    EXPECT_EQ(editor->state().selectedCameraUniqueId, QStringLiteral("/dev/video2"));
    // The late answer must not end the check either, since the second camera has not replied.
    EXPECT_TRUE(editor->state().isCheckingOspProfile);
    EXPECT_EQ(editor->state().selectedConfigType, kDefault);

    // The second camera answers under a new name, and the editor takes that name over. The memory
    // stored for "CAM-0" does not match it, so the type stays at the default although the profile
    // is enabled.
    rig.contexts.answer(QStringLiteral("/dev/video2"), editorContext(QStringLiteral("CAM-1 renamed"), true));
    ASSERT_TRUE(test::waitUntil([&] { return !editor->state().isCheckingOspProfile; }));
    EXPECT_EQ(editor->state().selectedCameraDeviceName, QStringLiteral("CAM-1 renamed"));
    EXPECT_EQ(editor->state().selectedConfigType, kDefault);
}

TEST(SimulationEditorTest, NetworkCameraIsAskedByAddressAndNoCameraClearsEverything) {
    EditorRig rig({editorLocalOption(0), editorBralixOption(QStringLiteral("127.0.0.2"))});
    const auto editor = rig.editor(0);
    editor->selectCamera(1);
    // The unique id of a network option is its address, and that is also the key of the question.
    EXPECT_EQ(rig.contexts.asked, QStringList{QStringLiteral("127.0.0.2")});
    EXPECT_EQ(editor->state().selectedLocalDeviceIndex, std::nullopt);
    rig.contexts.answer(QStringLiteral("127.0.0.2"), editorContext(QStringLiteral("bx"), true));
    // The availability is optional, so comparing with true holds only once the answer has arrived
    // and is positive.
    ASSERT_TRUE(test::waitUntil([&] { return editor->state().isOspProfileConfigAvailable == true; }));

    // The list has two entries, so index 7 is ignored and the earlier choice stays. Choosing no
    // camera, in contrast, resets the whole state.
    editor->selectCamera(7);
    EXPECT_EQ(editor->state().selectedCameraIndex, 1);
    editor->selectCamera(std::nullopt);
    EXPECT_EQ(editor->state(), SimulationSlotEditorState{});
}

TEST(SimulationEditorTest, QueryNamesTheCameraTheWayItIsReached) {
    // The reference is a variant over the two kinds of camera, so each comparison checks the
    // chosen kind as well as its values.
    const auto local = SimulationSlotEditorCameraContextQuery::fromCameraOption(
        editorLocalOption(3), QStringLiteral("/dev/video6"));
    EXPECT_EQ(local.toCameraConfigRef(), SimulationCameraConfigRef(LocalSimulationCameraConfigRef{
                                             3, QStringLiteral("/dev/video6"), QStringLiteral("CAM-3")}));
    const auto bralix = SimulationSlotEditorCameraContextQuery::fromCameraOption(
        editorBralixOption(QStringLiteral("127.0.0.3"), QStringLiteral("Bx")), QStringLiteral("127.0.0.3"));
    // The port is not in the unique id; it comes from the option's device record.
    EXPECT_EQ(bralix.toCameraConfigRef(), SimulationCameraConfigRef(BralixSimulationCameraConfigRef{
                                              QStringLiteral("127.0.0.3"), 8080, QStringLiteral("Bx")}));
    // A network option whose record is not a camera record has no address to ask.
    CrossFeatureCameraOption bare = editorBralixOption(QStringLiteral("127.0.0.4"));
    // The option is still marked as a network camera while its record is now a local one.
    bare.identity =
        std::make_shared<const DiscoveredLocalCamera>(QStringLiteral("x"), QStringLiteral("/dev/x"));
    // The result is empty: the query neither guesses an address from the id nor switches to a
    // local reference.
    EXPECT_EQ(SimulationSlotEditorCameraContextQuery::fromCameraOption(bare, QStringLiteral("127.0.0.4"))
                  .toCameraConfigRef(),
              std::nullopt);
}

// ---- Option lists ----

SimulationSlotList optionListsSlots(
    std::initializer_list<std::shared_ptr<const SimulationSlotEntity>> configured) {
    // Starts from a full pool of empty slots and puts each given slot at its own index, so the
    // position in the list and slotIndex() always agree. Of two slots with the same index the
    // later one wins.
    SimulationSlotList pool = test::emptySlots();
    for (const auto& slot : configured) pool[slot->slotIndex()] = slot;
    return pool;
}

TEST(SimulationOptionListsTest, CameraOfAnotherSlotIsMarkedInUseWithThatSlotsNumber) {
    const QList<CrossFeatureCameraOption> options{editorLocalOption(0), editorLocalOption(1)};
    const QStringList names{QStringLiteral("CAM-0"), QStringLiteral("CAM-1")};
    const auto pool = optionListsSlots({editorReadySlot(0, options[0], kDefault)});

    const auto slot1 = SimulationCameraDropdownViewModel::from(1, options, names, false, pool);
    // Camera 0 sits in slot index 0, so seen from slot 1 it is marked as in use by "slot 1",
    // counted from 1.
    EXPECT_EQ(slot1.displayNames(),
              (QStringList{QStringLiteral("CAM-0 [in use - slot 1]"), QStringLiteral("CAM-1")}));
    EXPECT_EQ(slot1.disabledIndexes, QSet<int>{0});
    EXPECT_TRUE(slot1.items[0].isInUse);
    EXPECT_EQ(slot1.hintText, QStringLiteral("Select Camera"));
    // One entry is disabled, but the list as a whole can still be used.
    EXPECT_FALSE(slot1.isDisabled);

    // Seen from slot 0 the same camera is its own, so it stays selectable and carries no mark.
    const auto slot0 = SimulationCameraDropdownViewModel::from(0, options, names, false, pool);
    EXPECT_EQ(slot0.displayNames(), names);
    EXPECT_TRUE(slot0.disabledIndexes.isEmpty());
    EXPECT_EQ(slot0.indexOfCameraUniqueId(QStringLiteral("/dev/video2")), 1);
    // An id that is not listed gives no index; it does not fall back to the first entry.
    EXPECT_EQ(slot0.indexOfCameraUniqueId(QStringLiteral("/dev/video9")), std::nullopt);
}

TEST(SimulationOptionListsTest, HiddenSlotsAndAssignmentsUnderWayCountAsInUse) {
    const QList<CrossFeatureCameraOption> options{editorLocalOption(0), editorLocalOption(1),
                                                  editorLocalOption(2)};
    const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // The layout shows four slots, so slot 5 is hidden, but it still holds camera A.
    const SimulationState grid(SimulationLayoutType::simulation4,
                               optionListsSlots({editorReadySlot(5, options[0], kDefault)}));
    // Slot 2 is being given camera C; the asking slot's own assignment does not count.
    const SimulationSlotAssigningLookup assigning = [](const QString& id, int slot) -> std::optional<int> {
        // The lookup gets the camera's id and the asking slot. It names slot 2 for camera C unless
        // slot 2 itself is asking.
        if (id == QStringLiteral("/dev/video4") && slot != 2) return 2;
        return std::nullopt;
    };

    const auto list =
        SimulationCameraDropdownViewModel::from(1, options, names, false, grid.slotList(), assigning);
    // Seen from slot 1, A is held by hidden slot 5 and C is on its way to slot 2. Counted from 1,
    // these read "slot 6" and "slot 3".
    EXPECT_EQ(list.displayNames(), (QStringList{QStringLiteral("A [in use - slot 6]"), QStringLiteral("B"),
                                                QStringLiteral("C [in use - slot 3]")}));
    EXPECT_EQ(list.disabledIndexes, (QSet<int>{0, 2}));
    const auto own =
        SimulationCameraDropdownViewModel::from(2, options, names, false, grid.slotList(), assigning);
    // Slot 2 does not block itself from the camera it is being given, so only A at index 0 remains
    // disabled.
    EXPECT_EQ(own.disabledIndexes, QSet<int>{0});
}

TEST(SimulationOptionListsTest, EmptyListIsDisabledAndLoadsOnlyWhileTheScanRuns) {
    const auto loading = SimulationCameraDropdownViewModel::from(0, {}, {}, true, test::emptySlots());
    EXPECT_EQ(loading.hintText, QStringLiteral("No cameras available"));
    EXPECT_TRUE(loading.isDisabled);
    EXPECT_TRUE(loading.isLoading);
    // Loading needs both an empty list and a running scan. Here the scan is idle; in the next
    // check it runs but a camera is already listed.
    EXPECT_FALSE(SimulationCameraDropdownViewModel::from(0, {}, {}, false, test::emptySlots()).isLoading);
    EXPECT_FALSE(SimulationCameraDropdownViewModel::from(0, {editorLocalOption(0)}, {QStringLiteral("A")},
                                                         true, test::emptySlots())
                     .isLoading);
}

TEST(SimulationOptionListsTest, CameraListFollowsTheGrid) {
    EditorRig rig;
    const auto list = rig.cameraList(1);
    EXPECT_TRUE(list->state().disabledIndexes.isEmpty());
    // The list was built before this change, so the new label shows that it listens to the grid
    // and is not just computed once.
    rig.setSlot(editorReadySlot(7, editorLocalOption(2), kDefault));
    EXPECT_EQ(list->state().items[2].label, QStringLiteral("CAM-2 [in use - slot 8]"));
    // Emptying the slot takes the mark away again, and the plain name returns.
    rig.setSlot(SimulationSlotEntity::empty(7));
    EXPECT_EQ(list->state().items[2].label, QStringLiteral("CAM-2"));
}

TEST(SimulationOptionListsTest, ProfilesListedInOrderWithIncompleteOnesDisabled) {
    // "Night" has an open "width" entry and counts as incomplete. It keeps its place in the list,
    // so index 1 still means the second profile, but it cannot be chosen.
    const auto both = SimulationProfileDropdownViewModel::fromProfiles(
        {test::assignProfile(QStringLiteral("Day")),
         MinimalProfile{QStringLiteral("Night"), {QStringLiteral("width")}, {}}});
    EXPECT_EQ(both.displayNames(), (QStringList{QStringLiteral("Day"), QStringLiteral("Night")}));
    EXPECT_EQ(both.disabledIndexes, QSet<int>{1});
    EXPECT_FALSE(both.items[0].isDisabled);
    EXPECT_EQ(both.hintText, QStringLiteral("Select Profile"));
    // One usable profile is enough to keep the list enabled.
    EXPECT_FALSE(both.isDisabled);

    const auto none = SimulationProfileDropdownViewModel::fromProfiles({});
    EXPECT_EQ(none.hintText, QStringLiteral("No profiles available"));
    EXPECT_TRUE(none.isDisabled);
    // A failed load has its own hint, so the user can tell it from a camera that simply has no
    // profiles.
    EXPECT_EQ(SimulationProfileDropdownViewModel::failedToLoad().hintText,
              QStringLiteral("Failed to load profiles"));
    EXPECT_TRUE(SimulationProfileDropdownViewModel::failedToLoad().isDisabled);
}

// Fails every load, as a broken profiles file does.
class OptionListsBrokenProfiles final : public ProfileRepository {
public:
    // Counts the load attempts, which shows later that a list without a device name does not load
    // at all.
    int loads = 0;
    // Not a coroutine, so the count and the throw both happen at the call itself.
    QCoro::Task<ProfileCollection> loadProfileCollection(QString) override {
        ++loads;
        throw StateError(QStringLiteral("broken"));
    }
    QCoro::Task<ProfileCollection> saveProfileCollection(ProfileCollection) override {
        throw StateError("unused");
    }
    QCoro::Task<ProfileCollection> addProfile(QString, QString) override { throw StateError("unused"); }
    QCoro::Task<ProfileCollection> addCompleteProfileAsDefault(QString, CompleteProfile) override {
        throw StateError("unused");
    }
    QCoro::Task<ProfileCollection> updateProfile(QString, qint64, Profile) override {
        throw StateError("unused");
    }
    QCoro::Task<ProfileCollection> setDefaultProfile(QString, qint64) override { throw StateError("unused"); }
    QCoro::Task<ProfileCollection> deleteProfile(QString, qint64) override { throw StateError("unused"); }
};

TEST(SimulationOptionListsTest, ProfileListLoadsByDeviceNameWithoutEvents) {
    test::AssignProfileStore store;
    // The collection is stored under the device name, the same key the list is given below.
    store.collections.insert(
        QStringLiteral("CAM-0"),
        ProfileCollection{QStringLiteral("CAM-0"), {test::assignProfile(QStringLiteral("Day"))}, 0});
    LoadProfileCollectionUseCase load(store, EventBus::instance());
    OptionListsBrokenProfiles broken;
    LoadProfileCollectionUseCase loadBroken(broken, EventBus::instance());
    int events = 0;
    QObject context;
    // Subscribed before any list is made and to the base event type, so an event from either the
    // good or the failing load would be counted.
    EventBus::instance().on<BaseEvent>(&context, [&](std::shared_ptr<const BaseEvent>) { ++events; });

    SimulationProfileSelectionNotifier listed(QStringLiteral("CAM-0"), load);
    ASSERT_TRUE(test::waitUntil([&] { return listed.state().hasValue(); }));
    EXPECT_EQ(listed.state().value().displayNames(), QStringList{QStringLiteral("Day")});

    SimulationProfileSelectionNotifier failed(QStringLiteral("CAM-0"), loadBroken);
    // The failure arrives as a value, the "failed to load" list, and not as an error state, so the
    // wait is for a value here too.
    ASSERT_TRUE(test::waitUntil([&] { return failed.state().hasValue(); }));
    EXPECT_EQ(failed.state().value(), SimulationProfileDropdownViewModel::failedToLoad());

    // A name that is unset and one that is empty are treated alike. The value is there right after
    // construction, so no wait is needed.
    for (const std::optional<QString>& name : {std::optional<QString>{}, std::optional<QString>{QString()}}) {
        SimulationProfileSelectionNotifier noName(name, loadBroken);
        ASSERT_TRUE(noName.state().hasValue());
        EXPECT_TRUE(noName.state().value().items.isEmpty());
        // With no camera chosen the hint stays empty, which differs from both "No profiles
        // available" and the failure hint.
        EXPECT_TRUE(noName.state().value().hintText.isEmpty());
        EXPECT_TRUE(noName.state().value().isDisabled);
    }
    // The single attempt comes from the "CAM-0" list above; the two lists without a name share the
    // same failing repository and never called it.
    EXPECT_EQ(broken.loads, 1);
    // Events could still be on their way, so pending work runs before the count is checked.
    test::settle();
    EXPECT_EQ(events, 0);
}

struct MatchingCase {
    const char* name;
    SimulationSlotCameraDialogMode mode;
    // Index into the test's camera list; it may lie outside it.
    int selected;
    QList<int> affected;
};
void PrintTo(const MatchingCase& c, std::ostream* os) { *os << c.name; }

class SimulationOptionListsMatchingTest : public ::testing::TestWithParam<MatchingCase> {};

// Cameras "HZA-AR0144-C-<n>" share a product; "HZB" does not. Slot 1 edits or adds; slot 6 is hidden
// by the 2 x 2 layout.
TEST_P(SimulationOptionListsMatchingTest, AffectedSlots) {
    const MatchingCase& c = GetParam();
    // Indexes 0, 1, 2 and 4 share a product, 3 is of another one, and 5 is a network camera. Cases
    // refer to these positions.
    const QList<CrossFeatureCameraOption> options{editorLocalOption(0, QStringLiteral("HZA-AR0144-C-1")),
                                                  editorLocalOption(1, QStringLiteral("HZA-AR0144-C-2")),
                                                  editorLocalOption(2, QStringLiteral("HZA-AR0144-C-3")),
                                                  editorLocalOption(3, QStringLiteral("HZB-AR0822-C-4")),
                                                  editorLocalOption(4, QStringLiteral("HZA-AR0144-C-5")),
                                                  editorBralixOption(QStringLiteral("127.0.0.2"))};
    QStringList names;
    for (const auto& o : options) names << o.displayName;
    // Camera 2 is in slot 0, camera 3 in slot 3 and camera 4 in hidden slot 6. Of the visible
    // slots only 1 and 2 are empty, and camera 1 is the only other free camera sharing camera 0's
    // product.
    const SimulationState grid(
        SimulationLayoutType::simulation4,
        optionListsSlots({editorReadySlot(0, options[2], kDefault), editorReadySlot(6, options[4], kDefault),
                          editorReadySlot(3, options[3], kDefault)}));
    // The list is built from the same grid, so its in-use marks agree with the slots the plans
    // look at.
    const auto cameras = SimulationCameraDropdownViewModel::from(1, options, names, false, grid.slotList());
    SimulationSlotEditorState editor;
    // The plan is driven by the chosen index alone; the rest of the editor state stays at its
    // defaults.
    editor.selectedCameraIndex = c.selected;
    const PlanMatchingLocalCameraSlotConfigUpdatesUseCase planUpdates;
    const PlanMatchingLocalCameraSlotAssignmentsUseCase planAssignments;

    const auto vm =
        planSimulationMatchingCameraAction({1, c.mode}, editor, cameras, grid, planUpdates, planAssignments);
    EXPECT_EQ(vm.mode, c.mode);
    EXPECT_EQ(vm.affectedSlotIndexes, c.affected);
    EXPECT_EQ(vm.hasAffectedCameras(), !c.affected.isEmpty());
}

// Editing with camera 0 finds its product in slots 0 and 6 and skips slot 3. Editing with camera 3
// finds nothing, although slot 3 holds that very camera. A network camera has no matches in either
// mode, and index 9 in a list of six gives an empty result instead of reading past the end.
INSTANTIATE_TEST_SUITE_P(
    SimulationOptionLists, SimulationOptionListsMatchingTest,
    ::testing::Values(
        // Edit: every slot of the whole pool with a camera of the product, the hidden one too.
        MatchingCase{"EditWholePool", SimulationSlotCameraDialogMode::edit, 0, {0, 6}},
        // Add: the free camera of the product (camera 1) into the first visible empty slot other than 1.
        MatchingCase{"AddVisibleOthers", SimulationSlotCameraDialogMode::add, 0, {2}},
        MatchingCase{"OtherProductHasNone", SimulationSlotCameraDialogMode::edit, 3, {}},
        MatchingCase{"NetworkCameraEdit", SimulationSlotCameraDialogMode::edit, 5, {}},
        MatchingCase{"NetworkCameraAdd", SimulationSlotCameraDialogMode::add, 5, {}},
        MatchingCase{"IndexOutsideList", SimulationSlotCameraDialogMode::add, 9, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv

/*
 * Checks the camera assignment dialog in parts, on hand-made view models and without a provider
 * container: its texts, its validation function and its body widget. Small builders supply a
 * camera list, a profile list and an editor state, and the tests refer to their entries by
 * position. A widget test puts these into a model, passes it to the body with setModel and reads
 * the widgets back. Presses travel the other way, through callbacks that BodyRig only records, so
 * a press never changes the model and the test has to set the next one itself.
 */
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "features/simulation/grid/domain/entities/simulation_state.h"
#include "features/simulation/grid/domain/usecases/add_matching_local_cameras_to_empty_slots_usecase.h"
#include "features/simulation/grid/domain/usecases/update_matching_local_camera_configurations_usecase.h"
#include "features/simulation/grid/presentation/view_models/available_cameras_dialog_model.h"
#include "features/simulation/grid/presentation/widgets/available_cameras_dialog.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/common/kit_marks.h"
#include "presentation/widgets/dialogs/components/radio_option_card.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "presentation/widgets/settings/settings_checkbox_option.h"
#include "simulation_test_support.h"

namespace zv {
namespace {

using Mode = SimulationSlotCameraDialogMode;

// The id doubles as the device path of a local camera or the address of a network one, and the
// label fills both the name and the display name. The identity's class has to agree with the
// camera type, which is why the two kinds are built in separate branches.
SimulationCameraDropdownItemViewModel item(const QString& id, const QString& label, bool inUse = false,
                                           CameraType type = CameraType::local) {
    CrossFeatureCameraOption option;
    option.id = id;
    option.name = label;
    option.displayName = label;
    option.cameraType = type;
    if (type == CameraType::local) {
        option.identity = std::make_shared<const DiscoveredLocalCamera>(label, id);
        // The same for each local item made here, so these tests tell cameras apart by list
        // position or id, not by discovery index.
        option.discoveryIndex = 4;
    } else {
        option.identity = test::simBralixCamera(id);
    }
    return {option, label, inUse};
}

// Position matters to the tests: 0 is a free local camera, 1 a local camera in use by another
// slot, 2 a free network camera. Index 3 is the first one outside the list.
SimulationCameraDropdownViewModel cameraList() {
    SimulationCameraDropdownViewModel list;
    list.items = {item("/dev/video0", "CAM-0"), item("/dev/video2", "CAM-2 [in use - slot 2]", true),
                  item("127.0.0.2", "bralix (127.0.0.2)", false, CameraType::bralix)};
    // Kept in step by hand with the in-use flag of item 1. A change in the order of the items has
    // to be made here too.
    list.disabledIndexes = {1};
    list.hintText = QStringLiteral("Select Camera");
    list.isDisabled = false;
    return list;
}

// Index 0 is a complete profile and index 1 an incomplete one, marked by the true flag and listed
// as disabled as well. Index 2 lies outside the list.
SimulationProfileDropdownViewModel profileList() {
    SimulationProfileDropdownViewModel list;
    list.items = {{QStringLiteral("Day"), false}, {QStringLiteral("Broken"), true}};
    list.disabledIndexes = {1};
    list.hintText = QStringLiteral("Select Profile");
    list.isDisabled = false;
    return list;
}

// The state after a finished check that found everything supported, so a test spoils just the
// field it is about. The index is not checked against any list, which lets chosen(3) stand for a
// stale choice. The camera's unique id stays unset, and tests that depend on it fill it in.
SimulationSlotEditorState chosen(std::optional<int> camera,
                                 SimulationConfigType type = SimulationConfigType::defaultConfig) {
    SimulationSlotEditorState state;
    state.selectedCameraIndex = camera;
    state.selectedConfigType = type;
    state.supportsProfileConfig = true;
    state.isOspProfileConfigAvailable = true;
    return state;
}

// Slot indexes count from 0 and the texts from 1, so index 6 reads as Slot 7. The second argument
// of matchingDescription is a number of cameras, and 1 takes the singular.
TEST(SimulationDialogTest, TextsNameTheSlotFromOne) {
    EXPECT_EQ(AvailableCamerasDialogTexts::title(Mode::add, 0), "Add Camera to Slot 1");
    EXPECT_EQ(AvailableCamerasDialogTexts::title(Mode::edit, 6), "Edit Configuration for Slot 7");
    EXPECT_EQ(AvailableCamerasDialogTexts::replacementWarning(2),
              "This will replace the current camera in Slot 3.");
    EXPECT_EQ(AvailableCamerasDialogTexts::matchingDescription(Mode::add, 3),
              "Add 3 unassigned matching cameras to available slots.");
    EXPECT_EQ(AvailableCamerasDialogTexts::matchingDescription(Mode::add, 1),
              "Add 1 unassigned matching camera to available slots.");
    EXPECT_EQ(AvailableCamerasDialogTexts::matchingDescription(Mode::edit, 1),
              "Update the configuration for 1 matching camera in other slots.");
    EXPECT_EQ(AvailableCamerasDialogTexts::matchingDescription(Mode::edit, 2),
              "Update the configuration for 2 matching cameras in other slots.");
    EXPECT_EQ(AvailableCamerasDialogTexts::confirmLabel(Mode::add), "Add Camera");
    EXPECT_EQ(AvailableCamerasDialogTexts::confirmLabel(Mode::edit), "Save Changes");
}

// Validation returns a variant, either the text of the refusal or the chosen camera's item. Each
// row gives an editor state and a profile list, and a row without an error expects the item.
TEST(SimulationDialogTest, ValidationRefusesWithTheFiveTexts) {
    using Profiles = std::optional<SimulationAsyncValue<SimulationProfileDropdownViewModel>>;
    // The three states a profile list can arrive in. Loading and failed lead to the same refusal,
    // and the error's own text "x" does not reach the user. A row with no list at all shows that
    // the configuration type does not need one.
    const Profiles loaded = SimulationAsyncValue<SimulationProfileDropdownViewModel>::data(profileList());
    const Profiles loading = SimulationAsyncValue<SimulationProfileDropdownViewModel>::loading();
    const Profiles failed =
        SimulationAsyncValue<SimulationProfileDropdownViewModel>::error(QStringLiteral("x"));

    // A check under way has no answer yet, so the availability is cleared along with raising the
    // flag. The expected text asks the user to wait instead of to save a profile.
    auto checking = chosen(0, SimulationConfigType::ospProfile);
    checking.isCheckingOspProfile = true;
    checking.isOspProfileConfigAvailable.reset();
    auto ospOff = chosen(0, SimulationConfigType::ospProfile);
    ospOff.isOspProfileConfigAvailable = false;
    // Availability stays true here, so the refusal can come only from the missing profile support.
    // It shares its text with the row where the profile is off.
    auto noSupport = chosen(0, SimulationConfigType::ospProfile);
    noSupport.supportsProfileConfig = false;
    // The index refers to profileList(): 0 is accepted, 1 is incomplete and 2 is past the end. The
    // last two get the same text as no index at all.
    auto profile = [](std::optional<int> index) {
        auto s = chosen(0, SimulationConfigType::profile);
        s.selectedProfileIndex = index;
        return s;
    };
    const struct {
        const char* name;
        SimulationSlotEditorState state;
        Profiles profiles;
        std::optional<QString> error;
    } cases[] = {
        {"no camera", chosen(std::nullopt), loaded, "Please select a camera"},
        {"camera outside the list", chosen(3), loaded, "Please select a camera"},
        {"camera in use", chosen(1), loaded, "Please select a camera"},
        {"default", chosen(0), std::nullopt, std::nullopt},
        {"network camera, default", chosen(2), std::nullopt, std::nullopt},
        {"on-sensor while checking", checking, loaded, "Checking OSP Profile, please wait."},
        {"on-sensor disabled", ospOff, loaded, "Please save OSP Profile first"},
        {"on-sensor without profile support", noSupport, loaded, "Please save OSP Profile first"},
        {"on-sensor enabled", chosen(0, SimulationConfigType::ospProfile), std::nullopt, std::nullopt},
        {"profile not picked", profile(std::nullopt), loaded, "Please select a profile"},
        {"profile list still loading", profile(0), loading, "Failed to load profiles"},
        {"profile list failed", profile(0), failed, "Failed to load profiles"},
        {"profile outside the list", profile(2), loaded, "Please select a profile"},
        {"incomplete profile", profile(1), loaded, "Please select a profile"},
        {"complete profile", profile(0), loaded, std::nullopt},
    };
    for (const auto& c : cases) {
        // Puts the row's name into a failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        const auto result = validateAvailableCamerasSelection(c.state, cameraList(), c.profiles);
        if (c.error) {
            // Asserted before std::get, which throws when the variant holds the other alternative.
            ASSERT_TRUE(std::holds_alternative<QString>(result));
            EXPECT_EQ(std::get<QString>(result), *c.error);
        } else {
            ASSERT_TRUE(std::holds_alternative<SimulationCameraDropdownItemViewModel>(result));
            // The list is built a second time here, so the comparison relies on separately made
            // items with the same values being equal. Accepted rows always have a camera index,
            // which makes the dereference valid; for the network row it is 2.
            EXPECT_EQ(std::get<SimulationCameraDropdownItemViewModel>(result),
                      cameraList().items.at(*c.state.selectedCameraIndex));
        }
    }
}

// A shown dialog body together with a record of what its presses report. The callbacks capture
// this, so a rig has to stay where it was built. The body is declared last and is therefore
// destroyed first, before the vectors its callbacks write to.
struct BodyRig {
    explicit BodyRig(Mode mode, int slot = 2) {
        AvailableCamerasDialogCallbacks callbacks;
        callbacks.selectConfigType = [this](SimulationConfigType t) { types.push_back(t); };
        callbacks.setApplyToMatching = [this](bool v) { flags.push_back(v); };
        body = std::make_unique<AvailableCamerasDialogBody>(slot, mode, callbacks);
        // QWidget::isVisible is true only while the widget's parents are shown too, so without
        // this each visibility check on a part of the body would be false.
        body->show();
    }
    std::vector<SimulationConfigType> types;
    std::vector<bool> flags;
    std::unique_ptr<AvailableCamerasDialogBody> body;
};

TEST(SimulationDialogTest, TitleConfirmLabelAndErrorLine) {
    BodyRig add(Mode::add, 0);
    EXPECT_EQ(add.body->titleLabel()->text(), "Add Camera to Slot 1");
    EXPECT_EQ(add.body->confirmButton()->params().text, "Add Camera");
    // The error line's space is kept empty, so that a reason does not move the dialog.
    EXPECT_TRUE(add.body->errorText()->text().isEmpty());
    // Measured before any model is set, as the height to compare with once the error text is
    // there.
    const int heightWithout = add.body->sizeHint().height();
    AvailableCamerasDialogModel model;
    model.cameras = cameraList();
    model.editor = chosen(std::nullopt);
    model.editor.errorMessage = QStringLiteral("Please select a camera");
    add.body->setModel(model);
    EXPECT_EQ(add.body->errorText()->text(), "Please select a camera");
    EXPECT_EQ(add.body->sizeHint().height(), heightWithout);
    EXPECT_EQ(add.body->cameraDropdown()->config().items, cameraList().displayNames());
    // The in-use camera stays in the list, but cannot be picked.
    EXPECT_TRUE(add.body->cameraDropdown()->config().isItemDisabled(1));

    BodyRig edit(Mode::edit, 4);
    EXPECT_EQ(edit.body->titleLabel()->text(), "Edit Configuration for Slot 5");
    EXPECT_EQ(edit.body->confirmButton()->params().text, "Save Changes");
}

// "Profile" is offered only when the chosen camera has stored profiles (or while they load).
TEST(SimulationDialogTest, ProfileIsOfferedOnlyWithProfilesToChoose) {
    // One body takes all four models in turn, so the rows also cover the change from one state to
    // the next: "Profile" has to come back after the row that took it away.
    BodyRig add(Mode::add, 0);
    // A list that was read and turned out empty, which is different from one not read yet: only
    // this one withdraws the option.
    SimulationProfileDropdownViewModel none;
    none.hintText = QStringLiteral("No profiles available");
    none.isDisabled = true;
    const struct {
        const char* name;
        std::optional<SimulationAsyncValue<SimulationProfileDropdownViewModel>> profiles;
        bool offered;
    } cases[] = {
        {"not read yet", std::nullopt, true},
        {"loading", SimulationAsyncValue<SimulationProfileDropdownViewModel>::loading(), true},
        {"none stored", SimulationAsyncValue<SimulationProfileDropdownViewModel>::data(none), false},
        {"stored", SimulationAsyncValue<SimulationProfileDropdownViewModel>::data(profileList()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AvailableCamerasDialogModel model;
        model.cameras = cameraList();
        model.editor = chosen(0);
        model.profiles = c.profiles;
        add.body->setModel(model);
        EXPECT_EQ(add.body->isConfigOptionEnabled(SimulationConfigType::profile), c.offered);
        EXPECT_TRUE(add.body->isConfigOptionEnabled(SimulationConfigType::defaultConfig));
    }
}

// One body passes through the option's three states: refused, being checked, available. The
// recorded presses add up over all of them.
TEST(SimulationDialogTest, OnSensorOptionIsGreyWithItsReasonOnHover) {
    BodyRig rig(Mode::add);
    AvailableCamerasDialogModel model;
    model.cameras = cameraList();
    model.editor = chosen(0);
    // An explicit false is the answer of a finished check. An unset value, used further down,
    // means there is no answer yet.
    model.editor.isOspProfileConfigAvailable = false;
    rig.body->setModel(model);
    EXPECT_FALSE(rig.body->isConfigOptionEnabled(SimulationConfigType::ospProfile));
    EXPECT_TRUE(rig.body->isConfigOptionEnabled(SimulationConfigType::defaultConfig));
    EXPECT_TRUE(rig.body->isConfigOptionEnabled(SimulationConfigType::profile));
    // The tooltip exists only while there is a reason to show, so the pointer is asserted before
    // its text is read.
    ASSERT_NE(rig.body->ospTooltip(), nullptr);
    EXPECT_EQ(rig.body->ospTooltip()->params().message, "Please save OSP Profile first");
    // A press on the grey option chooses nothing.
    QTest::mouseClick(rig.body->configOption(SimulationConfigType::ospProfile)->radioMark(), Qt::LeftButton);
    EXPECT_TRUE(rig.types.empty());

    // While the camera is checked: the dropdown spins and the hover says so.
    model.editor.isCheckingOspProfile = true;
    // Clearing the old answer makes this a check in progress, and the hover text changes from the
    // reason to the progress message.
    model.editor.isOspProfileConfigAvailable.reset();
    rig.body->setModel(model);
    EXPECT_TRUE(rig.body->cameraDropdown()->isSpinnerVisible());
    EXPECT_EQ(rig.body->ospTooltip()->params().message, "Checking OSP Profile...");

    // Enabled: no hover text, and a press chooses it.
    model.editor.isCheckingOspProfile = false;
    model.editor.isOspProfileConfigAvailable = true;
    rig.body->setModel(model);
    EXPECT_EQ(rig.body->ospTooltip(), nullptr);
    // Asserted before the press, so that an option still grey is reported here and not as a
    // missing callback.
    ASSERT_TRUE(rig.body->isConfigOptionEnabled(SimulationConfigType::ospProfile));
    QTest::mouseClick(rig.body->configOption(SimulationConfigType::ospProfile)->radioMark(), Qt::LeftButton);
    // Exactly one entry: the earlier press on the grey option left nothing behind.
    EXPECT_EQ(rig.types, std::vector<SimulationConfigType>{SimulationConfigType::ospProfile});
}

// The warning depends on the mode and on whether the chosen camera's id differs from the id of the
// camera in the slot.
TEST(SimulationDialogTest, ReplacementWarningOnlyForAnotherCameraInEditMode) {
    BodyRig rig(Mode::edit, 2);
    AvailableCamerasDialogModel model;
    model.cameras = cameraList();
    model.slotCameraId = QStringLiteral("/dev/video0");
    model.editor = chosen(2);
    // Set by hand to the id of item 2, because chosen() fills in only the index.
    model.editor.selectedCameraUniqueId = QStringLiteral("127.0.0.2");
    rig.body->setModel(model);
    EXPECT_TRUE(rig.body->replacementWarning()->isVisible());
    EXPECT_EQ(rig.body->replacementWarning()->text(), "This will replace the current camera in Slot 3.");
    model.editor = chosen(0);
    // The same id as the slot's camera, so nothing would be replaced and the warning goes away.
    model.editor.selectedCameraUniqueId = QStringLiteral("/dev/video0");
    rig.body->setModel(model);
    EXPECT_FALSE(rig.body->replacementWarning()->isVisible());

    BodyRig add(Mode::add, 2);
    // The rest of the model is reused and still names /dev/video0 as the slot's camera. The ids
    // differ as in the first step, yet in add mode no warning appears.
    model.editor.selectedCameraUniqueId = QStringLiteral("127.0.0.2");
    add.body->setModel(model);
    EXPECT_FALSE(add.body->replacementWarning()->isVisible());
}

TEST(SimulationDialogTest, MatchingOptionShowsOnlyWithAffectedSlots) {
    BodyRig rig(Mode::add);
    AvailableCamerasDialogModel model;
    model.cameras = cameraList();
    model.editor = chosen(0);
    // A model starts with no affected slots, so the option is hidden although a camera is chosen.
    rig.body->setModel(model);
    EXPECT_FALSE(rig.body->matchingOption()->isVisible());

    // Only the number of entries reaches the text: the three slots 3, 4 and 5 give "Add 3", and
    // the single slot 6 further down gives "Add 1".
    model.matching.affectedSlotIndexes = {3, 4, 5};
    rig.body->setModel(model);
    ASSERT_TRUE(rig.body->matchingOption()->isVisible());
    EXPECT_EQ(rig.body->matchingDescription()->text(),
              "Add 3 unassigned matching cameras to available slots.");
    EXPECT_EQ(rig.body->matchingInfo()->params().message,
              "Matching is based on the camera model in the device name, ignoring the trailing UID.\n\n"
              "HZA-AR0144-C-52716 matches HZA-AR0144-C-8047D, but not HZA-AR0144-M-52716.");
    // The box reports the new value; the description toggles.
    QTest::mouseClick(rig.body->findChild<QWidget*>("availableCamerasMatchingCheckbox"), Qt::LeftButton);
    // Reports true a second time because the first press was only recorded. The model still has
    // the flag off, so toggling it gives true again.
    QTest::mouseClick(rig.body->matchingDescription(), Qt::LeftButton);
    EXPECT_EQ(rig.flags, (std::vector<bool>{true, true}));

    model.matching.affectedSlotIndexes = {6};
    rig.body->setModel(model);
    EXPECT_EQ(rig.body->matchingDescription()->text(),
              "Add 1 unassigned matching camera to available slots.");
}

// Unlike the test before it, this one lets the real planner fill in the matching part, and so
// covers the planner and the body together.
TEST(SimulationDialogTest, ANetworkCameraNeverOffersMatchingCameras) {
    // Two free cameras of one product and a network camera; the grid is empty.
    SimulationCameraDropdownViewModel cameras;
    cameras.items = {item("/dev/video0", "HZA-AR0144-C-52716"), item("/dev/video2", "HZA-AR0144-C-8047D"),
                     item("127.0.0.2", "bralix (127.0.0.2)", false, CameraType::bralix)};
    cameras.hintText = QStringLiteral("Select Camera");
    cameras.isDisabled = false;
    const PlanMatchingLocalCameraSlotConfigUpdatesUseCase planUpdates;
    const PlanMatchingLocalCameraSlotAssignmentsUseCase planAssignments;
    BodyRig rig(Mode::add, 0);
    AvailableCamerasDialogModel model;
    model.cameras = cameras;
    // Index 0 is a local camera with one free partner of the same product, since both names share
    // HZA-AR0144-C before the trailing UID. Index 2 is the network camera, for which the plan has
    // to come back without affected slots.
    for (const int chosenCamera : {0, 2}) {
        model.editor = chosen(chosenCamera);
        // The slot and mode given to the planner are the ones the body was built with.
        model.matching = planSimulationMatchingCameraAction(
            {0, Mode::add}, model.editor, cameras, SimulationState::initial(), planUpdates, planAssignments);
        rig.body->setModel(model);
        EXPECT_EQ(rig.body->matchingOption()->isVisible(), chosenCamera == 0) << chosenCamera;
    }
}

TEST(SimulationDialogTest, ProfileListFollowsTheTypeAndItsLoading) {
    BodyRig rig(Mode::add);
    AvailableCamerasDialogModel model;
    model.cameras = cameraList();
    model.editor = chosen(0);
    rig.body->setModel(model);
    // With the default configuration there is no profile to choose, so the list is hidden.
    EXPECT_FALSE(rig.body->profileDropdown()->isVisible());

    model.editor = chosen(0, SimulationConfigType::profile);
    // A first load with no earlier list to show, which is the case where the spinner appears.
    model.profiles = SimulationAsyncValue<SimulationProfileDropdownViewModel>::loading();
    rig.body->setModel(model);
    EXPECT_TRUE(rig.body->profileDropdown()->isVisible());
    EXPECT_TRUE(rig.body->profileDropdown()->isSpinnerVisible());

    model.profiles = SimulationAsyncValue<SimulationProfileDropdownViewModel>::error(QStringLiteral("x"));
    rig.body->setModel(model);
    // After a failure the dropdown stays in place but is disabled, with the reason in its hint.
    // The error's own text "x" is not shown.
    EXPECT_TRUE(rig.body->profileDropdown()->config().isDisabled);
    EXPECT_EQ(rig.body->profileDropdown()->config().hintText, "Failed to load profiles");

    model.editor.selectedProfileIndex = 1;  // incomplete: not shown as chosen
    model.profiles = SimulationAsyncValue<SimulationProfileDropdownViewModel>::data(profileList());
    rig.body->setModel(model);
    EXPECT_EQ(rig.body->profileDropdown()->config().items, (QStringList{"Day", "Broken"}));
    EXPECT_TRUE(rig.body->profileDropdown()->config().isItemDisabled(1));
    // The model still holds index 1. Only the dropdown's configuration drops it, so an incomplete
    // profile never looks chosen.
    EXPECT_EQ(rig.body->profileDropdown()->config().selectedIndex, std::nullopt);

    // A reload keeps the previous list on show.
    model.profiles = SimulationAsyncValue<SimulationProfileDropdownViewModel>::loading();
    // Makes the difference from the first load above: the loading value itself carries no list, so
    // the two items come from here and no spinner replaces them.
    model.previousProfiles = profileList();
    rig.body->setModel(model);
    EXPECT_FALSE(rig.body->profileDropdown()->isSpinnerVisible());
    EXPECT_EQ(rig.body->profileDropdown()->config().items.size(), 2);
}

}  // namespace
}  // namespace zv

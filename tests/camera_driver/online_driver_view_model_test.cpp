/*
 * Checks how a dialog state is turned into what the dialog shows. The mapper tests build a state
 * by hand from a prepared board environment and catalogue, change one or two fields, map it and
 * compare whole view model values, so a field that changes by accident is noticed too. The message
 * texts for a resolution are tested on their own mapper. The last test leaves the hand-made states
 * and runs the real provider over fake services, to show that the view model follows its
 * controller and decides how long it lives.
 */
#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "features/camera_driver/presentation/view_models/online_driver_dialog_view_model.h"
#include "online_driver_fakes.h"
#include "support/test_support.h"

namespace zv {
namespace {

using Phase = OnlineDriverDialogPhase;
using zv::test::boardEnvironment;
using zv::test::installableResolution;

// Title and icon pass through the mapper unchanged; the family decides which section the body gets
// and which controller the provider returns.
const OnlineDriverDialogArgs kNvidia{OnlineDriverFamily::nvidia, "Online NVIDIA Camera Driver",
                                     "nvidia-icon"};
const OnlineDriverDialogArgs kPi{OnlineDriverFamily::raspberryPi, "Online Raspberry Pi Camera Driver",
                                 "raspberry-pi-icon2"};

// The starting point for the NVIDIA tests: nothing is running, there is no error and the
// resolution is installable, so the dialog can be confirmed. Each call builds a new state, so a
// test may change the catalogue or environment freely. The selection stays at its initial value,
// the first category, model and option.
OnlineDriverDialogState nvidiaReady() {
    OnlineDriverDialogState s = OnlineDriverDialogState::initial(OnlineDriverFamily::nvidia);
    s.environment = boardEnvironment(OnlineDriverFamily::nvidia);
    s.catalog = zv::test::nvidiaCatalog();
    s.phase = Phase::ready;
    s.resolution = installableResolution("nano-kroa");
    return s;
}

// Unlike nvidiaReady(), this leaves the resolution unset, as the Raspberry Pi tests look at the
// profile card, the detection and the dropdowns only.
OnlineDriverDialogState piReady(const QString& board) {
    OnlineDriverDialogState s = OnlineDriverDialogState::initial(OnlineDriverFamily::raspberryPi);
    s.environment = boardEnvironment(OnlineDriverFamily::raspberryPi, board);
    s.catalog = zv::test::raspberryPiCatalog();
    s.phase = Phase::ready;
    // Any board other than pi4 gets the second model, so "cm4" shares its selected model with
    // "pi5" and differs from it only in the environment.
    s.selection.selectedModelIndex = board == "pi4" ? 0 : 1;
    return s;
}

// The body must be the ready one and its section present: std::get throws on any other body, and
// the dereference does not check. The result refers into vm, so when vm is a temporary the section
// has to be copied or compared within the same statement, as the tests do.
const OnlineNvidiaDriverSectionViewModel& nvidiaOf(const OnlineDriverDialogViewModel& vm) {
    return *std::get<OnlineDriverDialogReadyViewModel>(vm.body).nvidiaSection;
}
// The Raspberry Pi counterpart of nvidiaOf(), with the same preconditions and the same limit on
// how long the reference is valid.
const OnlineRaspberryPiDriverSectionViewModel& piOf(const OnlineDriverDialogViewModel& vm) {
    return *std::get<OnlineDriverDialogReadyViewModel>(vm.body).raspberryPiSection;
}
// Throws if the summary is still the loading one, which fails the test at the point where a result
// was expected. It returns a copy, so it can be used on a temporary.
OnlineDriverResolutionResultViewModel resultOf(const OnlineDriverResolutionSummaryViewModel& summary) {
    return std::get<OnlineDriverResolutionResultViewModel>(summary);
}

// One constant mapper serves both families and all tests, since the outcome depends on the
// arguments and the state alone.
const OnlineDriverDialogViewModelMapper mapper{};

TEST(OnlineDriverViewModelBody, LoadingOnlyWithoutACatalogAndFailureWithItsTextOrTheFallback) {
    OnlineDriverDialogState retry = OnlineDriverDialogState::initial(OnlineDriverFamily::nvidia);
    // An initial state has no catalogue yet, so there are no sections to draw and the whole body
    // is the loading message.
    const OnlineDriverDialogViewModel loading = mapper.map(kNvidia, retry);
    EXPECT_EQ(loading.body, OnlineDriverDialogBodyViewModel(OnlineDriverDialogLoadingViewModel{}));
    // The comparison above uses a default-made loading model, which would follow any change of its
    // text; this line pins the words themselves.
    EXPECT_EQ(std::get<OnlineDriverDialogLoadingViewModel>(loading.body).message,
              "Loading online driver catalog...");
    EXPECT_EQ(loading.title, "Online NVIDIA Camera Driver");
    EXPECT_EQ(loading.iconName, "nvidia-icon");
    EXPECT_TRUE(loading.busy);
    // The button reads "Working" while the dialog is busy and "Confirm" otherwise, as the error
    // cases further down show.
    EXPECT_EQ(loading.confirmLabel, "Working");

    // Busy, but with a catalog: the sections stay, their dropdowns disabled.
    OnlineDriverDialogState resolving = nvidiaReady();
    resolving.phase = Phase::resolving;
    // With no resolution and the phase at resolving, the summary shows its own loading text in
    // place of a result, and confirming is blocked.
    resolving.resolution.reset();
    const OnlineDriverDialogViewModel busy = mapper.map(kNvidia, resolving);
    // Has to stop the test on failure, because nvidiaOf() below relies on a ready body.
    ASSERT_TRUE(std::holds_alternative<OnlineDriverDialogReadyViewModel>(busy.body));
    EXPECT_TRUE(nvidiaOf(busy).categoryDropdown.disabled);
    EXPECT_TRUE(nvidiaOf(busy).cameraModuleDropdown->disabled);
    EXPECT_EQ(nvidiaOf(busy).resolutionSummary,
              OnlineDriverResolutionSummaryViewModel(OnlineDriverResolutionLoadingViewModel{}));
    EXPECT_EQ(std::get<OnlineDriverResolutionLoadingViewModel>(nvidiaOf(busy).resolutionSummary).message,
              "Resolving driver package...");
    EXPECT_FALSE(busy.canConfirm);

    OnlineDriverDialogState failed = OnlineDriverDialogState::initial(OnlineDriverFamily::nvidia);
    // Failure without a catalogue takes over the whole body. No error text is set at first, so the
    // mapper's fallback sentence appears.
    failed.phase = Phase::failure;
    EXPECT_EQ(mapper.map(kNvidia, failed).body,
              OnlineDriverDialogBodyViewModel(
                  OnlineDriverDialogFailureViewModel{"Driver registry is unavailable."}));
    // Once a text is set it is shown as it stands; the mapper adds no prefix of its own.
    failed.errorMessage = "Driver registry is unavailable: Exception: down";
    EXPECT_EQ(mapper.map(kNvidia, failed).body,
              OnlineDriverDialogBodyViewModel(
                  OnlineDriverDialogFailureViewModel{"Driver registry is unavailable: Exception: down"}));
    EXPECT_FALSE(mapper.map(kNvidia, failed).busy);
    EXPECT_TRUE(mapper.map(kNvidia, failed).hasError);
}

// A resolution error and an installer error each show twice; only the installer error keeps the
// resolution, so only it reads "Available".
TEST(OnlineDriverViewModelBody, AnErrorShowsInTheBodyAndAsTheAvailabilityMessage) {
    // One flag drives three expectations. Without a resolution the status is "Unavailable", the
    // result is not available and confirming is off; with one, all three turn round although the
    // error is still shown.
    struct Case {
        const char* error;
        bool keepsResolution;
        const char* status;
    } cases[] = {{"Driver resolution failed: Exception: timeout", false, "Unavailable"},
                 {"Installer failed: ProcessException: refused", true, "Available"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnlineDriverDialogState s = nvidiaReady();
        if (!c.keepsResolution) s.resolution.reset();
        s.errorMessage = QString(c.error);
        const OnlineDriverDialogViewModel vm = mapper.map(kNvidia, s);
        EXPECT_EQ(std::get<OnlineDriverDialogReadyViewModel>(vm.body).errorMessage, c.error);
        // The error takes the place of the usual "Driver package is available." even when the
        // status stays "Available", so the user sees why the last attempt failed and can still
        // retry.
        EXPECT_EQ(resultOf(nvidiaOf(vm).resolutionSummary),
                  (OnlineDriverResolutionResultViewModel{c.status, c.error, c.keepsResolution}));
        EXPECT_EQ(vm.canConfirm, c.keepsResolution);
        EXPECT_EQ(vm.confirmLabel, "Confirm");
    }
}

TEST(OnlineDriverViewModelNvidia, DropdownsInfoRowAndDetection) {
    OnlineDriverDialogState s = nvidiaReady();
    // Command output arrives raw: the blanks in front and the blank and line break behind are
    // trimmed, while the tab between name and version stays, as the info row below expects.
    s.environment->rawEnvironment.push_back({"dpkgNvidiaL4tCore", "  nvidia-l4t-core\t36.4.4 \n"});
    s.environment->installedDriverSignals.push_back({"driverDetected", true});
    s.selection.selectedDriverOptionIndex = 7;  // kept as stored, beyond the list
    OnlineNvidiaDriverSectionViewModel section = nvidiaOf(mapper.map(kNvidia, s));
    EXPECT_EQ(
        section.categoryDropdown,
        (OnlineDriverDropdownViewModel{"Platform category", {"Developer kits", "Empty category"}, 0, false}));
    EXPECT_EQ(section.modelDropdown,
              (OnlineDriverDropdownViewModel{"Platform model", {"Orin Nano", "Bare board"}, 0, false}));
    // The interface label is joined on with a dash only where the option has one, so the second
    // entry is the bare module name. The index 7 passes through a list of two items: the mapper
    // does not limit it.
    EXPECT_EQ(section.cameraModuleDropdown,
              (OnlineDriverDropdownViewModel{
                  "Camera module", {"KROA AR0144 - MIPI CSI-2", "KROB AR0144"}, 7, false}));
    EXPECT_EQ(section.cameraModuleDropdown->emptyText, "No options available");
    EXPECT_EQ(section.infoRow,
              (OnlineDriverInfoRowViewModel{"Detected L4T core", "nvidia-l4t-core\t36.4.4"}));
    EXPECT_EQ(section.detection, (OnlineDriverStatusTextViewModel{"Driver Detected", std::nullopt,
                                                                  OnlineDriverStatusTone::pass}));
    EXPECT_EQ(resultOf(section.resolutionSummary),
              (OnlineDriverResolutionResultViewModel{"Available", "Driver package is available.", true}));

    // A model without options: no module dropdown. A category without models: an empty model list.
    s.selection = {0, 1, 0, false};
    // Without an environment the mapper must still give a full section: the version reads
    // "Unknown" and the driver counts as not detected.
    s.environment = std::nullopt;
    section = nvidiaOf(mapper.map(kNvidia, s));
    EXPECT_FALSE(section.cameraModuleDropdown);
    EXPECT_EQ(section.infoRow.value, "Unknown");
    EXPECT_EQ(section.detection.title, "Driver Not Detected");
    EXPECT_EQ(section.detection.tone, OnlineDriverStatusTone::fail);
    // The selection's first three numbers are category, model and option. The second category has
    // no models, so model 0 points at nothing; the model dropdown remains, with an empty list,
    // while the module dropdown disappears.
    s.selection = {1, 0, 0, false};
    section = nvidiaOf(mapper.map(kNvidia, s));
    EXPECT_TRUE(section.modelDropdown.items.isEmpty());
    EXPECT_FALSE(section.cameraModuleDropdown);
}

TEST(OnlineDriverViewModelRaspberryPi, ProfileCardAndAdvancedOptionsFollowTheBoard) {
    // An empty summary means that the advanced options must be missing altogether, not merely
    // collapsed. Of the boards listed, only pi5 offers them.
    struct Case {
        QString board;
        bool twoLane;
        QString title, profile;
        std::optional<QString> summary;  // none: no advanced options
    } cases[] = {
        {"pi4", true, "Raspberry Pi 4", "Default 2-lane profile", std::nullopt},
        {"pi5", false, "Raspberry Pi 5", "Default 4-lane profile", "Default profile"},
        {"pi5", true, "Raspberry Pi 5", "2-lane cable profile", "2-lane cable"},
        {"cm4", false, "Raspberry Pi", "Default 2-lane profile", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.board + (c.twoLane ? " 2-lane" : "")).toStdString());
        OnlineDriverDialogState s = piReady(c.board);
        // The flag counts only where the board offers the choice: pi4 with the flag set still
        // reads "Default 2-lane profile", while on pi5 the same flag changes the text from
        // "Default 4-lane profile" to "2-lane cable profile".
        s.selection.useRaspberryPiTwoLaneProfile = c.twoLane;
        // Asked for in every case, so a board without advanced options shows that this switch
        // alone does not bring them up.
        s.showRaspberryPiAdvancedOptions = true;
        const OnlineRaspberryPiDriverSectionViewModel section = piOf(mapper.map(kPi, s));
        // The card follows the detected board and not the selected model: cm4 has the same model
        // selected as pi5, yet it gets the general title "Raspberry Pi" and the 2-lane default.
        EXPECT_EQ(section.profileCard, (OnlineDriverProfileCardViewModel{c.title, c.profile}));
        // Both must be present or both absent. The assertion also protects the dereferences in the
        // branch below.
        ASSERT_EQ(section.advancedOptions.has_value(), c.summary.has_value());
        if (c.summary) {
            EXPECT_EQ(section.advancedOptions->summaryText, *c.summary);
            EXPECT_EQ(section.advancedOptions->value, c.twoLane);
            EXPECT_TRUE(section.advancedOptions->expanded);
            EXPECT_FALSE(section.advancedOptions->disabled);
            EXPECT_EQ(section.advancedOptions->title, "2-lane compatibility mode");
            EXPECT_EQ(section.advancedOptions->description, "For adapter cables or 2-lane camera modules.");
        }
    }
    OnlineDriverDialogState s = piReady("pi5");
    // The release text has a blank at each end, and the info row must show it without them.
    s.environment->rawEnvironment.push_back({"unameRelease", " 6.6.31+rpt-rpi-2712 "});
    const OnlineRaspberryPiDriverSectionViewModel section = piOf(mapper.map(kPi, s));
    EXPECT_EQ(section.cameraModuleDropdown.items, (QStringList{"KROA", "KROB"}))
        << "without interface labels";
    EXPECT_EQ(section.infoRow, (OnlineDriverInfoRowViewModel{"Kernel release", "6.6.31+rpt-rpi-2712"}));
    // Only the section of the dialog's own family is filled in; the other one stays unset.
    EXPECT_FALSE(std::get<OnlineDriverDialogReadyViewModel>(mapper.map(kPi, s).body).nvidiaSection);
}

// The detected module comes from its own signal, else from the overlay, boot config and module
// traces; a detected driver for another module than the selected one is a warning.
TEST(OnlineDriverViewModelRaspberryPi, DetectionComparesTheDetectedAndTheSelectedModule) {
    // The rows cover the order of the decision. A driver that is not detected fails whatever
    // module is reported. "none" counts as no answer, so the traces are searched, and krob wins
    // there although the overlay naming KROA is listed first. If no module can be found at all,
    // there is nothing to compare and the plain "Driver Detected" stays.
    struct Case {
        const char* name;
        std::vector<std::pair<QString, DriverSignalValue>> driverSignals;
        QString selectedModule;
        QString title;
        std::optional<QString> detail;
        OnlineDriverStatusTone tone;
    } cases[] = {
        {"selected KROB with blanks",
         {{"driverDetected", true}, {"detectedCameraModule", QString("kroa")}},
         " KROB ",
         "Driver Detected - Selection differs",
         "Detected KROA, but KROB is selected. Install again to switch the active camera module to KROB.",
         OnlineDriverStatusTone::warning},
        {"same module",
         {{"driverDetected", true}, {"detectedCameraModule", QString("kroa")}},
         "kroa",
         "Driver Detected",
         std::nullopt,
         OnlineDriverStatusTone::pass},
        {"from the traces, krob first",
         {{"driverDetected", true},
          {"detectedCameraModule", QString("none")},
          {"overlay", QString("dtoverlay=KROA")},
          {"module", QString("krob_ar0144")}},
         "kroa",
         "Driver Detected - Selection differs",
         "Detected KROB, but KROA is selected. Install again to switch the active camera module to KROA.",
         OnlineDriverStatusTone::warning},
        {"not detected",
         {{"driverDetected", false}, {"detectedCameraModule", QString("krob")}},
         "kroa",
         "Driver Not Detected",
         std::nullopt,
         OnlineDriverStatusTone::fail},
        {"detected, module unknown",
         {{"driverDetected", true}, {"detectedCameraModule", std::monostate{}}},
         "kroa",
         "Driver Detected",
         std::nullopt,
         OnlineDriverStatusTone::pass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineDriverDialogState s = piReady("pi5");
        // Replaces the whole list, so no signal of the prepared environment can influence the
        // case.
        s.environment->installedDriverSignals = c.driverSignals;
        // Category 0, model 1, option 0 is the selected option: piReady("pi5") picks model 1 and
        // leaves the other indexes at zero.
        DriverCatalogOption& option = s.catalog->family.categories[0].models[1].driverOptions[0];
        option.cameraModule = c.selectedModule;
        // The module name is what gets compared, ignoring outer blanks and case, while the label
        // is what the text shows. So " KROB " against "kroa" is a difference reported as KROB, and
        // "kroa" against "kroa" is a match.
        option.cameraModuleLabel = c.selectedModule.trimmed().toUpper();
        EXPECT_EQ(piOf(mapper.map(kPi, s)).detection,
                  (OnlineDriverStatusTextViewModel{c.title, c.detail, c.tone}));
    }
    OnlineDriverDialogState unlabelled = piReady("pi5");
    unlabelled.environment->installedDriverSignals = {{"driverDetected", true},
                                                      {"detectedCameraModule", QString("krob")}};
    // Only the label is cleared. The module itself still differs from the detected krob, so the
    // warning remains and the sentence falls back to "Selected module".
    unlabelled.catalog->family.categories[0].models[1].driverOptions[0].cameraModuleLabel.clear();
    EXPECT_EQ(
        piOf(mapper.map(kPi, unlabelled)).detection.detail,
        "Detected KROB, but Selected module is selected. Install again to switch the active camera module to "
        "Selected module.");
}

// Level and message are tested in pairs: first the built-in sentence for the level, then the same
// resolution with a text from the registry.
TEST(OnlineDriverViewModelMessages, MessageForEachSupportLevel) {
    const DriverResolutionDisplayMapper display{};
    // No resolution at all is a case of its own, different from a resolution with an unknown
    // level.
    EXPECT_EQ(display.messageFor(std::nullopt), "Driver resolution has not completed yet.");
    struct Case {
        const char* level;
        const char* message;
    } cases[] = {
        {"supported", "Driver package is available."},
        {"metadata_outdated", "Driver package is available, but metadata should be reviewed."},
        {"selection_required", "Select the required driver options."},
        {"release_unavailable", "No published release is available for this selection."},
        {"unsupported", "This environment is not supported."},
        {"something_new", "Resolution status is unknown."},
    };
    for (const Case& c : cases) {
        DriverResolution r;
        r.supportLevel = c.level;
        EXPECT_EQ(display.messageFor(r), c.message) << c.level;
        // The registry's own text wins over the built-in one for every level in the table,
        // including "something_new", which otherwise gets the general "unknown" sentence.
        r.message = "Simulated registry answer";
        EXPECT_EQ(display.messageFor(r), "Simulated registry answer") << c.level;
    }
}

TEST(OnlineDriverViewModelHeader, InstallLogAndRequestIdComeFromTheState) {
    OnlineDriverDialogState s = nvidiaReady();
    // The resolution is still installable here, so it is the running installation alone that makes
    // the dialog busy and blocks the confirm button below.
    s.phase = Phase::installing;
    s.installerLogs = {driverInstallerStdoutEntry("line")};
    s.installerRunning = true;
    s.installDialogRequestId = 3;
    // Differs from the request id on purpose, so a mix-up of the two numbers would show.
    s.droppedInstallerLogLines = 2;
    const OnlineDriverDialogViewModel vm = mapper.map(kNvidia, s);
    // Of the plain values, true is the running flag and 2 the number of dropped lines. The support
    // facts are computed from the same state, so this checks that they are passed on and not what
    // they contain.
    EXPECT_EQ(vm.installLog, (OnlineDriverInstallLogViewModel{s.installerLogs, true, false, false, 2, false,
                                                              false, installerLogSupportFacts(s)}));
    EXPECT_EQ(vm.installDialogRequestId, 3);
    EXPECT_TRUE(vm.busy);
    EXPECT_FALSE(vm.canConfirm);
    EXPECT_FALSE(vm.hasError);
}

// The view model follows its controller and keeps it alive while watched; the controller loads by
// itself once made.
TEST(OnlineDriverViewModelProvider, WatchingKeepsTheControllerAndFollowsIt) {
    // Declared outside the block because the container only gets a reference to it, so it has to
    // outlive the container.
    zv::test::FakeOnlineDriverServices fake;
    {
        ProviderContainer c;
        c.overrideWith(onlineDriverDialogServicesProvider, static_cast<OnlineDriverDialogServices&>(fake));
        auto vm = onlineDriverDialogViewModelProvider.watch(c, kNvidia);
        EXPECT_TRUE(onlineDriverDialogStateProvider.isAlive(c, kNvidia));
        // Controllers are kept per set of arguments: watching the NVIDIA dialog must not start one
        // for the Raspberry Pi.
        EXPECT_FALSE(onlineDriverDialogStateProvider.isAlive(c, kPi));
        // The load does not finish within watch(), so the first state a widget sees is the loading
        // one.
        EXPECT_TRUE(std::holds_alternative<OnlineDriverDialogLoadingViewModel>(vm->state().body));
        ASSERT_TRUE(zv::test::waitUntil([&] { return vm->state().canConfirm; }));
        // The view model has to be exactly the mapping of the controller's current state, with
        // nothing remembered from earlier states.
        EXPECT_EQ(vm->state(), mapper.map(kNvidia, vm->controller().state()));
        // A second watch yields the same controller, not a new one. Its handle is a temporary that
        // ends with this statement, so it does not keep the controller alive for the check after
        // the reset.
        EXPECT_EQ(&vm->controller(), onlineDriverDialogStateProvider.watch(c, kNvidia).get());
        // Drops the last holder; the controller has to be gone at once, before any event is
        // processed.
        vm.reset();
        EXPECT_FALSE(onlineDriverDialogStateProvider.isAlive(c, kNvidia));
        // Runs whatever the load left in the event loop while the container and the fake services
        // still exist.
        zv::test::settle();
    }
}

}  // namespace
}  // namespace zv

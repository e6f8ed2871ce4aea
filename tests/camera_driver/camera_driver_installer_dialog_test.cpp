/*
 * Exercises the camera driver installer dialog at two levels: plain functions that turn catalogs
 * and detection results into view models, then the real dialog inside a navigator window. The
 * dialog tests replace the command runner, file reader and driver registry in a ProviderContainer,
 * so canned uname output, canned files and in-memory catalogs decide what is detected and which
 * cards appear. Detection and card loading finish asynchronously, so a test scripts the fakes
 * first, opens the dialog, waits for both states to leave loading, and then inspects widgets.
 * Opening an install target is recorded by a callback instead of launching anything, and the
 * fixture closes the open routes before its members are destroyed.
 */
#include "features/camera_driver/presentation/widgets/camera_driver_installer_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "fake_board.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/entities/driver_catalog.h"
#include "features/camera_driver/domain/events/camera_driver_events.h"
#include "features/camera_driver/domain/repositories/driver_registry_repository.h"
#include "features/camera_driver/presentation/providers/camera_driver_detection_provider.h"
#include "features/camera_driver/presentation/providers/camera_driver_installer_providers.h"
#include "features/camera_driver/presentation/providers/online_driver_environment_provider.h"
#include "features/camera_driver/presentation/widgets/camera_driver_content.h"
#include "features/camera_driver/presentation/widgets/camera_driver_platform_card.h"
#include "features/camera_driver/presentation/widgets/driver_installation_info_row.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/labeled_tool_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "support/test_support.h"

namespace zv {
namespace {

using zv::test::FakeCommandRunner;
using zv::test::FakeFileReader;

// Fills in just the id and label; the other two members stay empty because the card tests look at
// nothing else in a model.
DriverCatalogModel cardModel(const QString& id, const QString& label) { return {id, label, {}, {}}; }

// The family id is fixed to "f", so no expectation here can depend on it; just the family label
// and the categories vary.
DriverCatalog cardCatalog(const QString& familyLabel, std::vector<DriverCatalogCategory> categories) {
    DriverCatalog c;
    c.family = {QStringLiteral("f"), familyLabel, std::move(categories)};
    return c;
}

// Covers the NVIDIA card first with a table of catalogs, then the Raspberry Pi card, then the
// spoken label built from a card.
TEST(CameraDriverInstallerDialogCards, FromCatalogsWithFallbacks) {
    using Item = CameraDriverPlatformCardInfoItem;
    // Recognised as the developer kit by its category id, since its label does not contain "Dev
    // Kit". The model with the blank label must vanish from the list: three models give "Orin
    // Nano\nAGX", with no empty line between them.
    const auto devKit =
        DriverCatalogCategory{QStringLiteral("nvidia_jetson_devkit"),
                              QStringLiteral("Jetson kits"),
                              {cardModel("a", "Orin Nano"), cardModel("b", " "), cardModel("c", "AGX")}};
    // The empty label of "y" must be dropped as well, leaving "Carrier NX board" as this
    // category's line.
    const auto carrier = DriverCatalogCategory{QStringLiteral("carrier"),
                                               QStringLiteral("Carrier"),
                                               {cardModel("x", "NX board"), cardModel("y", "")}};
    const auto vendor =
        DriverCatalogCategory{QStringLiteral("vendor"), QStringLiteral("Vendor"), {cardModel("z", "Box")}};
    // The reverse of devKit: the id "kits" says nothing special, so the label has to mark it as
    // the developer kit.
    const auto labelledKit = DriverCatalogCategory{
        QStringLiteral("kits"), QStringLiteral("Jetson Dev Kit line"), {cardModel("k", "Nano")}};
    // One NVIDIA catalog, or none, with the info items and title its card must get; name is
    // printed when a check fails.
    struct Case {
        const char* name;
        std::optional<DriverCatalog> nvidia;
        std::vector<Item> items;
        QString title;
    };
    // A developer kit category keeps its own label as the heading and lists one model per line.
    // The others are folded into a single "Third-Party Systems" item with one line per category,
    // label first. In the fourth case the kit comes second in the catalog but first on the card. A
    // catalog without categories counts as no catalog: even its title "Jetson" gives way to the
    // fallback's "NVIDIA Jetson".
    const std::vector<Case> cases = {
        {"no catalog", std::nullopt, CameraDriverPlatformCardViewModel::nvidiaFallback().infoItems,
         "NVIDIA Jetson"},
        {"developer kit only",
         cardCatalog("Jetson", {devKit}),
         {Item{"Jetson kits", "Orin Nano\nAGX"}},
         "Jetson"},
        {"two third-party categories",
         cardCatalog("Jetson", {carrier, vendor}),
         {Item{"Third-Party Systems", "Carrier NX board\nVendor Box"}},
         "Jetson"},
        {"kit by its label, then the rest",
         cardCatalog("Jetson", {vendor, labelledKit}),
         {Item{"Jetson Dev Kit line", "Nano"}, Item{"Third-Party Systems", "Vendor Box"}},
         "Jetson"},
        {"no categories", cardCatalog("Jetson", {}),
         CameraDriverPlatformCardViewModel::nvidiaFallback().infoItems, "NVIDIA Jetson"},
    };
    for (const Case& c : cases) {
        const auto cards = cameraDriverSupportedPlatformCardsFromCatalogs(c.nvidia, std::nullopt);
        // Stops the test on a wrong count, because the next lines index both cards.
        ASSERT_EQ(cards.size(), 2u) << c.name;
        EXPECT_EQ(cards[0].title, c.title) << c.name;
        EXPECT_EQ(cards[0].iconName, "nvidia-icon") << c.name;
        EXPECT_EQ(cards[0].infoItems, c.items) << c.name;
        // No case passes a Raspberry Pi catalog, so the second card must be the fallback whatever
        // the NVIDIA side holds.
        EXPECT_EQ(cards[1], CameraDriverPlatformCardViewModel::raspberryPiFallback()) << c.name;
    }

    // Unlike the NVIDIA card, the Raspberry Pi card does not drop blank labels: it builds a name
    // from the model id, so id "4" with label " " reads "Raspberry Pi 4".
    const auto blankPi = cardCatalog("Pi", {{"pi", "Pis", {cardModel("4", " "), cardModel("5", "")}}});
    EXPECT_EQ(cameraDriverSupportedPlatformCardsFromCatalogs(std::nullopt, blankPi)[1].subtitle,
              "Raspberry Pi 4, Raspberry Pi 5");
    // Two categories with one model each are flattened into a single subtitle, in catalog order,
    // and produce no info items.
    const auto pi = cardCatalog("Raspberry Pi",
                                {{"a", "A", {cardModel("4", "Pi 4")}}, {"b", "B", {cardModel("5", "Pi 5")}}});
    const auto piCard = cameraDriverSupportedPlatformCardsFromCatalogs(std::nullopt, pi)[1];
    EXPECT_EQ(piCard.subtitle, "Pi 4, Pi 5");
    EXPECT_EQ(piCard.iconName, "raspberry-pi-icon");
    EXPECT_FALSE(piCard.hasInfoItems());

    // Title and details are joined by a colon and the items by semicolons. An item without model
    // text contributes its label alone, as both fallback items do here.
    EXPECT_EQ(CameraDriverPlatformCardViewModel::nvidiaFallback().accessibleLabel(),
              "NVIDIA Jetson: NVIDIA Jetson Dev Kit; Third-Party Systems");
    EXPECT_EQ(cameraDriverSupportedPlatformCardsFromCatalogs(cardCatalog("J", {devKit}), std::nullopt)[0]
                  .accessibleLabel(),
              "J: Jetson kits: Orin Nano\nAGX");
    EXPECT_EQ(piCard.accessibleLabel(), "Raspberry Pi: Pi 4, Pi 5");
    // A subtitle of just spaces counts as absent, so no colon follows the title. The extra
    // parentheses keep the macro from splitting the braced initialiser at its commas.
    EXPECT_EQ((CameraDriverPlatformCardViewModel{"T", "i", " ", {}}.accessibleLabel()), "T");
}

TEST(CameraDriverInstallerDialogState, FromDetectionAndTextForms) {
    // The target is left unset, and that is what makes canInstall false and the status
    // "Unsupported"; the message is passed through unchanged.
    CameraDriverDetectionResult unsupported;
    unsupported.platformLabel = QStringLiteral("Linux");
    unsupported.kernelLabel = QStringLiteral("6.1");
    unsupported.architectureLabel = QStringLiteral("x86_64");
    unsupported.message =
        QStringLiteral("No supported camera driver installer was detected for this platform.");
    const auto vm = CameraDriverInstallerViewModel::fromDetection(unsupported);
    EXPECT_FALSE(vm.canInstall);
    EXPECT_EQ(vm.status, "Unsupported");
    EXPECT_EQ(vm.message, unsupported.message);
    // Starts from the unsupported result, so the changes that matter are the target, the platform
    // label and the cleared message.
    CameraDriverDetectionResult jetson = unsupported;
    jetson.target = CameraDriverPlatformTarget::nvidia;
    jetson.platformLabel = QStringLiteral("NVIDIA Jetson");
    jetson.message.reset();
    const auto jvm = CameraDriverInstallerViewModel::fromDetection(jetson);
    EXPECT_TRUE(jvm.canInstall);
    EXPECT_EQ(jvm.status, "Supported");
    EXPECT_EQ(cameraDriverInstallerStateText(CameraDriverInstallerLoaded{jvm}),
              "CameraDriverInstallerLoaded(platform: NVIDIA Jetson, status: Supported)");
    EXPECT_EQ(cameraDriverInstallerStateText(CameraDriverInstallerLoading{}),
              "CameraDriverInstallerLoading()");
    // A default-constructed error already carries the message that the dialog shows after a failed
    // detection.
    EXPECT_EQ(cameraDriverInstallerStateText(CameraDriverInstallerError{}),
              "CameraDriverInstallerError(message: Failed to detect platform.)");
}

// Catalogs by family; a family without one fails as an unreachable registry would.
class CardsRegistry : public DriverRegistryRepository {
public:
    // This is a coroutine, so the exception is held in the task and surfaces where the task is
    // awaited, not at the call. The counter goes up before the lookup, so failed loads are counted
    // too.
    QCoro::Task<DriverCatalog> loadCatalog(OnlineDriverFamily family) override {
        ++loads;
        const auto found = catalogs.find(family);
        if (found == catalogs.end()) throw PlainException(QStringLiteral("connection refused"));
        DriverCatalog copy = found->second;
        co_return copy;
    }
    // Not a coroutine, as it has no co_return: the exception goes straight to the caller if a test
    // ever reaches the resolution step.
    QCoro::Task<DriverResolution> resolveInstallation(DriverEnvironment, DriverResolutionSelection) override {
        throw PlainException(QStringLiteral("not in these tests"));
    }
    std::map<OnlineDriverFamily, DriverCatalog> catalogs;
    int loads = 0;
};

// Breaks the probes' rule that nothing fails, so an error escapes the detection.
class ThrowingFileReader : public OnlineDriverEnvironmentFileReader {
public:
    // Throws for every path, so the first file probe is enough to make detection fail.
    std::optional<QString> readString(const QString&) const override {
        throw PlainException(QStringLiteral("probe exploded"));
    }
};

// Holds the fakes, the container that hands them out and a real window with a navigator. A test
// calls desktop() or jetson(), or scripts the runner itself, before opening the dialog.
class CameraDriverInstallerDialogTest : public ::testing::Test {
protected:
    // Installs the overrides before anything is read from the container. Tests script the fakes
    // after this point and read registry.loads back, so the providers have to work with these very
    // objects.
    void SetUp() override {
        container.overrideWith<ProcessCommandRunner>(processCommandRunnerProvider, runner);
        container.overrideWith<const OnlineDriverEnvironmentFileReader>(
            onlineDriverEnvironmentFileReaderProvider, files);
        container.overrideWith<DriverRegistryRepository>(driverRegistryRepositoryProvider, registry);
        window.resize(1100, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the navigator to the window's layout makes the window its parent, so it is
        // deleted with the window and the raw pointer needs no cleanup.
        navigator = new RootNavigator(new QWidget);
        layout->addWidget(navigator);
        // The window must be shown, since isVisible() on a child is true only if all its ancestors
        // are visible too.
        window.show();
    }
    // Closes what is still open while the window, the container and the fakes exist, then lets
    // pending work finish before the members are destroyed.
    void TearDown() override {
        RootNavigator::closeAllRoutes(&window);
        test::settle();
    }
    // An x86_64 machine with neither a Tegra kernel nor a board model, so detection finds no
    // target.
    void desktop() {
        runner.answer("uname", {"-r"}, "6.1.0-28-amd64\n");
        runner.answer("uname", {"-m"}, "x86_64\n");
        runner.answer("uname", {"-a"}, "Linux pc 6.1.0-28-amd64 x86_64 GNU/Linux\n");
    }
    // The "tegra" in the kernel strings is enough to detect NVIDIA: the test that uses this adds
    // no device files.
    void jetson() {
        runner.answer("uname", {"-r"}, "5.15.148-tegra\n");
        runner.answer("uname", {"-m"}, "aarch64\n");
        runner.answer("uname", {"-a"}, "Linux board 5.15.148-tegra aarch64 GNU/Linux\n");
    }
    // Opens the dialog with a callback that notes the chosen target and the widget it was opened
    // over, in place of a real online installer.
    CameraDriverInstallerDialog* openDialog() {
        dialog = CameraDriverInstallerDialog::open(container, navigator,
                                                   [this](CameraDriverPlatformTarget t, QWidget* c) {
                                                       opened.push_back(t);
                                                       openedOver = c;
                                                   });
        return dialog;
    }
    // Detection and cards load independently, so both must have left loading. An error state
    // counts as settled, and a dialog that is gone never does.
    bool settled() {
        return dialog && !std::holds_alternative<CameraDriverInstallerLoading>(dialog->installerState()) &&
               !std::holds_alternative<CameraDriverPlatformCardsLoading>(dialog->cardsState());
    }
    // Returns a marker text when the label is missing, so the comparison fails with a readable
    // value instead of dereferencing null.
    QString statusText() const {
        auto* l = dialog->findChild<QLabel*>(QStringLiteral("cameraDriverDetectedStatus"));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Reads the supported cards in child order, which is why the expectations list NVIDIA before
    // Raspberry Pi. The coming soon cards sit in another container and are not included.
    QStringList cardTitles() const {
        QStringList out;
        for (auto* card : dialog->platformCards()->findChildren<CameraDriverPlatformCard*>())
            out << card->viewModel().title;
        return out;
    }

    // Declaration order matters because destruction runs backwards: the window and its widgets go
    // first, then the container, then the fakes the container refers to.
    FakeCommandRunner runner;
    FakeFileReader files;
    CardsRegistry registry;
    ProviderContainer container;
    QWidget window;
    RootNavigator* navigator = nullptr;
    // Becomes null by itself when the dialog is deleted, which lets a test check that closing
    // really destroys it.
    QPointer<CameraDriverInstallerDialog> dialog;
    std::vector<CameraDriverPlatformTarget> opened;
    QWidget* openedOver = nullptr;
};

TEST_F(CameraDriverInstallerDialogTest, AnUnsupportedBoardShowsWhyWithoutInstallAndCardsFromTheRegistry) {
    desktop();
    // The labels look like HTML on purpose: they must reach the card as literal text. Only NVIDIA
    // gets a catalog, so the Raspberry Pi load throws.
    registry.catalogs[OnlineDriverFamily::nvidia] =
        cardCatalog("<b>Jetson</b>", {{"nvidia_jetson_devkit", "Kits", {cardModel("n", "<img src=x>")}}});
    ASSERT_TRUE(openDialog());
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    test::settle();

    EXPECT_EQ(statusText(), "Unsupported");
    auto* statusRow = qobject_cast<DriverInstallationInfoRow*>(
        dialog->findChild<QLabel*>(QStringLiteral("cameraDriverDetectedStatus"))->parentWidget());
    ASSERT_NE(statusRow, nullptr);
    EXPECT_EQ(statusRow->valueColor(), DriverDialogColors::failed);
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("cameraDriverDetectionMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(
        message->text().startsWith("No supported camera driver installer was detected for this platform."));
    EXPECT_TRUE(message->text().contains("This board is not supported")) << "not a missing installer";
    EXPECT_TRUE(message->text().contains("Raspberry Pi 4 and 5")) << "which boards are";
    EXPECT_FALSE(dialog->installButton()->isVisible());
    // isVisibleTo(dialog) asks whether the dropdown would show if the dialog did, so the answer
    // reflects its own hidden state and not that of the window.
    EXPECT_FALSE(dialog->demoPlatformDropdown()->isVisibleTo(dialog)) << "no selector without developer mode";

    // The Raspberry Pi catalog failed to load: its fallback card; the NVIDIA card as the registry wrote it.
    EXPECT_EQ(cardTitles(), (QStringList{"<b>Jetson</b>", "Raspberry Pi"}));
    auto* nvidiaCard = dialog->platformCards()->findChildren<CameraDriverPlatformCard*>().first();
    EXPECT_EQ(nvidiaCard->titleLabel()->textFormat(), Qt::PlainText);
    // One info item gives one tooltip, whose message is the model list of that item.
    ASSERT_EQ(nvidiaCard->tooltips().size(), 1);
    EXPECT_EQ(nvidiaCard->tooltips().first()->params().message, "<img src=x>");
    EXPECT_EQ(nvidiaCard->tooltips().first()->params().iconSize, 16);
    EXPECT_EQ(nvidiaCard->accessibleName(), "<b>Jetson</b>: Kits: <img src=x>");
    auto soon = dialog->comingSoonCards()->findChildren<CameraDriverPlatformCard*>();
    ASSERT_EQ(soon.size(), 1);
    EXPECT_EQ(soon.first()->viewModel().title, "NXP");
    // One load per family: one succeeded and one failed, and the failure was not retried.
    EXPECT_EQ(registry.loads, 2);

    QTest::keyClick(dialog, Qt::Key_Escape);
    test::settle();
    EXPECT_TRUE(NavigatorRoute::of(dialog)->isOpen()) << "Escape does not close the installer dialog";
    QTest::mouseClick(dialog->findChild<ActionButton*>(QStringLiteral("cameraDriverInstallerCloseButton")),
                      Qt::LeftButton);
    // Deferred deletions are delivered explicitly here, because a closed dialog may still be
    // waiting in the event queue and the next check needs it gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog) << "the closed dialog goes";
    EXPECT_FALSE(container.read(cameraDriverInstallerStateProvider).isAlive())
        << "closing drops the detection";
}

TEST_F(CameraDriverInstallerDialogTest, InstallOpensTheDetectedTargetAndTheDemoSelectorFollowsDeveloperMode) {
    jetson();
    std::vector<CameraDriverPlatformTarget> reported;
    // The bus is a shared instance, so the handler is registered before the dialog opens in order
    // to catch the first install click.
    EventBus::instance().on<CameraDriverInstallTargetOpenedEvent>(
        &window, [&](std::shared_ptr<const CameraDriverInstallTargetOpenedEvent> e) {
            reported.push_back(e->target());
        });
    ASSERT_TRUE(openDialog());
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    test::settle();
    EXPECT_EQ(statusText(), "Supported");
    EXPECT_EQ(cardTitles(), (QStringList{"NVIDIA Jetson", "Raspberry Pi"}))
        << "both catalogs failed: both fallbacks";
    ASSERT_TRUE(dialog->installButton()->isVisible());
    EXPECT_EQ(dialog->installButton()->accessibleName(), "Open NVIDIA Jetson online installer");
    QTest::mouseClick(dialog->installButton(), Qt::LeftButton);
    test::settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], CameraDriverPlatformTarget::nvidia);
    EXPECT_EQ(openedOver, dialog.data());
    EXPECT_TRUE(NavigatorRoute::of(dialog)->isOpen()) << "the installer dialog stays open underneath";
    EXPECT_EQ(reported, std::vector<CameraDriverPlatformTarget>{CameraDriverPlatformTarget::nvidia});

    // Developer mode is switched on while the dialog is already open, so the selector has to
    // appear without reopening it.
    container.read(cameraDriverDeveloperModeProvider).setEnabled(true);
    test::settle();
    ASSERT_TRUE(dialog->demoPlatformDropdown()->isVisible());
    EXPECT_EQ(dialog->demoPlatformDropdown()->accessibleName(), "Demo platform selector");
    EXPECT_EQ(dialog->demoPlatformDropdown()->config().items,
              (QStringList{"Auto", "NVIDIA", "Raspberry Pi"}));
    dialog->demoPlatformDropdown()->toggleDropdown();
    test::settle();
    ASSERT_EQ(dialog->demoPlatformDropdown()->menuItems().size(), 3);
    // Index 2 is "Raspberry Pi" in the item list checked above; the menu entries are looked up
    // after the dropdown has been opened.
    QTest::mouseClick(dialog->demoPlatformDropdown()->menuItems()[2], Qt::LeftButton);
    // Waits for the new platform and not for settled(), which could be true at once because the
    // earlier Jetson result is still a loaded state.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto* loaded = std::get_if<CameraDriverInstallerLoaded>(&dialog->installerState());
        return loaded && loaded->viewModel.platform == QLatin1String("Raspberry Pi");
    }));
    // The choice is kept in the container's provider, not just in the dropdown, so other readers
    // see it as well.
    EXPECT_EQ(container.read(cameraDriverDemoPlatformProvider).state(),
              CameraDriverDemoPlatform::raspberryPi);
    // The same button now follows the demo choice: the scripted board is still a Jetson, yet
    // Raspberry Pi must open.
    QTest::mouseClick(dialog->installButton(), Qt::LeftButton);
    test::settle();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], CameraDriverPlatformTarget::raspberryPi);

    // With Raspberry Pi chosen, the board family beside it makes the Pi 4 demonstration reachable,
    // for the installer dialog and for the online dialog's environment alike.
    ThemedDropdown* board = dialog->demoBoardFamilyDropdown();
    ASSERT_TRUE(board->isVisible());
    EXPECT_EQ(board->config().items, (QStringList{"Pi 5", "Pi 4"}));
    board->toggleDropdown();
    test::settle();
    ASSERT_EQ(board->menuItems().size(), 2);
    QTest::mouseClick(board->menuItems()[1], Qt::LeftButton);
    // Both board families report the platform "Raspberry Pi", so the model is what tells that the
    // switch to Pi 4 has arrived.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto* loaded = std::get_if<CameraDriverInstallerLoaded>(&dialog->installerState());
        return loaded && loaded->viewModel.model == QLatin1String("Raspberry Pi 4 Model B");
    }));
    const DriverEnvironment pi4 = test::await(
        container.read(onlineDriverEnvironmentProvider, OnlineDriverFamily::raspberryPi).environment());
    EXPECT_EQ(pi4.raspberryPiBoardFamily, "pi4");
    EXPECT_EQ(pi4.rawValue("deviceTreeModel"), "Raspberry Pi 4 Model B Rev 1.5");
    // Changed through the provider and not by a click, so the dialog must follow changes made
    // elsewhere too.
    container.read(cameraDriverDemoPlatformProvider).set(CameraDriverDemoPlatform::nvidia);
    test::settle();
    EXPECT_FALSE(board->isVisible()) << "only beside the Raspberry Pi";
}

// A Jetson shows its model and L4T release; a kernel release stays one word on one line.
TEST_F(CameraDriverInstallerDialogTest, AJetsonShowsItsModelReleaseAndAnUnbrokenKernel) {
    // The release contains hyphens, where a wrapping label could break the line. It has no "tegra"
    // in it; that word appears just in the full uname output.
    runner.answer("uname", {"-r"}, "6.18.44-fc-v2633\n");
    runner.answer("uname", {"-m"}, "aarch64\n");
    runner.answer("uname", {"-a"}, "Linux board 6.18.44-fc-v2633 tegra aarch64 GNU/Linux\n");
    // The shown release joins the major number and the revision: "R36" with "4.4" becomes
    // "R36.4.4".
    files.files["/etc/nv_tegra_release"] = "# R36 (release), REVISION: 4.4, GCID: 1";
    files.files["/proc/device-tree/model"] = "NVIDIA Jetson AGX Orin Developer Kit";
    ASSERT_TRUE(openDialog());
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    test::settle();
    // Finds a summary row by its visible label and returns its value label, or null if no row
    // matches, so each lookup is asserted before its text is read.
    auto value = [&](const QString& label) -> QLabel* {
        for (auto* row : dialog->detectionSummary()->findChildren<DriverInstallationInfoRow*>()) {
            if (row->labelView()->text() == label) return row->valueView();
        }
        return nullptr;
    };
    ASSERT_TRUE(value("Model"));
    EXPECT_EQ(value("Model")->text(), "NVIDIA Jetson AGX Orin Developer Kit");
    ASSERT_TRUE(value("L4T"));
    EXPECT_EQ(value("L4T")->text(), "R36.4.4");
    QLabel* kernel = value("Kernel");
    ASSERT_TRUE(kernel);
    EXPECT_EQ(kernel->text(), "6.18.44-fc-v2633");
    // The text comparison above would pass for a wrapped label as well, so the width of the whole
    // string in the label's font is compared with the space it has.
    EXPECT_LE(QFontMetrics(kernel->font()).horizontalAdvance(kernel->text()), kernel->width())
        << "fits its row on one line";
}

TEST_F(CameraDriverInstallerDialogTest, AFailedDetectionShowsTheErrorSummaryWithoutInstall) {
    desktop();
    // Declared before the container that uses it, so it is destroyed after that container.
    const ThrowingFileReader throwing;
    // A separate container with the throwing reader; runner and registry are the fixture's. The
    // registry is empty, so the cards also end in a settled state without a catalog.
    ProviderContainer broken;
    broken.overrideWith<ProcessCommandRunner>(processCommandRunnerProvider, runner);
    broken.overrideWith<const OnlineDriverEnvironmentFileReader>(onlineDriverEnvironmentFileReaderProvider,
                                                                 throwing);
    broken.overrideWith<DriverRegistryRepository>(driverRegistryRepositoryProvider, registry);
    dialog =
        CameraDriverInstallerDialog::open(broken, navigator, [](CameraDriverPlatformTarget, QWidget*) {});
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    test::settle();
    EXPECT_TRUE(std::holds_alternative<CameraDriverInstallerError>(dialog->installerState()));
    EXPECT_EQ(statusText(), "Unsupported");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("cameraDriverDetectionMessage"))->text(),
              "Failed to detect platform.");
    // Scans all summary rows and remembers a match, so the position of the Platform row does not
    // matter.
    bool unknownPlatform = false;
    for (auto* row : dialog->detectionSummary()->findChildren<DriverInstallationInfoRow*>())
        unknownPlatform |= row->labelView()->text() == "Platform" && row->valueView()->text() == "Unknown";
    EXPECT_TRUE(unknownPlatform);
    EXPECT_FALSE(dialog->installButton()->isVisible());
    // The dialog was opened on the local container, which is destroyed when this body ends, before
    // TearDown runs. It therefore has to be closed here.
    RootNavigator::closeAllRoutes(&window);
    test::settle();
}

TEST_F(CameraDriverInstallerDialogTest, ThePanelButtonOpensTheInstallerDialog) {
    desktop();
    // Placed on the navigator's base widget, which takes ownership and puts the panel beneath the
    // navigator that must receive the dialog.
    auto* panel = new CameraDriverContent(container);
    panel->setParent(navigator->base());
    panel->resize(300, 200);
    panel->show();
    EXPECT_EQ(panel->installerButton()->accessibleName(), "Open camera driver installer");
    QTest::mouseClick(panel->installerButton(), Qt::LeftButton);
    test::settle();
    // The panel opens the dialog itself, so the fixture's dialog pointer stays null and the result
    // is found through the navigator's top route.
    NavigatorRoute* top = navigator->topRoute();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->panel()->objectName(), "cameraDriverInstallerDialog");
}

}  // namespace
}  // namespace zv

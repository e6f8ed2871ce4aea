/*
 * Runs the route config dialog in a shown window, from choosing a file through confirmation and
 * activation to success, error or closing. Example files come from a temporary asset tree, and the
 * SDK facade talks to a gated channel that records calls and can hold back its answers. A choice
 * made in the dialog thus ends as an extracted or custom path in the recorded setYamlRoutes call.
 * Steps are mostly followed by settle or waitUntil, because the dialog's work continues in
 * coroutines and deferred events.
 */
#include "features/local_camera/presentation/widgets/route_config_dialog.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "features/file_picker/presentation/widgets/file_selector_field.h"
#include "features/local_camera/data/services/route_config_assets.h"
#include "features/local_camera/di/route_config_providers.h"
#include "local_camera_route_config/route_config_fixture.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/kit_marks.h"
#include "presentation/widgets/dialogs/components/radio_option_card.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "support/fifo_watchdog.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

class RouteConfigDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        test::writeFile(root.filePath(QStringLiteral("assets/route_config/mipi_board.yaml")),
                        "routes: [mipi]\n");
        test::writeFile(root.filePath(QStringLiteral("assets/route_config/gmsl/gmsl_quad.yaml")),
                        "routes: [gmsl]\n");
        // A fresh channel for each test, so calls() starts empty. The pointer does not own it; the
        // installed SDK platform does.
        channel = test::installGatedSdk();
        // The dialog takes an answer of 0 as success. A test that needs a failure replaces the
        // answer before it activates.
        channel->recorder.answers["resetActiveRoutes"] = test::i32(0);
        channel->recorder.answers["setYamlRoutes"] = test::i32(0);
        container.overrideWith(setYamlRoutesUseCaseProvider,
                               std::make_shared<SetYamlRoutesUseCase>(ZantriSDK::instance()));
        // Kept apart from root so that a test can name another folder before it calls open().
        assetRoot = root.path();
        window.resize(1000, 800);
        window.show();
    }
    // Runs while the window and container still exist, so pending work can finish before they are
    // destroyed.
    void TearDown() override { test::settle(); }

    // The assets object is built here from the current assetRoot, so changing that member later
    // does not affect a dialog already open. After settle the listing has finished and the example
    // list can be read.
    RouteConfigDialog* open() {
        container.overrideWith(routeConfigAssetsProvider, std::make_shared<RouteConfigAssets>(assetRoot));
        RouteConfigDialog* dialog = RouteConfigDialog::open(container, &window);
        test::settle();
        return dialog;
    }

    // Finds the first descendant of that type and object name, or null if there is none. Most
    // callers use the result directly, so the name must match the one the dialog sets.
    template <class T>
    T* child(RouteConfigDialog* d, const char* name) {
        return d->findChild<T*>(QString::fromLatin1(name));
    }
    ThemedTextButton* button(RouteConfigDialog* d, const char* name) {
        // Replaced buttons linger hidden until their deferred deletion.
        for (auto* b : d->findChildren<ThemedTextButton*>(QString::fromLatin1(name))) {
            // isVisibleTo asks whether the button would show if the dialog did, so the answer does
            // not depend on the state of the window around it.
            if (b->isVisibleTo(d)) return b;
        }
        ADD_FAILURE() << "no button " << name;
        return nullptr;
    }
    // Texts of the buttons the confirmation view shows.
    QStringList shownButtons(RouteConfigDialog* d) {
        QStringList out;
        for (auto* b : d->findChildren<ThemedTextButton*>()) {
            // Both views may have buttons alive at once, so visibility alone is not enough: the
            // button must also lie inside the confirmation view. The order is that of
            // findChildren, which the expected lists rely on.
            if (b->isVisibleTo(d) &&
                d->findChild<QWidget*>(QStringLiteral("routeConfigConfirmationView"))->isAncestorOf(b))
                out.append(b->text());
        }
        return out;
    }
    void chooseMode(RouteConfigDialog* d, const char* card) {
        // The click goes to the centre of the radio mark, so the mode changes through real mouse
        // handling and not through a method call.
        auto* mark = child<RadioOptionCardBase>(d, card)->radioMark();
        QTest::mouseClick(mark, Qt::LeftButton, {}, mark->rect().center());
        test::settle();
    }
    NavigatorRoute* routeOf(RouteConfigDialog* d) { return NavigatorRoute::of(d); }

    QTemporaryDir root;
    QString assetRoot;
    test::GatedChannel* channel = nullptr;
    ProviderContainer container;
    // Members are destroyed in reverse order, so the window and a dialog still inside it go before
    // the container and the asset folder they use.
    QWidget window;
};

TEST_F(RouteConfigDialogTest, OpensWithTheExamplesListedAndNothingChosen) {
    test::LogCapture log;
    RouteConfigDialog* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isLoadingYamlFiles());
    // The order fixes the indexes the other tests pass to onYamlFileChanged: 0 is gmsl_quad.yaml
    // and 1 is mipi_board.yaml.
    EXPECT_EQ(d->availableYamlFiles(), (QStringList{"gmsl_quad.yaml", "mipi_board.yaml"}));
    EXPECT_TRUE(log.find(QStringLiteral("Found 2 route config files")).has_value());
    auto* dropdown = child<ThemedDropdown>(d, "routeConfigExampleDropdown");
    EXPECT_EQ(dropdown->config().hintText, QStringLiteral("Select route config file"));
    EXPECT_FALSE(dropdown->config().isDisabled);
    EXPECT_EQ(d->mode(), RouteConfigMode::defaultConfig);
    EXPECT_TRUE(button(d, "routeConfigActivateButton")->isEffectivelyDisabled());
    auto* field = child<FileSelectorField>(d, "routeConfigCustomField");
    EXPECT_FALSE(field->params().enabled);
    EXPECT_EQ(field->params().placeholder, QStringLiteral("No file selected"));
    EXPECT_EQ(field->params().allowedExtensions, (QStringList{"yaml", "yml"}));
    EXPECT_EQ(field->params().dialogTitle, QStringLiteral("Select Custom Route Config (.yaml)"));
}

TEST_F(RouteConfigDialogTest, SwitchingModesKeepsEachChoiceAndActivateFollowsTheCurrentMode) {
    RouteConfigDialog* d = open();
    auto* dropdown = child<ThemedDropdown>(d, "routeConfigExampleDropdown");
    // Kept across the mode switches, so the checks below rely on the dialog updating this button
    // in place.
    auto* activate = button(d, "routeConfigActivateButton");
    d->onYamlFileChanged(1);
    test::settle();
    EXPECT_EQ(d->selectedYamlFile(), QStringLiteral("mipi_board.yaml"));
    EXPECT_EQ(dropdown->config().selectedIndex, 1);
    EXPECT_FALSE(activate->isEffectivelyDisabled());

    chooseMode(d, "routeConfigCustomCard");
    EXPECT_EQ(d->mode(), RouteConfigMode::customConfig);
    EXPECT_TRUE(dropdown->config().isDisabled);
    EXPECT_EQ(d->selectedYamlFile(), QStringLiteral("mipi_board.yaml"));
    EXPECT_TRUE(activate->isEffectivelyDisabled()) << "no custom file yet, whatever the example choice";
    EXPECT_TRUE(child<FileSelectorField>(d, "routeConfigCustomField")->params().enabled);
    // Index 0 would select gmsl_quad.yaml, so an unchanged mipi_board.yaml shows that the call had
    // no effect.
    d->onYamlFileChanged(0);
    EXPECT_EQ(d->selectedYamlFile(), QStringLiteral("mipi_board.yaml"))
        << "the example list is off in this mode";

    // The test creates no such file: a path alone is enough to enable the button.
    d->setCustomYamlPath(QStringLiteral("/data/own.yaml"));
    EXPECT_FALSE(activate->isEffectivelyDisabled());

    chooseMode(d, "routeConfigExampleCard");
    EXPECT_EQ(d->mode(), RouteConfigMode::defaultConfig);
    EXPECT_FALSE(dropdown->config().isDisabled);
    // The index chosen before the detour through the custom mode is still there and does not have
    // to be picked again.
    EXPECT_EQ(dropdown->config().selectedIndex, 1);
    EXPECT_EQ(d->customYamlPath(), QStringLiteral("/data/own.yaml"));
    EXPECT_FALSE(child<FileSelectorField>(d, "routeConfigCustomField")->params().enabled);
}

TEST_F(RouteConfigDialogTest, ActivatingAnExampleShowsProgressRefusesClosingAndEndsInSuccess) {
    test::LogCapture log;
    RouteConfigDialog* d = open();
    d->onYamlFileChanged(0);
    button(d, "routeConfigActivateButton")->click();
    test::settle();
    EXPECT_TRUE(d->showConfirmation());
    EXPECT_EQ(d->progress(), RouteConfigProgressViewModel::initial());
    EXPECT_EQ(shownButtons(d), (QStringList{"Yes, Activate Now!", "Cancel"}));
    EXPECT_TRUE(channel->calls().isEmpty()) << "nothing happens before the confirmation";

    // Closed before the click, so the first SDK call stays unanswered and the activating state
    // lasts long enough to be examined.
    channel->held = true;
    button(d, "routeConfigConfirmButton")->click();
    test::settle();
    EXPECT_EQ(d->progress(), RouteConfigProgressViewModel::activating());
    EXPECT_TRUE(shownButtons(d).isEmpty());
    EXPECT_NE(child<QWidget>(d, "routeConfigSpinner"), nullptr);
    NavigatorRoute* route = routeOf(d);
    QTest::keyClick(route, Qt::Key_Escape);
    // The point lies near the corner of the route, outside the dialog's own area.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    test::settle();
    EXPECT_TRUE(route->isOpen()) << "neither Escape nor a press outside closes it while activating";
    EXPECT_FALSE(route->maybeDismissByEscape());

    // The channel notices this only when its current pause ends, so the test waits for the state
    // to change instead of settling once.
    channel->held = false;
    ASSERT_TRUE(
        test::waitUntil([&] { return d->progress().status != RouteConfigProgressStatus::activating; }));
    test::settle();
    EXPECT_EQ(d->progress(), RouteConfigProgressViewModel::success());
    EXPECT_EQ(shownButtons(d), (QStringList{"OK"}));
    // The private folder stays the same for the whole run, so the test can work out the path of
    // the copy by itself.
    const QString extracted = RouteConfigAssets::privateTempFolder() + QStringLiteral("/gmsl_quad.yaml");
    // The old routes are reset before the new ones are set, and the SDK receives the path of the
    // extracted copy, not that of the asset.
    EXPECT_EQ(channel->calls(), (QStringList{"resetActiveRoutes()", "setYamlRoutes(" + extracted + ")"}));
    QFile copy(extracted);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("routes: [gmsl]\n"));
    // The first line names the example without the gmsl folder it really lies in. The second is
    // only the beginning of a message, which is why a match by prefix also counts.
    for (const char* line : {"Extracting route config from assets: assets/route_config/gmsl_quad.yaml",
                             "Activating route config: ", "Route config activated successfully"}) {
        EXPECT_TRUE(log.find(QString::fromUtf8(line)).has_value() ||
                    !log.withPrefix(QString::fromUtf8(line)).empty())
            << line;
    }

    button(d, "routeConfigOkButton")->click();
    test::settle();
    EXPECT_FALSE(route->isOpen());
}

TEST_F(RouteConfigDialogTest, AFailureOffersTryAgainWhichExtractsAgainAndCancelKeepsTheChoices) {
    // Replaces the 0 from SetUp. The reset still answers 0, so the activation fails at its second
    // SDK call.
    channel->recorder.answers["setYamlRoutes"] = test::i32(-3);
    RouteConfigDialog* d = open();
    d->onYamlFileChanged(1);
    // This only brings up the confirmation. The activation is then called directly, so that the
    // test can await its end.
    d->handleActivatePressed();
    test::await(d->performActivation());
    test::settle();
    EXPECT_EQ(d->progress().status, RouteConfigProgressStatus::error);
    EXPECT_EQ(d->progress().title, QStringLiteral("Error"));
    EXPECT_EQ(d->progress().message, QStringLiteral("Failed to activate route configuration"));
    ASSERT_TRUE(d->progress().errorMessage.has_value());
    // Only the ending is fixed here; what stands before it is left open.
    EXPECT_TRUE(d->progress().errorMessage->endsWith(
        QStringLiteral(". The YAML file was loaded but activation failed.")));
    EXPECT_EQ(child<QLabel>(d, "routeConfigErrorText")->text(), *d->progress().errorMessage);
    EXPECT_EQ(shownButtons(d), (QStringList{"Try Again", "Cancel"}));

    // The extracted copy is gone and the example changed: Try Again starts from the asset again.
    const QString extracted = RouteConfigAssets::privateTempFolder() + QStringLiteral("/mipi_board.yaml");
    // The removal has to succeed, which also shows that the failed attempt had already extracted
    // its copy.
    ASSERT_TRUE(QFile::remove(extracted));
    test::writeFile(root.filePath(QStringLiteral("assets/route_config/mipi_board.yaml")),
                    "routes: [mipi2]\n");
    // Set before the click, so the second attempt meets an SDK that accepts the file.
    channel->recorder.answers["setYamlRoutes"] = test::i32(0);
    button(d, "routeConfigTryAgainButton")->click();
    ASSERT_TRUE(test::waitUntil([&] { return d->progress().status == RouteConfigProgressStatus::success; }));
    QFile copy(extracted);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("routes: [mipi2]\n"));
    // Two rounds of two calls: the failed attempt and the retry each reset and then set the
    // routes. Try Again does not skip the reset.
    EXPECT_EQ(channel->calls().size(), 4);

    // A new round, cancelled: the main view comes back with the same choices.
    d->handleActivatePressed();
    test::settle();
    button(d, "routeConfigCancelButton")->click();
    test::settle();
    EXPECT_FALSE(d->showConfirmation());
    EXPECT_EQ(d->mode(), RouteConfigMode::defaultConfig);
    EXPECT_EQ(d->selectedYamlFile(), QStringLiteral("mipi_board.yaml"));
    // Enabled straight away, because the example chosen before the cancelled round still counts.
    EXPECT_FALSE(button(d, "routeConfigActivateButton")->isEffectivelyDisabled());
}

// An example swapped for a named pipe after it was listed: the activation ends at once in the error
// view naming what the example now is, with Try Again, and the camera SDK is never asked.
TEST_F(RouteConfigDialogTest, AnExampleSwappedForAPipeIsRefusedInTheDialogNamingIt) {
    RouteConfigDialog* d = open();
    d->onYamlFileChanged(1);
    const QString example = root.filePath(QStringLiteral("assets/route_config/mipi_board.yaml"));
    // The name stays in the dialog's list, since the listing was made when it opened. Only the
    // file behind the name changes.
    ASSERT_TRUE(QFile::remove(example));
    ASSERT_EQ(::mkfifo(QFile::encodeName(example).constData(), 0600), 0);
    {
        // The inner block ends the watch as soon as the activation is over, before the results are
        // checked.
        const test::FifoWatchdog watchdog({example}, "the route config activation");
        d->handleActivatePressed();
        test::await(d->performActivation());
        test::settle();
    }
    EXPECT_EQ(d->progress().status, RouteConfigProgressStatus::error);
    // The label shows the exception's full text, including the path. That is the path of the
    // asset, since no copy was made.
    EXPECT_EQ(
        child<QLabel>(d, "routeConfigErrorText")->text(),
        QStringLiteral("FileSystemException: Cannot open file: it is a named pipe (FIFO), not a regular "
                       "file, path = '") +
            example + QLatin1Char('\''));
    EXPECT_EQ(shownButtons(d), (QStringList{"Try Again", "Cancel"}));
    // Not even resetActiveRoutes is recorded: extraction comes before the reset, so a refused
    // example leaves the active routes as they were.
    EXPECT_EQ(channel->calls(), QStringList{});
}

TEST_F(RouteConfigDialogTest, AnUnreadableExampleFolderLeavesTheCustomPathWorking) {
    test::LogCapture log;
    // Must be set before open(), which builds the assets object from it.
    assetRoot = root.filePath(QStringLiteral("missing"));
    RouteConfigDialog* d = open();
    // The listing throws for a missing folder. The dialog turns that into an empty list, a
    // disabled dropdown and a log line, and stays usable.
    EXPECT_TRUE(d->availableYamlFiles().isEmpty());
    auto* dropdown = child<ThemedDropdown>(d, "routeConfigExampleDropdown");
    EXPECT_EQ(dropdown->config().hintText, QStringLiteral("No YAML files found"));
    EXPECT_TRUE(dropdown->config().isDisabled);
    EXPECT_FALSE(log.withPrefix(QStringLiteral("Failed to load YAML files: ")).empty());

    chooseMode(d, "routeConfigCustomCard");
    d->setCustomYamlPath(QStringLiteral("/data/own.yaml"));
    button(d, "routeConfigActivateButton")->click();
    // Looked up right after the previous click without settling, so the confirmation view has to
    // be in place by the time that click returns.
    button(d, "routeConfigConfirmButton")->click();
    ASSERT_TRUE(test::waitUntil([&] { return d->progress().status == RouteConfigProgressStatus::success; }));
    // A custom file is handed over under its own path and is not extracted, so the missing example
    // folder does not matter.
    EXPECT_EQ(channel->calls(), (QStringList{"resetActiveRoutes()", "setYamlRoutes(/data/own.yaml)"}));
    EXPECT_FALSE(log.withPrefix(QStringLiteral("Using custom route config: /data/own.yaml")).empty());
}

TEST_F(RouteConfigDialogTest, EscapeClosesItButAPressOutsideNever) {
    RouteConfigDialog* d = open();
    QPointer<RouteConfigDialog> guard(d);
    NavigatorRoute* route = routeOf(d);
    // Nothing is being activated here, and the press outside is still ignored. Escape, refused
    // during an activation, does close the dialog in this state.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    test::settle();
    EXPECT_TRUE(route->isOpen());
    QTest::keyClick(route, Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(route->isOpen());
}

TEST_F(RouteConfigDialogTest, ShowCompletesWhenTheCloseIconIsPressed) {
    // Done here because this test calls show() itself and does not go through the fixture's
    // open().
    container.overrideWith(routeConfigAssetsProvider, std::make_shared<RouteConfigAssets>(assetRoot));
    bool done = false;
    auto shown = RouteConfigDialog::show(container, &window);
    // The task and the flag are passed as parameters because a coroutine keeps its parameters in
    // its own frame. Captures would live in the lambda object, which is gone at the end of this
    // statement while the coroutine is still waiting.
    auto watcher = [](QCoro::Task<> t, bool* flag) -> QCoro::Task<> {
        co_await std::move(t);
        *flag = true;
    }(std::move(shown), &done);
    test::settle();
    // show() returns only a task, so the dialog has to be found among the window's children.
    auto* d = window.findChild<RouteConfigDialog*>();
    ASSERT_NE(d, nullptr);
    auto* close = d->findChild<QWidget*>(QStringLiteral("routeConfigCloseButton"));
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    // The flag is set only after the awaited task has finished, so this proves that closing by the
    // icon completes show().
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
}

}  // namespace
}  // namespace zv

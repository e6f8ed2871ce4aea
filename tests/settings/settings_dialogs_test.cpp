/*
 * Drives the settings menu and the dialogs it opens as a user would, with clicks and keys in a
 * real window, and checks what they show and store. Each test makes a bed with its own container
 * and replaces the providers it needs controlled before the widget under test is created. A
 * dialog's show() gives a task that the test keeps while the dialog is open and awaits after
 * closing it. Closed dialogs may linger as children until they are deleted, so tests ask the
 * route, not the child list, whether one is open.
 */
#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/config/app_version.h"
#include "features/app_update/di/app_update_providers.h"
#include "features/app_update/domain/exceptions/app_update_exceptions.h"
#include "features/app_update/presentation/providers/app_update_notifier.h"
#include "features/branding/di/branding_providers.h"
#include "features/branding/presentation/widgets/customize_logo_dialog.h"
#include "features/branding/presentation/widgets/logo_builder.h"
#include "features/file_picker/presentation/widgets/file_selector_field.h"
#include "features/local_camera/di/local_camera_sdk_info_providers.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/presentation/providers/local_camera_main_camera_port.h"
#include "features/main_camera/presentation/providers/local_camera_selection_dialog_notifier.h"
#include "features/main_camera/presentation/providers/local_camera_startup_providers.h"
#include "features/settings/presentation/utils/about_version_display.h"
#include "features/settings/presentation/widgets/about_dialog.h"
#include "features/settings/presentation/widgets/app_settings_menu.h"
#include "features/settings/presentation/widgets/general_settings_dialog.h"
#include "features/settings/presentation/widgets/theme_selector_dialog.h"
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"
#include "features/workspace_layout/presentation/widgets/workspace_widget_setup_menu.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/kit_marks.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"
#include "presentation/widgets/settings/settings_checkbox_option.h"
#include "settings_test_fixture.h"
#include "support/local_camera_gateway_stub.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::SettingsTestBed;

// Searches the whole tree below the window. Without a name the first child of type T is returned,
// and nullptr if there is none.
template <class T>
T* findIn(QWidget& window, const QString& name = {}) {
    return window.findChild<T*>(name);
}

// A panel that belongs to no route counts as closed. Finding a dialog among the window's children
// does not prove that it is still open, as it may be waiting for its deletion.
bool routeOpen(QWidget* panel) {
    auto* route = NavigatorRoute::of(panel);
    return route && route->isOpen();
}

class NoMainCamera final : public LocalCameraMainCameraPort {
public:
    // An empty state and a selection that ends at once: enough for the notifier to be built on.
    MainCameraState mainCameraState() const override { return {}; }
    QCoro::Task<void> selectCamera(QString) override { co_return; }
};

// What the selection borrows, made before it: a scan nobody watches, over a gateway never called.
struct NoCameraDiscovery {
    // The order of these members matters: the scan is built on the gateway and the device list on
    // the scan, and members are initialised in the order they are declared.
    test::GatewayStub gateway;
    QuorbelDeviceScanNotifier scan{gateway};
    QuorbelDiscoveredDeviceListNotifier devices{scan};
    NoMainCamera mainCamera;
};

// NoCameraDiscovery has to stay the first base. Bases are built in the order listed, so scan,
// devices and mainCamera exist by the time the notifier's constructor receives them, and they are
// destroyed after the notifier. As members of this class they would be created too late.
class PreferenceOnlySelection final : private NoCameraDiscovery, public LocalCameraSelectionDialogNotifier {
public:
    explicit PreferenceOnlySelection(StoreOpener openStore)
        : LocalCameraSelectionDialogNotifier(std::move(openStore), scan, devices, mainCamera) {}
};

// Only the don't-show choice of the start-up dialog is used here: no camera discovery behind it.
void withoutCameraDiscovery(SettingsTestBed& bed) {
    // A factory, so the notifier is not built here but when the container needs it. It captures
    // the bed by reference and opens the bed's own preferences, which lets tests see what it
    // stores.
    bed.container.overrideFactory(localCameraSelectionDialogProvider, [&bed](ProviderContainer&) {
        return std::make_shared<PreferenceOnlySelection>([&bed]() -> PreferenceStore& { return *bed.prefs; });
    });
}

// The surface the menu sees, changed by the test.
struct SurfaceSwitch {
    // Empty stands for a moment when no workspace tab is selected.
    std::optional<WorkspaceSurfaceId> surface = WorkspaceSurfaceId::settings;
};

struct MenuBed : SettingsTestBed {
    SurfaceSwitch current;
    AppSettingsMenu* menu = nullptr;

    MenuBed() {
        // The closure reads the field through this bed's address, so a MenuBed must stay where it
        // was built and not be copied or moved.
        container.overrideWith(
            currentWorkspaceSurfaceProvider,
            std::unique_ptr<CurrentWorkspaceSurface>(
                std::make_unique<CurrentWorkspaceSurface>([this] { return current.surface; })));
        // Both overrides are in place before the window and the menu are created, so the menu
        // never sees the real providers.
        withoutCameraDiscovery(*this);
        QWidget& w = showWindow();
        menu = new AppSettingsMenu(container, &w);
        menu->move(w.width() - AppSettingsMenu::kWidth - 60, 0);
        menu->show();
        test::settle();
    }
    // Changing the plain field notifies nobody. The recompute makes the provider read it again and
    // pass the new surface on to the menu.
    void setSurface(std::optional<WorkspaceSurfaceId> s) {
        current.surface = s;
        container.read(currentWorkspaceSurfaceProvider).recompute();
    }
    // Object names in the menu's own order, so a comparison covers the order of the entries as
    // well as their presence.
    QStringList entryNames() const {
        QStringList names;
        for (QWidget* e : menu->entries()) names << e->objectName();
        return names;
    }
};

TEST(AppSettingsMenuTest, EntriesFollowTheSelectedTab) {
    MenuBed bed;
    const QString setup = QStringLiteral("workspace-widget-setup-menu");
    const QStringList plain{
        QStringLiteral("appSettingsEntry_general"), QStringLiteral("appSettingsEntry_colorTheme"),
        QStringLiteral("appSettingsEntry_customizeLogo"), QStringLiteral("appSettingsEntry_about")};
    QStringList withSetup = plain;
    // The widget setup entry comes second, between General and Color Theme. It appears for the
    // three surfaces and is left out when there is none.
    withSetup.insert(1, setup);
    const std::pair<std::optional<WorkspaceSurfaceId>, QStringList> rows[] = {
        {WorkspaceSurfaceId::settings, withSetup},
        {WorkspaceSurfaceId::tools, withSetup},
        {WorkspaceSurfaceId::labs, withSetup},
        {std::nullopt, plain},
    };
    for (const auto& [surface, names] : rows) {
        bed.setSurface(surface);
        // The same button opens and closes the menu, so each round ends closed and the next one
        // builds its entries for a new surface.
        QTest::mouseClick(bed.menu->button(), Qt::LeftButton);
        test::settle();
        ASSERT_TRUE(bed.menu->isMenuOpen());
        EXPECT_EQ(bed.entryNames(), names);
        if (surface) {
            auto* entry = bed.menu->menuBox()->findChild<WorkspaceWidgetSetupMenu*>();
            ASSERT_NE(entry, nullptr);
            // The setup entry must carry the surface of this round and not the one it was first
            // created for.
            EXPECT_EQ(entry->surfaceId(), *surface);
        }
        QTest::mouseClick(bed.menu->button(), Qt::LeftButton);
        test::settle();
        EXPECT_FALSE(bed.menu->isMenuOpen());
    }
    // While open, a tab change changes the entries.
    bed.setSurface(WorkspaceSurfaceId::tools);
    // The menu is opened with the setup entry present and then loses it, without a close in
    // between.
    bed.menu->openMenu();
    bed.setSurface(std::nullopt);
    test::settle();
    EXPECT_EQ(bed.entryNames(), plain);
}

TEST(AppSettingsMenuTest, TheButtonStaysAccentWhileItsMenuIsOpenAndAPressOutsideClosesIt) {
    MenuBed bed;
    const ThemeColors& theme = ThemeProvider::of(bed.menu)->currentTheme();
    AppSettingsButton* button = bed.menu->button();
    EXPECT_EQ(button->backgroundColor(), theme.secondaryColor);
    QTest::mouseClick(button, Qt::LeftButton);
    test::settle();
    // The click left the button under the pointer, so the Leave event is sent by hand to end the
    // hover. The accent colour seen after it can then come from the open menu alone.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->isHovered());
    EXPECT_EQ(button->backgroundColor(), theme.accentColor);
    // A press on the window away from the menu lands on its cover and closes it.
    QWidget* box = bed.menu->menuBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->window(), bed.window.get()) << "drawn inside the window";
    // The cover is the parent of the menu box. The point at 20, 400 is far to the left of the
    // menu, which hangs near the right edge of the window.
    QWidget* cover = box->parentWidget();
    QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(20, 400));
    test::settle();
    EXPECT_FALSE(bed.menu->isMenuOpen());
    EXPECT_EQ(button->backgroundColor(), theme.secondaryColor);
}

TEST(AppSettingsMenuTest, AnEntryClosesTheMenuAndOpensItsDialog) {
    MenuBed bed;
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("appSettingsEntry_general"), QStringLiteral("generalSettingsDialog")},
        {QStringLiteral("appSettingsEntry_colorTheme"), QStringLiteral("themeSelectorDialog")},
        {QStringLiteral("appSettingsEntry_customizeLogo"), QStringLiteral("customizeLogoDialog")},
        {QStringLiteral("appSettingsEntry_about"), QStringLiteral("aboutDialog")},
    };
    for (const auto& [entryName, dialogName] : rows) {
        // Choosing an entry closes the menu, so it is opened anew for each row.
        bed.menu->openMenu();
        test::settle();
        auto* entry = findIn<QWidget>(*bed.window, entryName);
        ASSERT_NE(entry, nullptr) << entryName.toStdString();
        QTest::mouseClick(entry, Qt::LeftButton);
        // The dialog does not have to exist when the click returns, so the test waits for it to
        // turn up.
        ASSERT_TRUE(test::waitUntil([&] { return findIn<QWidget>(*bed.window, dialogName) != nullptr; }))
            << dialogName.toStdString();
        EXPECT_FALSE(bed.menu->isMenuOpen());
        // A dialog can be deleted once its route is popped. The guarded pointer turns null then,
        // where a raw one would dangle in the wait below.
        QPointer<QWidget> dialog = findIn<QWidget>(*bed.window, dialogName);
        ASSERT_TRUE(routeOpen(dialog));
        auto* route = NavigatorRoute::of(dialog);
        route->navigator()->pop(route);
        ASSERT_TRUE(test::waitUntil([&] { return !dialog || !routeOpen(dialog); }))
            << dialogName.toStdString();
    }
}

// Every settings dialog closes on Escape and on its × (the theme selector has OK in its place);
// General and About stay open on a press outside them, the theme selector and Customize Logo close.
// All of them wear the one rounded frame with the same close button in the theme's primary colour.
TEST(SettingsDialogsTest, EscapeClosesEverySettingsDialogAndAPressOutsideOnlyTheLightOnes) {
    SettingsTestBed bed;
    withoutCameraDiscovery(bed);
    QWidget& w = bed.showWindow();
    struct Row {
        // A function and not a finished task, because a dialog is opened afresh for each way of
        // closing it: three times for most rows, twice for the theme selector, which has no close
        // button.
        std::function<QCoro::Task<void>()> show;
        QString name;
        bool closesOnPressOutside;
    };
    const Row rows[] = {
        {[&] { return GeneralSettingsDialog::show(bed.container, &w); },
         QStringLiteral("generalSettingsDialog"), false},
        {[&] { return AboutDialog::show(bed.container, &w); }, QStringLiteral("aboutDialog"), false},
        {[&] { return ThemeSelectorDialog::show(&w); }, QStringLiteral("themeSelectorDialog"), true},
        {[&] { return CustomizeLogoDialog::show(bed.container, &w); }, QStringLiteral("customizeLogoDialog"),
         true},
    };
    const QColor primary = ThemeProvider::of(&w)->currentTheme().primaryColor;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        enum class Way { pressOutside, escape, closeButton };
        for (const Way way : {Way::pressOutside, Way::escape, Way::closeButton}) {
            const bool hasClose = row.name != QStringLiteral("themeSelectorDialog");
            if (way == Way::closeButton && !hasClose) continue;
            // The task is held until the dialog is gone. It must be awaited before the next round,
            // so that no opening overlaps another.
            auto shown = row.show();
            test::settle();
            // The one of this opening: an earlier one may still wait for its deletion.
            QWidget* dialog = nullptr;
            for (auto* candidate : w.findChildren<QWidget*>(row.name)) {
                if (routeOpen(candidate)) dialog = candidate;
            }
            ASSERT_NE(dialog, nullptr);
            EXPECT_NE(qobject_cast<KitDialogFrame*>(dialog), nullptr) << "the window's one dialog frame";
            ActionButton* close = nullptr;
            for (auto* b : dialog->findChildren<ActionButton*>()) {
                // The label alone might match another button, so colour and icon size are compared
                // too. That also checks that the dialogs share one look for their close button.
                if (b->accessibleName() == QStringLiteral("Close") && b->params().iconColor == primary &&
                    b->params().iconSize == 40)
                    close = b;
            }
            EXPECT_EQ(close != nullptr, hasClose);
            QPointer<QWidget> guard(dialog);
            auto* route = NavigatorRoute::of(dialog);
            switch (way) {
                case Way::pressOutside:
                    // The route covers the area around the dialog, and its top left corner lies
                    // outside the centred frame.
                    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
                    break;
                case Way::escape:
                    QTest::keyClick(route, Qt::Key_Escape);
                    break;
                case Way::closeButton:
                    ASSERT_NE(close, nullptr);
                    close->click();
                    break;
            }
            test::settle();
            // A dialog that has been deleted counts as closed. The guard is tested first so that
            // routeOpen never gets a pointer to a dead widget.
            const bool closed = !guard || !routeOpen(guard);
            // Escape and the close button must close whatever the row says; the row's flag decides
            // for a press outside. For About and a press outside the expected value is false ||
            // false, so it must still be open.
            EXPECT_EQ(closed, way != Way::pressOutside || row.closesOnPressOutside)
                << (way == Way::pressOutside ? "press outside"
                    : way == Way::escape     ? "Escape"
                                             : "close button");
            // A dialog that rightly stayed open is popped by hand, otherwise the await below would
            // have nothing to end it.
            if (guard && routeOpen(guard)) {
                auto* r = NavigatorRoute::of(guard);
                r->navigator()->pop(r);
            }
            test::await(std::move(shown));
            test::settle();
        }
    }
}

TEST(SettingsDialogsTest, AboutShowsABetaVersionWithItsSuffixInBrackets) {
    // The suffix moves into brackets when "_beta_" occurs once with something after it. Two such
    // marks, or a "_beta" with nothing following, leave the version as it is.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("26.08.1"), QStringLiteral("26.08.1")},
        {QStringLiteral("26.08.1_beta_3"), QStringLiteral("26.08.1 (beta_3)")},
        {QStringLiteral("1_beta_2_beta_3"), QStringLiteral("1_beta_2_beta_3")},
        {QStringLiteral("26.08.1_beta"), QStringLiteral("26.08.1_beta")},
    };
    for (const auto& [version, shown] : rows)
        EXPECT_EQ(aboutVersionDisplay(version), shown) << version.toStdString();

    SettingsTestBed bed;
    // The dialog takes its version from the provider, so a beta can be shown without building one.
    // builtAppVersion below is untouched by the override, and its expected value has to change
    // along with the built version.
    bed.container.overrideWith(appVersionProvider,
                               std::make_unique<const QString>(QStringLiteral("26.08.1_beta_3")));
    AboutDialog about(bed.container);
    EXPECT_EQ(about.versionText()->text(), QStringLiteral("Version: 26.08.1 (beta_3)"));
    EXPECT_EQ(builtAppVersion(), QStringLiteral("26.08.1"));
}

// A version check that counts how often it is asked.
class CountingAppUpdateRepository final : public AppUpdateRepository {
public:
    // Public so that the test can read it through its own shared pointer after the container has
    // put the repository to use.
    int checks = 0;
    QCoro::Task<AppVersionEntity> checkForUpdates(QString current) override {
        ++checks;
        AppVersionEntity e;
        e.currentVersion = current;
        e.latestVersion = QStringLiteral("26.09.0");
        co_return e;
    }
};

TEST(SettingsDialogsTest, AboutStartsTheVersionCheckOnItsFirstOpeningOnly) {
    SettingsTestBed bed;
    // Shared between the test and the container. The cast gives the pointer the interface type
    // that the override is declared with.
    auto repository = std::make_shared<CountingAppUpdateRepository>();
    bed.container.overrideWith(appUpdateRepositoryProvider,
                               std::static_pointer_cast<AppUpdateRepository>(repository));
    { AboutDialog first(bed.container); }
    { AboutDialog second(bed.container); }
    // Both dialogs are already destroyed here. The check and its answer live in the container, so
    // it can still finish and its result can be read below.
    test::settle();
    EXPECT_EQ(repository->checks, 1);
    const auto& answer = bed.container.read(refreshableAppVersionProvider).state();
    ASSERT_TRUE(answer.value);
    EXPECT_EQ(answer.value->latestVersion, QStringLiteral("26.09.0"));
}

// A version check that answers what the test gives it, when the test lets it.
class AnsweringAppUpdateRepository final : public AppUpdateRepository {
public:
    std::optional<QString> latest;  // none: the check fails with failure
    QString failure;
    // True lets a check answer without waiting; the test lowers it to catch the dialog while the
    // check is running.
    bool release = true;
    // Looks at the flag every 10 ms, so release can be set from the test after the call has
    // started. Then it either throws the failure text or answers with the current version passed
    // through and the chosen latest one.
    QCoro::Task<AppVersionEntity> checkForUpdates(QString current) override {
        while (!release) co_await delay(10);
        if (!latest) throw AppUpdateServerException(failure);
        AppVersionEntity e;
        e.currentVersion = current;
        e.latestVersion = *latest;
        co_return e;
    }
};

// About says in one line whether a newer version exists, that there is none, or why the check
// failed; while it runs it says so, and the answer replaces that line without reopening.
TEST(SettingsDialogsTest, AboutSaysWhetherANewerVersionExistsOrWhyTheCheckFailed) {
    struct Row {
        std::optional<QString> latest;
        QString failure;
        QString shown;
    };
    // The second row offers the same number as the built version, so there is nothing newer. The
    // failure in the third has a second line, "more", which must be dropped to keep the answer to
    // a single line.
    const Row rows[] = {
        {QStringLiteral("26.09.0"), {}, QStringLiteral("A newer version is available: 26.09.0")},
        {QStringLiteral("26.08.1"), {}, QStringLiteral("This is the latest version.")},
        {std::nullopt,
         QStringLiteral("app version check failed: the server answered 503 (Service Unavailable).\nmore"),
         QStringLiteral("Could not check for a newer version: app version check failed: the server answered "
                        "503 (Service Unavailable).")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown.toStdString());
        // A new bed for each row, because a container keeps the answer of its check and would show
        // the first row's result in all of them.
        SettingsTestBed bed;
        auto repository = std::make_shared<AnsweringAppUpdateRepository>();
        repository->latest = row.latest;
        repository->failure = row.failure;
        // Held back before the dialog is created. With release left at true, the answer could
        // replace the "Checking" line before the test reads it.
        repository->release = false;
        bed.container.overrideWith(appUpdateRepositoryProvider,
                                   std::static_pointer_cast<AppUpdateRepository>(repository));
        AboutDialog about(bed.container);
        EXPECT_EQ(about.updateText()->text(), QStringLiteral("Checking for a newer version..."));
        repository->release = true;
        EXPECT_TRUE(test::waitUntil([&] { return about.updateText()->text() == row.shown; }))
            << about.updateText()->text().toStdString();
        // A later opening shows the same answer at once.
        AboutDialog again(bed.container);
        EXPECT_EQ(again.updateText()->text(), row.shown);
    }
}

// An SDK that answers when the test lets it.
class GatedSdkInfo final : public LocalCameraSdkInfoService {
public:
    bool release = false;
    // Waits in steps of 10 ms for the test's permission, so the loading text can be seen before
    // the version arrives.
    QCoro::Task<QString> getSdkVersion() override {
        while (!release) {
            co_await delay(10);
        }
        co_return QStringLiteral("3.1.4");
    }
};

TEST(SettingsDialogsTest, AboutShowsTheSdkVersionOnceReadWithoutReopening) {
    SettingsTestBed bed;
    auto sdk = std::make_shared<GatedSdkInfo>();
    bed.container.overrideWith(localCameraSdkInfoServiceProvider,
                               std::static_pointer_cast<LocalCameraSdkInfoService>(sdk));
    AboutDialog about(bed.container);
    EXPECT_EQ(about.sdkText()->text(), QStringLiteral("ZantriSDK: Loading..."));
    sdk->release = true;
    // The same dialog object is watched throughout: its label has to change by itself when the
    // answer comes in.
    EXPECT_TRUE(test::waitUntil([&] {
        return about.sdkText()->text() == QStringLiteral("ZantriSDK: 3.1.4");
    })) << about.sdkText()->text().toStdString();
}

TEST(SettingsDialogsTest, GeneralSettingsBoxFollowsTheStoredChoiceWhereverItChanges) {
    SettingsTestBed bed;
    withoutCameraDiscovery(bed);
    // Two providers look at one choice: this one holds "don't show again", while shouldShow below
    // is its opposite. The tests change one and read the other.
    auto& selection = bed.container.read(localCameraSelectionDialogProvider);
    auto& shouldShow = bed.container.read(shouldShowLocalCameraSelectionDialogProvider);
    // The stored preference is loaded asynchronously. Toggling before that is done would race with
    // the load.
    ASSERT_TRUE(test::waitUntil([&] { return selection.state().isPreferenceInitialized; }));
    // Changed elsewhere (the selection dialog's own "don't show again") before the dialog opens.
    test::await(selection.toggleDontShowAgain(true));
    GeneralSettingsDialog general(bed.container);
    // The box asks whether to show the dialog, so "don't show again" set to true leaves it
    // unticked.
    EXPECT_FALSE(general.option()->value());
    // Ticked in the dialog: the choice is stored and the box shows it.
    QTest::mouseClick(general.option()->checkBox(), Qt::LeftButton);
    // A click saves the choice asynchronously, so the test waits for the other provider to report
    // it before it looks at the box.
    ASSERT_TRUE(test::waitUntil([&] { return shouldShow.state(); }));
    EXPECT_TRUE(general.option()->value());
    // Changed elsewhere while it is open.
    test::await(selection.toggleDontShowAgain(true));
    // The box has to follow a change made behind its back, which it can do only by listening while
    // it is open.
    EXPECT_TRUE(test::waitUntil([&] { return !general.option()->value(); }));
}

TEST(SettingsDialogsTest, ChoosingAThemeAppliesItAndReChoosingTheCurrentOneChangesNothing) {
    SettingsTestBed bed;
    QWidget& w = bed.showWindow();
    auto& themes = bed.container.read(themeNotifierProvider);
    test::await(themes.initialize());
    // Hands the window the container's notifier, so a theme chosen in the dialog reaches the
    // object this test reads, and through it the bed's preferences.
    ThemeProvider::attach(&w, &themes);
    auto shown = ThemeSelectorDialog::show(&w);
    test::settle();
    auto* dialog = findIn<ThemeSelectorDialog>(w);
    ASSERT_NE(dialog, nullptr);
    auto* purple = findIn<ThemeCard>(w, QStringLiteral("themeCard_dreamPurple"));
    ASSERT_NE(purple, nullptr);
    EXPECT_EQ(ThemeCard::primaryText(PredefinedThemes::oceanBlue()), QStringLiteral("Primary: #003A66"));
    // The first round changes the theme, the second picks the one already in force. In the second
    // the wait is over at once, and the settle after it gives an unwanted change time to show.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(purple, Qt::LeftButton);
        ASSERT_TRUE(
            test::waitUntil([&] { return themes.currentTheme().name == QStringLiteral("Dream Purple"); }));
        test::settle();
        // Choosing a theme applies it but leaves the dialog open; OK closes it.
        EXPECT_TRUE(routeOpen(dialog)) << "round " << round;
        // Collects the marked cards as a list, so both a second mark and a lost one make the
        // comparison fail.
        QStringList marked;
        for (auto* card : dialog->cards()) {
            if (card->isCurrent()) marked << card->objectName();
        }
        EXPECT_EQ(marked, QStringList{QStringLiteral("themeCard_dreamPurple")});
        // The theme is stored under its display name, not under the name used for its card.
        EXPECT_EQ(bed.prefs->getString(QStringLiteral("selected_theme")), QStringLiteral("Dream Purple"));
    }
    QTest::mouseClick(findIn<QWidget>(w, QStringLiteral("themeSelectorOkButton")), Qt::LeftButton);
    test::await(std::move(shown));
}

// Stays without a dialog until open() is called, which gives a test time to fill the preferences
// or replace a provider first. The task sits in an optional because it does not exist before then,
// and a test can replace it to open the dialog a second time.
struct LogoDialogBed : SettingsTestBed {
    CustomizeLogoDialog* dialog = nullptr;
    std::optional<QCoro::Task<void>> shown;
    void open() {
        QWidget& w = showWindow();
        shown.emplace(CustomizeLogoDialog::show(container, &w));
        test::settle();
        dialog = findIn<CustomizeLogoDialog>(w);
    }
    // Empty both for an empty text and for a preview that shows no text view, such as a picture.
    QString previewText() const {
        auto* text = dialog->preview()->findChild<LogoTextView*>();
        return text ? text->text() : QString();
    }
    // The button carries no separate flag: having a press handler is what makes it enabled.
    bool okEnabled() const { return static_cast<bool>(dialog->okButton()->params().onPressed); }
};

TEST(CustomizeLogoDialogTest, StartsFromTheStoredChoiceAndItsFieldsFollowTheMode) {
    LogoDialogBed bed;
    // 3 is the stored index of customText. It has to be written before open(), as the dialog takes
    // its starting values from the stored choice.
    bed.prefs->setInt(QStringLiteral("logo_mode"), 3);
    bed.prefs->setString(QStringLiteral("logo_custom_text"), QStringLiteral("HI"));
    bed.open();
    ASSERT_NE(bed.dialog, nullptr);
    EXPECT_EQ(bed.dialog->workingMode(), LogoMode::customText);
    EXPECT_EQ(bed.dialog->textField()->text(), QStringLiteral("HI"));
    EXPECT_TRUE(bed.dialog->textField()->isEnabled());
    EXPECT_FALSE(bed.dialog->fileSelector()->params().enabled);
    EXPECT_EQ(bed.previewText(), QStringLiteral("HI"));
    EXPECT_EQ(bed.dialog->findChild<QLabel*>(QStringLiteral("customLogoTextCounter"))->text(),
              QStringLiteral("2/10"));

    // Every keystroke redraws the preview; the field takes at most 10 characters.
    QTest::keyClicks(bed.dialog->textField(), QStringLiteral("XYZ0123456789"));
    EXPECT_EQ(bed.dialog->textField()->text().size(), 10);
    EXPECT_EQ(bed.previewText(), bed.dialog->textField()->text());

    auto* svgOption = bed.dialog->findChild<QWidget*>(QStringLiteral("logoOption_customSvg"));
    ASSERT_NE(svgOption, nullptr);
    QTest::mouseClick(svgOption, Qt::LeftButton);
    EXPECT_EQ(bed.dialog->workingMode(), LogoMode::customSvg);
    EXPECT_TRUE(bed.dialog->fileSelector()->params().enabled);

    // The text field is never a dead end: clicking it, or typing into it, chooses its card.
    QTest::mouseClick(bed.dialog->textField(), Qt::LeftButton);
    EXPECT_EQ(bed.dialog->workingMode(), LogoMode::customText);
    EXPECT_FALSE(bed.dialog->fileSelector()->params().enabled);
    // From hide, one key press in the field is enough to switch the mode. For that the field has
    // to go on taking input while another card is chosen.
    bed.dialog->chooseMode(LogoMode::hide);
    QTest::keyClick(bed.dialog->textField(), Qt::Key_Backspace);
    EXPECT_EQ(bed.dialog->workingMode(), LogoMode::customText);
    // The dialog has changed modes several times by now, but these are working values; the stored
    // index is still the one the test began with.
    EXPECT_EQ(bed.prefs->getInt(QStringLiteral("logo_mode")), 3) << "nothing is stored before OK";
}

// A message belongs to the attempt that caused it: a good file picked after a bad one, another
// card, and a new opening all start clean; the picked file is judged at once.
TEST(CustomizeLogoDialogTest, AMessageBelongsToItsAttemptOnly) {
    LogoDialogBed bed;
    // The group is never closed, so the file passes the check of its name and fails when it is
    // parsed.
    const QString broken = bed.file(QStringLiteral("broken.svg"), "<svg><g></svg>");
    const QString good = bed.file(QStringLiteral("good.svg"), test::kTinySvg);
    bed.open();
    ASSERT_NE(bed.dialog, nullptr);
    bed.dialog->chooseMode(LogoMode::customSvg);
    // No press of OK is needed: choosing the path has the file judged and its message shown.
    bed.dialog->choosePath(broken);
    test::settle();
    EXPECT_TRUE(bed.dialog->errorLabel()->isVisible());
    EXPECT_TRUE(
        bed.dialog->errorLabel()->text().startsWith(QStringLiteral("SVG file cannot be read: XML error")))
        << bed.dialog->errorLabel()->text().toStdString();
    bed.dialog->choosePath(good);
    test::settle();
    EXPECT_FALSE(bed.dialog->errorLabel()->isVisible()) << bed.dialog->errorLabel()->text().toStdString();

    // Refused at OK, then another card: the message goes with it.
    bed.dialog->choosePath(broken);
    bed.dialog->pressOk();
    // Pressing OK starts an asynchronous save, so the refusal is waited for and not expected right
    // after the call.
    ASSERT_TRUE(test::waitUntil([&] { return bed.dialog->errorLabel()->isVisible(); }));
    bed.dialog->chooseMode(LogoMode::hide);
    test::settle();
    EXPECT_FALSE(bed.dialog->errorLabel()->isVisible());

    // Refused again and closed: the next opening starts clean.
    bed.dialog->chooseMode(LogoMode::customSvg);
    bed.dialog->pressOk();
    ASSERT_TRUE(test::waitUntil([&] { return bed.dialog->errorLabel()->isVisible(); }));
    bed.dialog->closeDialog();
    // The first opening's task is moved out and awaited to its end before the optional is filled
    // again for the next opening.
    test::await(std::move(*bed.shown));
    bed.shown.emplace(CustomizeLogoDialog::show(bed.container, bed.window.get()));
    test::settle();
    CustomizeLogoDialog* reopened = nullptr;
    // The closed dialog may still be among the window's children, and a plain search could return
    // it. The one whose route is open is the new one.
    for (auto* candidate : bed.window->findChildren<CustomizeLogoDialog*>()) {
        if (routeOpen(candidate)) reopened = candidate;
    }
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->errorLabel()->isVisible()) << reopened->errorLabel()->text().toStdString();
    reopened->closeDialog();
    test::await(std::move(*bed.shown));
}

TEST(CustomizeLogoDialogTest, OkChecksTheInputsStoresAndCloses) {
    LogoDialogBed bed;
    bed.open();
    ASSERT_NE(bed.dialog, nullptr);
    // The dialog may be deleted after the last OK, so it is checked through a guarded pointer from
    // the start.
    QPointer<CustomizeLogoDialog> dialog(bed.dialog);
    // Custom text of blanks only: refused before anything is stored.
    bed.dialog->chooseMode(LogoMode::customText);
    bed.dialog->textField()->setText(QStringLiteral("   "));
    // The dialog itself refuses this input and says so in a snackbar, which is looked up in the
    // window and not in the dialog's error label.
    bed.dialog->pressOk();
    test::settle();
    EXPECT_TRUE(routeOpen(dialog));
    auto* snack = findIn<QLabel>(*bed.window, QStringLiteral("snackbar-text"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), QStringLiteral("Please select a valid option and provide required inputs."));
    // The store starts without the key, so its absence shows that nothing was written, not even a
    // default.
    EXPECT_FALSE(bed.prefs->contains(QStringLiteral("logo_mode")));

    // A chosen file that is no SVG: the notifier's message in the dialog, still open.
    bed.dialog->chooseMode(LogoMode::customSvg);
    // The name ends in .svg, so the dialog's own check lets the path through and the refusal comes
    // from reading the content.
    bed.dialog->choosePath(bed.file(QStringLiteral("words.svg"), "words"));
    bed.dialog->pressOk();
    ASSERT_TRUE(test::waitUntil([&] { return bed.dialog->errorLabel()->isVisible(); }));
    EXPECT_TRUE(bed.dialog->errorLabel()->text().startsWith(QStringLiteral("SVG file cannot be read: ")))
        << bed.dialog->errorLabel()->text().toStdString();
    EXPECT_TRUE(routeOpen(dialog));

    bed.dialog->chooseMode(LogoMode::customText);
    bed.dialog->textField()->setText(QStringLiteral(" ACME "));
    bed.dialog->pressOk();
    // Closing comes after the save has finished, so the stored values can be read straight away
    // below.
    ASSERT_TRUE(test::waitUntil([&] { return !dialog || !routeOpen(dialog); }));
    // The blanks around the text were accepted in the field and removed on the way to the store.
    EXPECT_EQ(bed.prefs->getString(QStringLiteral("logo_custom_text")), QStringLiteral("ACME"));
    EXPECT_EQ(bed.prefs->getInt(QStringLiteral("logo_mode")), 3);
    test::await(std::move(*bed.shown));
}

TEST(CustomizeLogoDialogTest, AFailedLoadIsShownAndOkStaysDisabled) {
    LogoDialogBed bed;
    class Failing final : public LogoPreferencesRepository {
    public:
        QCoro::Task<LogoConfiguration> load() override {
            throw std::runtime_error("broken store");
            // Not reached; it makes the function a coroutine, so the exception surfaces when the
            // load is awaited.
            co_return LogoConfiguration{};
        }
        QCoro::Task<> save(LogoConfiguration) override { co_return; }
    };
    // Has to come before open(), since the dialog reads the stored choice as it starts.
    bed.container.overrideWith(logoPreferencesRepositoryProvider,
                               std::unique_ptr<LogoPreferencesRepository>(std::make_unique<Failing>()));
    bed.open();
    ASSERT_NE(bed.dialog, nullptr);
    EXPECT_TRUE(bed.dialog->loadErrorLabel()->isVisible());
    // Compares the fixed start; the cause of the failure follows it and is not pinned down here.
    EXPECT_TRUE(
        bed.dialog->loadErrorLabel()->text().startsWith(QStringLiteral("Unable to load logo settings: ")));
    // With nothing loaded there is no working mode, so OK has nothing to save and must not
    // overwrite a choice that could not be read. The dialog can still be closed.
    EXPECT_FALSE(bed.okEnabled());
    EXPECT_FALSE(bed.dialog->workingMode().has_value());
    bed.dialog->closeDialog();
    test::await(std::move(*bed.shown));
}

}  // namespace
}  // namespace zv

/*
 * Runs the route configuration dialog against a simulated SDK plug-in and checks the progress it
 * ends with. SetUp loads the plug-in and registers its host in the container before a dialog
 * opens, so the dialog's providers find that host. activate() then carries one dialog from opening
 * to closing and hands back its outcome. The tests feed it the installed examples and two broken
 * files from the temporary folder.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/local_camera/data/services/route_config_assets.h"
#include "features/local_camera/di/route_config_providers.h"
#include "features/local_camera/presentation/widgets/route_config_dialog.h"
#include "local_camera_route_config/route_config_fixture.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

// The dialog against the simulated SDK plug-in, loaded through the real plug-in host, with the
// examples of the installed asset folder.
class RouteConfigSimulatedSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loader reports by text, empty meaning success. The assertion leaves SetUp on
        // failure, and the test body is then skipped.
        const QString loadError = test::loadSimulatedSdk(*host, dir, R"({"timing": {"openMs": 1}})");
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        container.overrideWith(pluginHostProvider, host);
        window.resize(1000, 800);
        window.show();
    }
    void TearDown() override {
        // Pending work runs out first, then the container lets go of its objects while the host is
        // still up, and the host shuts down last.
        test::settle();
        container.disposeAll();
        host->shutdown();
    }

    // Opens the dialog, chooses, confirms and waits for the outcome.
    RouteConfigProgressViewModel activate(const std::optional<QString>& example,
                                          const std::optional<QString>& custom) {
        RouteConfigDialog* d = RouteConfigDialog::open(container, &window);
        test::settle();
        if (example) d->onYamlFileChanged(int(d->availableYamlFiles().indexOf(*example)));
        if (custom) {
            d->selectMode(RouteConfigMode::customConfig);
            d->setCustomYamlPath(*custom);
        }
        d->handleActivatePressed();
        // Awaiting the activation makes the progress read below the end state rather than a step
        // on the way.
        test::await(d->performActivation());
        // Copied before closing, so the result does not depend on the dialog's lifetime.
        const RouteConfigProgressViewModel outcome = d->progress();
        d->closeDialog();
        return outcome;
    }

    // Members die in reverse order, so the folder used for loading outlives the host, the
    // container and the window.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    QWidget window;
};

TEST_F(RouteConfigSimulatedSdkTest, EveryShippedExampleActivates) {
    const QStringList examples = RouteConfigAssets::installed().listFileNames();
    // Without a lower bound, an empty asset folder would let the loop below pass with nothing
    // tested.
    ASSERT_GE(examples.size(), 3) << examples.join(QStringLiteral(", ")).toStdString();
    for (const QString& name : examples) {
        SCOPED_TRACE(name.toStdString());
        const auto outcome = activate(name, std::nullopt);
        EXPECT_EQ(outcome.message, QStringLiteral("Route configuration activated successfully."))
            << outcome.errorMessage.value_or(QString()).toStdString();
    }
}

TEST_F(RouteConfigSimulatedSdkTest, ACustomFileThatIsNotYamlOrHasNoRoutesIsNamed) {
    const QString broken = dir.filePath(QStringLiteral("broken.yaml"));
    const QString empty = dir.filePath(QStringLiteral("empty.yaml"));
    // The bracket and brace stay open, so parsing fails and the answer is -1.
    test::writeFile(broken, "routes: [ {source: \"a:0\", sink: \n");
    // This one parses but has no routes, which gives -3 and the other wording.
    test::writeFile(empty, "board: nothing-routed\n");

    const auto notYaml = activate(std::nullopt, broken);
    EXPECT_EQ(notYaml.status, RouteConfigProgressStatus::error);
    EXPECT_EQ(notYaml.errorMessage,
              QStringLiteral("Failed to load YAML route file \"") + broken +
                  QStringLiteral("\": Exception: Failed to set YAML routes (code: -1). Check "
                                 "if the file exists and is valid YAML."));

    const auto noRoutes = activate(std::nullopt, empty);
    EXPECT_EQ(noRoutes.status, RouteConfigProgressStatus::error);
    EXPECT_EQ(noRoutes.errorMessage,
              QStringLiteral("Failed to activate YAML routes from \"") + empty +
                  QStringLiteral("\": Exception: Failed to set YAML routes (code: -3). The "
                                 "YAML file was loaded but activation failed."));
}

}  // namespace
}  // namespace zv

/*
 * Exercises the stored Bralix model choices and the model use cases. Preferences are tested over
 * an in-memory store: model ids kept per camera address, and one flag for loading a model on
 * streaming, which a notifier reads in the background after it is created. A gated wrapper holds
 * that read back, so tests can place a user's choice before the stored value arrives, or make the
 * read fail. The last fixture runs the list and load use cases against a simulated camera through
 * the provider container. Results arrive through the event loop, so the tests await tasks or call
 * settle before checking state.
 */
#include <stdexcept>

#include <QObject>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "bralix_test_support.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/preferences/preference_store.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"
#include "features/bralix/data/preferences/bralix_ai_model_preferences_impl.h"
#include "features/bralix/data/repositories/bralix_repository_impl.h"
#include "features/bralix/di/bralix_ai_model_providers.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "support/bralix_camera_rig.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

const QString kLoadKey = "bralix_load_ai_model_on_streaming";

// Lets a test decide when a waiting coroutine goes on. The signal reaches only those already
// waiting, so the open flag records the release for those who come later. Q_OBJECT in a .cpp file
// needs the .moc include at the end, or the signal has no definition.
class PreferenceGate : public QObject {
    Q_OBJECT
public:
    bool open = false;
    void release() {
        // Set before the signal, so code resumed by it, or a read that starts during it, already
        // sees the gate open.
        open = true;
        emit opened();
    }
signals:
    void opened();
};

// The real preferences, whose reads of the streaming choice wait for the test (or fail).
class HeldPreferences final : public BralixAiModelPreferences {
public:
    explicit HeldPreferences(std::shared_ptr<BralixAiModelPreferences> inner) : inner_(std::move(inner)) {}

    PreferenceGate gate;
    bool failRead = false;

    QCoro::Task<std::optional<QString>> preferredModelId(QString ip) override {
        return inner_->preferredModelId(ip);
    }
    QCoro::Task<void> setPreferredModelId(QString ip, QString id) override {
        return inner_->setPreferredModelId(ip, id);
    }
    QCoro::Task<bool> loadOnStreaming() override {
        // Without the check, a read begun after the release would wait for a signal that has
        // already passed.
        if (!gate.open) co_await qCoro(&gate, &PreferenceGate::opened);
        // Thrown inside the coroutine, so the error is kept in the task and reaches whoever awaits
        // it, after the gate has opened.
        if (failRead) throw StateError("store unreadable");
        auto read = inner_->loadOnStreaming();
        const bool value = co_await std::move(read);
        co_return value;
    }
    QCoro::Task<void> setLoadOnStreaming(bool enabled) override {
        return inner_->setLoadOnStreaming(enabled);
    }

private:
    std::shared_ptr<BralixAiModelPreferences> inner_;
};

class BralixAiModelPreferencesTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
    int opened = 0;
    // The factory reads the fixture's members through this, so the fixture must outlive any use of
    // the preferences. Counting its calls shows that the store is obtained late and once.
    std::shared_ptr<BralixAiModelPreferencesImpl> preferences =
        std::make_shared<BralixAiModelPreferencesImpl>([this] {
            ++opened;
            return store;
        });
    LogCapture log;
};

TEST_F(BralixAiModelPreferencesTest, ModelIdsAreKeptPerAddressAndBlankMeansNone) {
    EXPECT_EQ(opened, 0);  // the store is obtained on first use only
    EXPECT_EQ(await(preferences->preferredModelId("10.0.0.5")), std::nullopt);
    await(preferences->setPreferredModelId("10.0.0.5", "demo-face-mesh"));
    await(preferences->setPreferredModelId("10.0.0.6", "uploaded-1"));
    EXPECT_EQ(await(preferences->preferredModelId("10.0.0.5")), "demo-face-mesh");
    EXPECT_EQ(await(preferences->preferredModelId("10.0.0.6")), "uploaded-1");
    EXPECT_EQ(store->getString("bralix_selected_ai_model_id.10.0.0.5"), "demo-face-mesh");

    // Written past the preferences to place a blank value in the store; reading it must give no id
    // rather than three spaces.
    store->setString("bralix_selected_ai_model_id.10.0.0.7", "   ");
    EXPECT_EQ(await(preferences->preferredModelId("10.0.0.7")), std::nullopt);
    EXPECT_EQ(opened, 1);

    // The failed write must reach the caller as an error and leave the earlier id in place.
    store->failWrites = true;
    EXPECT_TRUE(as<StateError>(failureOf([&] { await(preferences->setPreferredModelId("10.0.0.5", "x")); })));
    EXPECT_EQ(await(preferences->preferredModelId("10.0.0.5")), "demo-face-mesh");
}

TEST_F(BralixAiModelPreferencesTest, StreamingChoiceIsFalseWithoutAStoredValue) {
    EXPECT_FALSE(await(preferences->loadOnStreaming()));
    BralixLoadAiModelOnStreamingNotifier notifier(preferences);
    settle();
    EXPECT_FALSE(notifier.state());
    await(notifier.setEnabled(true));
    EXPECT_EQ(store->getBool(kLoadKey), true);
    EXPECT_TRUE(await(preferences->loadOnStreaming()));
}

TEST_F(BralixAiModelPreferencesTest, TheStoredChoiceArrivesUnlessTheUserChoseMeanwhile) {
    store->setBool(kLoadKey, true);
    {
        auto held = std::make_shared<HeldPreferences>(preferences);
        BralixLoadAiModelOnStreamingNotifier notifier(held);
        int changes = 0;
        notifier.listen(&notifier, [&](bool, bool) { ++changes; });
        EXPECT_FALSE(notifier.state());
        held->gate.release();
        settle();
        EXPECT_TRUE(notifier.state());
        EXPECT_EQ(changes, 1);
    }
    {
        auto held = std::make_shared<HeldPreferences>(preferences);
        BralixLoadAiModelOnStreamingNotifier notifier(held);
        // The choice equals the initial state, false, yet it must count: the store is then set to
        // true behind the notifier, and the late read of true may not replace the user's false.
        await(notifier.setEnabled(false));
        EXPECT_EQ(store->getBool(kLoadKey), false);
        store->setBool(kLoadKey, true);  // what the late read will find
        held->gate.release();
        settle();
        EXPECT_FALSE(notifier.state());
    }
}

TEST_F(BralixAiModelPreferencesTest, ReadAndWriteFailuresAreWarningsOnly) {
    auto held = std::make_shared<HeldPreferences>(preferences);
    held->failRead = true;
    {
        BralixLoadAiModelOnStreamingNotifier notifier(held);
        held->gate.release();
        settle();
        EXPECT_FALSE(notifier.state());
        const auto readFailure = log.find("Failed to load Bralix AI model streaming preference");
        ASSERT_TRUE(readFailure);
        EXPECT_EQ(readFailure->tag, "BralixProvider");
        EXPECT_EQ(readFailure->level, LogLevel::warning);
        EXPECT_EQ(readFailure->value("error"), QVariant("Bad state: store unreadable"));

        store->failWrites = true;
        await(notifier.setEnabled(true));
        // The user's choice stays in effect even though saving it failed; the failure shows only
        // in the log.
        EXPECT_TRUE(notifier.state());
        const auto writeFailure = log.find("Failed to save Bralix AI model streaming preference");
        ASSERT_TRUE(writeFailure);
        EXPECT_EQ(writeFailure->tag, "BralixProvider");
        EXPECT_TRUE(writeFailure->value("error")->toString().startsWith("Bad state: "));
    }
}

TEST_F(BralixAiModelPreferencesTest, ProvidersReadTheApplicationStore) {
    store->setBool(kLoadKey, true);
    ProviderContainer container;
    container.overrideWith<PreferenceStore>(preferenceStoreProvider, store);
    auto& notifier = container.read(bralixLoadAiModelOnStreamingProvider);
    settle();
    EXPECT_TRUE(notifier.state());
    auto& prefs = container.read(bralixAiModelPreferencesProvider);
    await(prefs.setPreferredModelId("10.0.0.5", "m1"));
    EXPECT_EQ(store->getString("bralix_selected_ai_model_id.10.0.0.5"), "m1");
}

class BralixModelUseCasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        container.overrideWith<BralixRepository>(
            bralixRepositoryProvider,
            std::make_shared<BralixRepositoryImpl>(
                std::make_shared<BralixRemoteDataSourceImpl>(std::make_shared<HttpClient>())));
    }

    // Members are destroyed in reverse order, so the container goes before the rig whose camera
    // its repository talks to. The camera pointer is borrowed from the rig.
    test::BralixCameraRig rig;
    bralixsim::SimCamera* camera = rig.camera();
    ProviderContainer container;
};

TEST_F(BralixModelUseCasesTest, ListAndLoadModelsThroughTheirProviders) {
    auto& getModels = container.read(getBralixModelsUseCaseProvider);
    auto& loadModel = container.read(loadBralixModelUseCaseProvider);
    const QList<BralixModelRecord> models = await(getModels(camera->address(), camera->httpPort()));
    QStringList ids;
    for (const auto& m : models) ids << m.id;
    EXPECT_EQ(ids, QStringList({"demo-ssdlite-mobilenet-v2", "demo-mobilenet-v1", "demo-face-mesh",
                                "demo-yolov8-int16"}));

    const BralixModelRecord loaded =
        await(loadModel(camera->address(), "demo-face-mesh", camera->httpPort()));
    EXPECT_EQ(loaded.id, "demo-face-mesh");
    EXPECT_TRUE(loaded.loaded);
    // Asks the camera itself, so a reply that merely claims success would not be enough.
    EXPECT_EQ(camera->state().loadedModel()->id, "demo-face-mesh");

    // Being listed does not make a model loadable: this one is in the list above, and loading it
    // must fail with a Bralix exception.
    const auto refused = as<BralixAiModelException>(
        failureOf([&] { await(loadModel(camera->address(), "demo-yolov8-int16", camera->httpPort())); }));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), "Failed to load Bralix AI model");
}

}  // namespace
}  // namespace zv::test

#include "bralix_ai_model_preferences_test.moc"

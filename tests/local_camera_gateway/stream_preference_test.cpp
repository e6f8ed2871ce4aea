/*
 * Checks how the preferred stream format is kept as text in a preference store and how a notifier
 * serves it. The repository tests hand the store over directly. The notifier tests put the same
 * kind of in-memory store under a provider container, so a value set through the notifier can be
 * read back from the store beneath it. Text written straight to the store plays the part of a
 * choice saved earlier.
 */
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "features/local_camera/di/local_camera_stream_preference_providers.h"
#include "local_camera_gateway/gateway_fixture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::await;

// The tests use the key as a literal, so a repository that reads or writes under another key fails
// here.
const QString kKey = QStringLiteral("preferred_stream_format");

TEST(LocalCameraStreamPreferenceRepositoryTest, LoadMapsTheStoredText) {
    struct Case {
        // nullopt leaves the key unwritten, which is a different case from a stored empty text.
        std::optional<QString> stored;
        PreferredStreamFormat expected;
    };
    // The match is exact: "YUY2" gives yuy2, while "yuy2" falls back to mjpg, as do a missing key
    // and an empty text.
    const std::vector<Case> cases{
        {std::nullopt, PreferredStreamFormat::mjpg}, {"YUY2", PreferredStreamFormat::yuy2},
        {"UYVY", PreferredStreamFormat::uyvy},       {"NV12", PreferredStreamFormat::nv12},
        {"MJPEG", PreferredStreamFormat::mjpg},      {"MJPG", PreferredStreamFormat::mjpg},
        {"yuy2", PreferredStreamFormat::mjpg},       {"", PreferredStreamFormat::mjpg},
    };
    for (const auto& c : cases) {
        InMemoryPreferenceStore store;
        if (c.stored) store.setString(kKey, *c.stored);
        LocalCameraStreamPreferenceRepositoryImpl repository(
            [&store]() -> PreferenceStore& { return store; });
        EXPECT_EQ(await(repository.load()), c.expected) << c.stored.value_or("<missing>").toStdString();
    }
}

TEST(LocalCameraStreamPreferenceRepositoryTest, SaveWritesTheDisplayNameAndOpensTheStoreOnce) {
    InMemoryPreferenceStore store;
    int opened = 0;
    LocalCameraStreamPreferenceRepositoryImpl repository([&]() -> PreferenceStore& {
        ++opened;
        return store;
    });
    // Building the repository must not open the store; the opener runs on first use, and the
    // reference it gives is kept for the two saves and the load that follow.
    EXPECT_EQ(opened, 0);
    await(repository.save(PreferredStreamFormat::mjpg));
    // The stored text is the display name "MJPEG", not the enumerator's name mjpg.
    EXPECT_EQ(store.getString(kKey), QStringLiteral("MJPEG"));
    await(repository.save(PreferredStreamFormat::nv12));
    EXPECT_EQ(store.getString(kKey), QStringLiteral("NV12"));
    EXPECT_EQ(await(repository.load()), PreferredStreamFormat::nv12);
    EXPECT_EQ(opened, 1);
}

TEST(LocalCameraStreamPreferenceRepositoryTest, RefusedWriteFails) {
    InMemoryPreferenceStore store;
    store.setString(kKey, QStringLiteral("UYVY"));
    // The old value goes in first, while the store still accepts writes.
    store.failWrites = true;
    LocalCameraStreamPreferenceRepositoryImpl repository([&store]() -> PreferenceStore& { return store; });
    try {
        await(repository.save(PreferredStreamFormat::yuy2));
        FAIL() << "save must fail";
    } catch (const StateError& e) {
        EXPECT_EQ(errorText(e), QStringLiteral("Bad state: Failed to save the preferred stream format."));
    }
    EXPECT_EQ(store.getString(kKey), QStringLiteral("UYVY"));
}

class PreferenceNotifierTest : public ::testing::Test {
protected:
    PreferenceNotifierTest() : store(std::make_shared<InMemoryPreferenceStore>()) {
        // The override has to be in place before a test first reads a provider that depends on the
        // store.
        container.overrideWith<PreferenceStore>(preferenceStoreProvider, store);
    }
    std::shared_ptr<InMemoryPreferenceStore> store;
    ProviderContainer container;
    test::LogCapture logs;
};

TEST_F(PreferenceNotifierTest, LoadsTheStoredValueThroughTheBootstrap) {
    store->setString(kKey, QStringLiteral("NV12"));
    await(container.read(localCameraStreamPreferenceBootstrapProvider).ready());
    const auto& state = container.read(localCameraStreamPreferenceProvider).state();
    EXPECT_FALSE(state.isLoading);
    EXPECT_EQ(state.value, PreferredStreamFormat::nv12);
}

TEST_F(PreferenceNotifierTest, SavedFormatBecomesTheValue) {
    auto& notifier = container.read(localCameraStreamPreferenceProvider);
    // An empty store loads as mjpg, so the change to uyvy below can only come from the save.
    EXPECT_EQ(await(notifier.future()), PreferredStreamFormat::mjpg);
    EXPECT_TRUE(await(notifier.setPreferredFormat(PreferredStreamFormat::uyvy)));
    EXPECT_EQ(notifier.state().value, PreferredStreamFormat::uyvy);
    EXPECT_EQ(store->getString(kKey), QStringLiteral("UYVY"));
}

TEST_F(PreferenceNotifierTest, FailingStoreGivesFalseAndKeepsTheHeldValue) {
    store->setString(kKey, QStringLiteral("NV12"));
    auto& notifier = container.read(localCameraStreamPreferenceProvider);
    await(notifier.future());
    store->failWrites = true;
    int changes = 0;
    // Connected after the load has ended, so the counter sees just the failed save.
    QObject::connect(&notifier, &NotifierBase::changed, [&changes] { ++changes; });
    // The notifier turns the repository's exception into false and a log entry.
    EXPECT_FALSE(await(notifier.setPreferredFormat(PreferredStreamFormat::yuy2)));

    const auto& state = notifier.state();
    EXPECT_EQ(state.value, PreferredStreamFormat::nv12) << "the stored value did not change";
    EXPECT_FALSE(state.error.has_value());
    // No change signal at all: listeners see neither a brief yuy2 nor a loading state.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(await(notifier.future()), PreferredStreamFormat::nv12);
    EXPECT_EQ(store->getString(kKey), QStringLiteral("NV12"));

    const auto entries = logs.withTag(QStringLiteral("LocalCameraStreamPreferenceNotifier"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::error);
    EXPECT_EQ(entries[0].message, QStringLiteral("Failed to save the preferred local camera stream format."));
    EXPECT_EQ(entries[0].error, QStringLiteral("Bad state: Failed to save the preferred stream format."));
}

}  // namespace
}  // namespace zv

/*
 * Exercises the two keyed navigation providers of the file picker with a fake file system whose
 * listings can be held back. A key is a token plus its values, and the providers keep one notifier
 * for each key, so the first test pins key equality and hashing, and the later ones rely on it.
 * The fixture puts the fake browser into a container; watching a key starts a listing there, whose
 * answer moves the notifier out of its loading state. Dropping the last handle ends that notifier.
 */
#include <QPointer>

#include <gtest/gtest.h>

#include "fake_file_system_browser.h"
#include "features/file_picker/di/file_picker_providers.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::dirEntry;
using test::FakeFileSystemBrowser;

// Equality is checked field by field: the token by identity, the filter list in its order, and an
// absent list as different from an empty one.
TEST(NavigationParams, EqualityFollowsTokenIdentityAndValues) {
    const auto a = makeNavigationToken();
    const auto b = makeNavigationToken();
    const std::hash<FileNavigationParams> fileHash;
    struct Case {
        FileNavigationParams left, right;
        bool equal;
    };
    const Case cases[] = {
        {{a, QStringList{"json"}, "/x"}, {a, QStringList{"json"}, "/x"}, true},
        {{a, QStringList{"json"}, "/x"}, {b, QStringList{"json"}, "/x"}, false},  // same values, other dialog
        {{a, QStringList{"yaml", "yml"}, "/x"}, {a, QStringList{"yml", "yaml"}, "/x"}, false},
        {{a, std::nullopt, "/x"}, {a, QStringList{}, "/x"}, false},
        {{a, std::nullopt, std::nullopt}, {a, std::nullopt, std::nullopt}, true},
        {{a, std::nullopt, "/x"}, {a, std::nullopt, "/y"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal);
        // Only equal keys must share a hash. Unequal ones may collide, as the absent and the empty
        // list do below, and equality then tells them apart.
        if (c.equal) {
            EXPECT_EQ(fileHash(c.left), fileHash(c.right));
        }
    }
    // An absent list hashes like an empty one.
    EXPECT_EQ(fileHash({a, std::nullopt, "/x"}), fileHash({a, QStringList{}, "/x"}));

    EXPECT_EQ((DirectoryNavigationParams{a, "/x"}), (DirectoryNavigationParams{a, "/x"}));
    EXPECT_NE((DirectoryNavigationParams{a, "/x"}), (DirectoryNavigationParams{b, "/x"}));
    EXPECT_NE((DirectoryNavigationParams{a, "/x"}), (DirectoryNavigationParams{a, std::nullopt}));
}

class NavigationProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        browser->folders["/data"] = {dirEntry("/data", "a")};
        browser->folders["/data/a"] = {};
        container.overrideWith<FileSystemBrowser>(fileSystemBrowserProvider, browser);
    }
    std::shared_ptr<FakeFileSystemBrowser> browser = std::make_shared<FakeFileSystemBrowser>();
    ProviderContainer container;
};

TEST_F(NavigationProvidersTest, OneNotifierPerKeyAndNeverSharedBetweenDialogs) {
    const DirectoryNavigationParams first{makeNavigationToken(), "/data"};
    const DirectoryNavigationParams second{makeNavigationToken(), "/data"};
    auto a = directoryNavigationProvider.watch(container, first);
    auto again = directoryNavigationProvider.watch(container, first);
    auto b = directoryNavigationProvider.watch(container, second);
    EXPECT_EQ(a.get(), again.get());
    EXPECT_NE(a.get(), b.get());
    // Both first listings must be done, so that the path read from b at the end is a settled one
    // and not a passing state.
    ASSERT_TRUE(test::waitUntil([&] { return !a->state().isLoading && !b->state().isLoading; }));
    test::await(a->navigateToDirectory("/data/a"));
    EXPECT_EQ(a->state().currentPath, "/data/a");
    EXPECT_EQ(b->state().currentPath, "/data");
}

TEST_F(NavigationProvidersTest, ReleasedWithItsLastWatcherAndLateListingDropped) {
    browser->hold = true;
    const FileNavigationParams key{makeNavigationToken(), QStringList{"json"}, "/data"};
    auto handle = fileNavigationProvider.watch(container, key);
    // QPointer turns null when its object is destroyed. It is read right after the reset with no
    // event loop turn between, so a deletion put off until later would fail here.
    QPointer<QObject> alive(handle.get());
    ASSERT_TRUE(test::waitUntil([&] { return browser->calls.size() == 1; }));
    EXPECT_TRUE(fileNavigationProvider.isAlive(container, key));

    handle.reset();
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(fileNavigationProvider.isAlive(container, key));

    // The same key watched again starts over; the first listing finishing late changes nothing.
    auto fresh = fileNavigationProvider.watch(container, key);
    // The second call proves that the new notifier asked for its own listing. Call 0 belongs to
    // the destroyed one, call 1 to this one.
    ASSERT_TRUE(test::waitUntil([&] { return browser->calls.size() == 2; }));
    browser->release(0);
    // Gives the late answer time to arrive; without it the state would be compared before a wrong
    // update could show.
    test::settle();
    EXPECT_EQ(fresh->state(), FileNavigationState::initial(QStringList{"json"}));
    browser->release(1);
    ASSERT_TRUE(test::waitUntil([&] { return !fresh->state().isLoading; }));
    EXPECT_EQ(fresh->state().currentPath, "/data");
}

}  // namespace
}  // namespace zv

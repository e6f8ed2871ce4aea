/*
 * Tests the foundations the program is built on: the provider container, state notifier, coroutine
 * helpers, event stream, text forms and settings store. The container tests share one log of
 * destroyed objects and compare it with the expected order, which shows who owned what and when it
 * ended. The coroutine tests run the event loop through the helpers in zv::test, since results
 * arrive later than the call that causes them. The settings tests work in temporary folders, but
 * the list of storage problems belongs to the whole process and has to be cleared around its use.
 */
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/async/event_stream.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/preferences/preference_store.h"
#include "core/state/state_notifier.h"
#include "core/utils/storage_problems.h"
#include "support/test_support.h"

using namespace zv;

namespace {

// Names of ended Tracked objects, oldest first. It outlives each test, so a test that compares it
// clears it first.
std::vector<std::string> g_disposed;

struct Tracked {
    explicit Tracked(std::string n) : name(std::move(n)) {}
    // Virtual because a Dependent is also held and destroyed through a pointer to Tracked.
    virtual ~Tracked() { g_disposed.push_back(name); }
    std::string name;
};

inline const Provider<Tracked> firstProvider{
    [](ProviderContainer&) { return std::make_shared<Tracked>("first"); }};
inline const Provider<Tracked> secondProvider{[](ProviderContainer& c) {
    // The result is not used: the read only makes the container create "first" before "second" is
    // finished.
    c.read(firstProvider);
    return std::make_shared<Tracked>("second");
}};
inline const ProviderFamily<Tracked, int> familyProvider{
    [](ProviderContainer&, const int& k) { return std::make_shared<Tracked>("item" + std::to_string(k)); }};
// Declared ahead so that loopB can name it. The factories run only on a read, when both providers
// exist, so the loop shows up there and not at start-up.
extern const Provider<int> loopA;
inline const Provider<int> loopB{[](ProviderContainer& c) { return std::make_shared<int>(c.read(loopA)); },
                                 "loopB"};
inline const Provider<int> loopA{[](ProviderContainer& c) { return std::make_shared<int>(c.read(loopB)); },
                                 "loopA"};

}  // namespace

TEST(ProviderContainer, CreatesOnceAndDisposesInReverseCreationOrder) {
    g_disposed.clear();
    {
        ProviderContainer c;
        auto& s = c.read(secondProvider);  // creates first, then second
        EXPECT_EQ(&s, &c.read(secondProvider));
        c.read(familyProvider, 7);
        EXPECT_EQ(c.read(familyProvider, 7).name, "item7");
        EXPECT_NE(&c.read(familyProvider, 7), &c.read(familyProvider, 8));
    }
    // Creation ran first, second, item7, item8; the last came from the comparison of keys 7 and 8.
    // Repeated reads add no entries, as each key is made once.
    EXPECT_EQ(g_disposed, (std::vector<std::string>{"item8", "item7", "second", "first"}));
}

TEST(ProviderContainer, OverridesReplaceFactoriesAndCyclesAreReported) {
    ProviderContainer c;
    c.overrideWith(firstProvider, std::make_shared<Tracked>("fake"));
    EXPECT_EQ(c.read(firstProvider).name, "fake");
    // loopA reads loopB, which reads loopA again while it is still being made; this has to end in
    // an exception, not in endless recursion.
    EXPECT_THROW(c.read(loopA), ProviderCycleError);
}

namespace {
inline const Provider<Tracked> ownedProvider{
    [](ProviderContainer&) { return std::make_unique<Tracked>("owned"); }, "ownedProvider"};
inline const ProviderFamily<Tracked, int> ownedFamilyProvider{
    [](ProviderContainer&, const int& k) { return std::make_unique<Tracked>("owned" + std::to_string(k)); },
    "ownedFamilyProvider"};
}  // namespace

TEST(ProviderContainer, OwnedInstancesAreLentByReferenceAndEndWithTheContainer) {
    g_disposed.clear();
    {
        ProviderContainer c;
        EXPECT_EQ(c.read(ownedProvider).name, "owned");
        EXPECT_EQ(&c.read(ownedProvider), &c.read(ownedProvider));
        EXPECT_EQ(c.read(ownedFamilyProvider, 3).name, "owned3");
        // Nobody but the container may keep an owned instance alive.
        EXPECT_THROW(c.readShared(ownedProvider), std::logic_error);
        EXPECT_THROW(c.readShared(ownedFamilyProvider, 3), std::logic_error);
        // A shared instance is still shared.
        auto share = c.readShared(firstProvider);
        // One count is the container's and one is the local share.
        EXPECT_EQ(share.use_count(), 2);
    }
    // The local share was declared after the container and so goes first. That leaves the
    // container holding the last reference, and "first", created last, ends at its proper turn.
    EXPECT_EQ(g_disposed, (std::vector<std::string>{"first", "owned3", "owned"}));
}

namespace {
Tracked& processWideTracked() {
    // Built on first use, after g_disposed, so it is destroyed before it at exit and its
    // destructor still has a live vector to write to.
    static Tracked instance("process-wide");
    return instance;
}
// The reference in the return type is essential: without it the lambda would return a copy, not
// the instance itself.
inline const Provider<Tracked> borrowedProvider{
    [](ProviderContainer&) -> Tracked& { return processWideTracked(); }, "borrowedProvider"};
}  // namespace

TEST(ProviderContainer, AFactoryReturningAReferenceLendsAnInstanceTheContainerNeverEnds) {
    g_disposed.clear();
    {
        ProviderContainer c;
        EXPECT_EQ(&c.read(borrowedProvider), &processWideTracked());
        // Lent like an owned instance: nobody may take a share of what the container does not own.
        EXPECT_THROW(c.readShared(borrowedProvider), std::logic_error);
        // Makes the container forget the instance without ending it; the next read runs the
        // factory again and gets the same object.
        c.invalidate(borrowedProvider);
        EXPECT_EQ(&c.read(borrowedProvider), &processWideTracked());
    }
    EXPECT_TRUE(g_disposed.empty());
    EXPECT_EQ(processWideTracked().name, "process-wide");
}

TEST(ProviderContainer, OverridesOwnBorrowOrShareAsTheyAreGiven) {
    g_disposed.clear();
    // Declared outside the block because a lent instance must outlive the container that lends it
    // on. Its own end comes after the log is compared.
    Tracked borrowed("borrowed");
    {
        ProviderContainer c;
        c.overrideWith(ownedProvider, std::make_unique<Tracked>("given"));
        c.overrideWith(firstProvider, borrowed);
        c.overrideFactory(secondProvider,
                          [](ProviderContainer&) { return std::make_unique<Tracked>("made"); });
        EXPECT_EQ(c.read(ownedProvider).name, "given");
        EXPECT_EQ(&c.read(firstProvider), &borrowed);
        EXPECT_EQ(c.read(secondProvider).name, "made");
        EXPECT_THROW(c.readShared(secondProvider), std::logic_error);
    }
    // The container ended what it owned and left the borrowed instance alone.
    EXPECT_EQ(g_disposed, (std::vector<std::string>{"made", "given"}));
}

namespace {
// Touches the instance it was made from as it ends, as a notifier withdrawing from a registry does.
struct Dependent : Tracked {
    // Keeps a plain reference, so the object it was made from must still exist when this one ends.
    Dependent(std::string n, Tracked& from) : Tracked(std::move(n)), dependency(from) {}
    // This body runs before the base destructor, so "own leaves owned" is logged ahead of "own".
    // It reads the dependency's name, which would be a dead object if the container ended things
    // in the wrong order.
    ~Dependent() { g_disposed.push_back(name + " leaves " + dependency.name); }
    Tracked& dependency;
};
inline const Provider<Tracked> dependentProvider{
    [](ProviderContainer&) { return std::make_unique<Tracked>("not given"); }, "dependentProvider"};
}  // namespace

TEST(ProviderContainer, GivenInstancesEndInReverseOrderOfCreationWithTheOthers) {
    g_disposed.clear();
    {
        ProviderContainer c;
        Tracked& made = c.read(ownedProvider);
        // Given to share, made from what the container made, and kept by nobody else; it replaces
        // one given before.
        c.overrideWith<Tracked>(dependentProvider, std::make_shared<Tracked>("replaced"));
        // The earlier instance had no other owner, so it ends right here and "replaced" enters the
        // log.
        c.overrideWith<Tracked>(dependentProvider, std::make_shared<Dependent>("shared", made));
        // Given to own and never read.
        c.overrideWith(secondProvider, std::unique_ptr<Tracked>(std::make_unique<Dependent>("own", made)));
        EXPECT_EQ(c.read(familyProvider, 1).name, "item1");
        EXPECT_EQ(c.read(dependentProvider).name, "shared");
        // An instance given after its provider was read would never be the one read.
        EXPECT_THROW(c.overrideWith(ownedProvider, std::make_unique<Tracked>("late")), std::logic_error);
        // "late" is logged too: the refused override had already been passed ownership, and the
        // instance ended with the failed call.
        EXPECT_EQ(g_disposed, (std::vector<std::string>{"replaced", "late"}));
        g_disposed.clear();

        // The order of arrival was owned, shared, own, item1, and the log must show it backwards.
        // "own" was never read, but still has its place from when it was given.
        c.disposeAll();
        // Each given one ends before what it was made from, and already at disposeAll: a fixture that
        // disposes its container before its own members relies on that.
        EXPECT_EQ(g_disposed, (std::vector<std::string>{"item1", "own leaves owned", "own",
                                                        "shared leaves owned", "shared", "owned"}));
        // What was given cannot be made anew once it has ended.
        EXPECT_THROW(c.read(dependentProvider), std::logic_error);
        // The container stays usable after disposeAll: an instance that came from a factory is
        // simply made again, unlike a given one.
        EXPECT_EQ(c.read(ownedProvider).name, "owned");
    }
}

namespace {
struct Counter {
    int value = 0;
    // Compares by value, so the second set(1) below passes a new but equal state, which must not
    // be reported.
    bool operator==(const Counter&) const = default;
};
class CounterNotifier : public StateNotifier<Counter> {
public:
    CounterNotifier() : StateNotifier(Counter{}) {}
    void set(int v) { setState(Counter{v}); }
};
}  // namespace

TEST(StateNotifier, ReportsOnlyRealChangesWithPreviousAndNext) {
    CounterNotifier n;
    std::vector<std::pair<int, int>> seen;
    QObject ctx;
    // Each report carries the state before and after: 0 to 1, then 1 to 3.
    n.listen(&ctx, [&](const Counter& p, const Counter& x) { seen.emplace_back(p.value, x.value); });
    n.set(1);
    n.set(1);
    n.set(3);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 3}}));
}

TEST(Async, WithTimeoutPassesResultsErrorsAndTimesOut) {
    int finished = 0;
    // The captured reference lives in the lambda object, not in the coroutine's frame, so both
    // slow and finished must outlive every task started from it.
    auto slow = [&finished](int ms, int v) -> QCoro::Task<int> {
        co_await delay(ms);
        ++finished;
        co_return v;
    };
    auto failing = []() -> QCoro::Task<int> {
        co_await delay(1);
        throw StateError("boom");
    };
    EXPECT_EQ(test::await(withTimeout(slow(5, 42), 1000)), 42);
    // The wait gives up after 20 ms while the task needs 500, so finished does not count it yet.
    EXPECT_THROW(test::await(withTimeout(slow(500, 1), 20)), TimeoutException);
    EXPECT_THROW(test::await(withTimeout(failing(), 1000)), StateError);
    // The timed-out task runs on to its end (its late result is dropped) rather than being left
    // suspended, which would also leave its frame behind at exit.
    EXPECT_EQ(finished, 1);
    // Besides proving that the late task ends, this wait keeps the locals it uses alive until
    // then. Returning earlier would let it write to a variable that is gone.
    ASSERT_TRUE(test::waitUntil([&] { return finished == 2; }));
}

TEST(EventStream, BuffersUntilListenedAndEndsWithOneError) {
    EventStream<int> s;
    s.add(1);
    s.add(2);
    s.addError(StateError("failed"));
    s.add(3);  // after the error: ignored
    // Takes the stream by value and captures nothing, so all it needs lives in its own frame.
    auto consume = [](EventStream<int> st) -> QCoro::Task<std::vector<int>> {
        std::vector<int> got;
        try {
            while (auto v = co_await st.next()) got.push_back(*v);
        } catch (const StateError& e) {
            // Marks where the error arrived: after both buffered values, and with nothing behind
            // it.
            got.push_back(-1);
        }
        co_return got;
    };
    EXPECT_EQ(test::await(consume(s)), (std::vector<int>{1, 2, -1}));

    EventStream<int> live;
    bool done = false;
    std::vector<int> got;
    auto reader = [&]() -> QCoro::Task<> {
        while (auto v = co_await live.next()) got.push_back(*v);
        done = true;
    };
    // Runs at once up to its first wait, as the stream is still empty. The task then holds
    // references to the locals above, so the test must not end before done is set.
    auto t = reader();
    live.add(5);
    EXPECT_TRUE(got.empty());  // never delivered inside add()
    // Closing does not drop what is still queued: the 5 is delivered first, and only then does
    // next() answer empty and end the loop.
    live.close();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(got, std::vector<int>{5});
}

// Fixes the exact wording, including small differences: a whole double keeps its ".0" while an
// integer does not, an absent part prints as null, and a map lists its keys sorted, so "on" comes
// before "slot". A process without arguments keeps the blank after its name, and the exit code
// appears only when there is one.
TEST(TextForms, MatchTheUserVisibleForms) {
    struct Row {
        QString actual, expected;
    } rows[] = {
        {PlainException("x").toText(), "Exception: x"},
        {StateError("x").toText(), "Bad state: x"},
        {ArgumentError("x").toText(), "Invalid argument(s): x"},
        {UnsupportedError("x").toText(), "Unsupported operation: x"},
        {FormatException("x").toText(), "FormatException: x"},
        {PlatformException("E1", QString("msg")).toText(), "PlatformException(E1, msg, null, null)"},
        {PlatformException("E1", std::nullopt, QString("d")).toText(),
         "PlatformException(E1, null, d, null)"},
        {ProcessException("pkexec", {"/bin/bash", "-lc", "x y"}, "denied", 126).toText(),
         "ProcessException: denied\n  Command: pkexec /bin/bash -lc x y, exit code 126"},
        {ProcessException("pwsh", {}, "Could not start").toText(),
         "ProcessException: Could not start\n  Command: pwsh "},
        {errorText(std::runtime_error("raw")), "Exception: raw"},
        {textForm(1188.0), "1188.0"},
        {textForm(0.5), "0.5"},
        {textForm(-2.0), "-2.0"},
        {textForm(true), "true"},
        {textForm(QVariant()), "null"},
        {textForm(QVariantList{0, 2.0, QStringLiteral("a")}), "[0, 2.0, a]"},
        {textForm(QStringList{QStringLiteral("x"), QStringLiteral("y")}), "[x, y]"},
        {textForm(QVariantList{QVariantMap{{QStringLiteral("slot"), 1}, {QStringLiteral("on"), true}}}),
         "[{on: true, slot: 1}]"},
    };
    for (const auto& r : rows) EXPECT_EQ(r.actual, r.expected);
}

// A settings file that cannot be written is reported, naming it and why, once; storing a value
// there answers false. A writable place reports nothing.
TEST(PreferenceStore, AnUnwritableSettingsFileIsReportedOnce) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("plain-file"));
    // An ordinary file placed where a folder will be needed; unlike missing permissions, this
    // stops root as well.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The list is shared by the whole process, so entries from elsewhere would spoil the exact
    // comparison below.
    StorageProblems::instance().clear();
    const QString fine = dir.filePath("config/prefs.ini");
    // The "config" folder does not exist yet either, so asking about a path also makes its folder.
    EXPECT_EQ(SettingsPreferenceStore::writeProblem(fine), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(fine)) << "tried by creating it, empty";

    // Under a plain file no folder can be made, whoever runs the test: the words name what is in the way.
    const QString blocked = dir.filePath("plain-file/ZantriViewer/prefs.ini");
    const QString reason = QStringLiteral("its folder ") + dir.filePath("plain-file/ZantriViewer") +
                           QStringLiteral(" cannot be made: ") + blocker.fileName() +
                           QStringLiteral(" is a file, not a folder");
    EXPECT_EQ(SettingsPreferenceStore::writeProblem(blocked), reason);
    SettingsPreferenceStore s(blocked);
    EXPECT_FALSE(s.setString("selected_theme", "Dream Purple"));
    EXPECT_FALSE(s.setBool("flag", true));
    // Two stores failed above, yet there is a single entry.
    EXPECT_EQ(StorageProblems::instance().all(),
              (QList<StorageProblem>{{StorageProblem::Kind::settings, blocked, reason}}));
    EXPECT_EQ(StorageProblems::describe(StorageProblems::instance().all().front()),
              QStringLiteral("Cannot save the settings to ") + blocked + QStringLiteral(": ") + reason);
    StorageProblems::instance().clear();
}

TEST(PreferenceStore, SettingsFileKeepsTypesAndAbsence) {
    QTemporaryDir dir;
    const auto path = dir.filePath("prefs.ini");
    {
        // This store ends with its block, before the second one opens the same path, so the values
        // read below have outlived the object that wrote them.
        SettingsPreferenceStore s(path);
        EXPECT_FALSE(s.getString("selected_theme").has_value());
        EXPECT_TRUE(s.setString("selected_theme", "Dream Purple"));
        // Stores false on purpose: read back, it must differ from a key that was never set.
        EXPECT_TRUE(s.setBool("flag", false));
        EXPECT_TRUE(s.setInt("n", 12));
    }
    SettingsPreferenceStore s(path);
    EXPECT_EQ(s.getString("selected_theme"), QString("Dream Purple"));
    // Compares an optional with a value, so a missing key would fail here and not pass as false.
    EXPECT_EQ(s.getBool("flag"), false);
    EXPECT_EQ(s.getInt("n"), 12);
    EXPECT_TRUE(s.remove("n"));
    EXPECT_FALSE(s.contains("n"));
}

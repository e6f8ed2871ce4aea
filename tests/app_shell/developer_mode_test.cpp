/*
 * Exercises the developer-mode key sequences on two levels. The table cases feed one-letter labels
 * straight into a DeveloperModeNotifier and compare the resulting flag and key history. The
 * ListenerFixture cases send real key events to a line edit beneath a
 * DeveloperModeShortcutListener and read the same state back through the container. The listener
 * processes keys later than the event that brought them, so those cases call test::settle() before
 * they trust the mode or the history.
 */
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/presentation/widgets/developer_mode_shortcut_listener.h"
#include "app/providers/developer_mode_provider.h"
#include "support/test_support.h"

namespace zv {
namespace {

struct SequenceCase {
    const char* name;
    bool startEnabled;
    QString keys;  // one label per character
    bool enabled;
    QStringList recentKeys;
};

class DeveloperModeSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(DeveloperModeSequenceTest, KeysSwitchTheMode) {
    const auto& c = GetParam();
    DeveloperModeNotifier n;
    // Enabling empties the key history, so the row's own keys start from an empty list here as
    // well.
    if (c.startEnabled) {
        for (const char* k : {"X", "J", "Q"}) n.processKeyPress(QString::fromLatin1(k));
        ASSERT_TRUE(n.state().isEnabled);
    }
    for (QChar k : c.keys) n.processKeyPress(QString(k));
    EXPECT_EQ(n.state().isEnabled, c.enabled);
    EXPECT_EQ(n.state().recentKeys, c.recentKeys);
}

// The history holds the last three labels. XJAQ therefore ends as J, A, Q and does not match,
// while XXJQ slides to X, J, Q and does. A completed sequence leaves the history empty, which is
// why the matching rows expect {}.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DeveloperModeSequenceTest,
    ::testing::Values(SequenceCase{"enable", false, "XJQ", true, {}},
                      SequenceCase{"interrupted", false, "XJAQ", false, {"J", "A", "Q"}},
                      SequenceCase{"first letter twice", false, "XXJQ", true, {}},
                      SequenceCase{"enable while enabled empties keys", true, "XJQ", true, {}},
                      SequenceCase{"reset", true, "QR", false, {}},
                      SequenceCase{"reset after noise", true, "ABQR", false, {}},
                      SequenceCase{"only three keys kept", false, "ABCD", false, {"B", "C", "D"}},
                      SequenceCase{"lower case counts", false, "xjq", true, {}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "first
        // letter twice" becomes "first_letter_twice". Rows must still have distinct names after
        // this replacement.
        std::string s = info.param.name;
        for (auto& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

TEST(DeveloperModeSequenceTest, OnlyKeysThatCarryASequenceOnAreTaken) {
    EXPECT_FALSE(DeveloperModeNotifier::advancesSequence({}, "X"));  // Ctrl+X still cuts
    EXPECT_FALSE(DeveloperModeNotifier::advancesSequence({}, "C"));
    EXPECT_TRUE(DeveloperModeNotifier::advancesSequence({"X"}, "J"));
    EXPECT_TRUE(DeveloperModeNotifier::advancesSequence({"X", "J"}, "Q"));
    EXPECT_TRUE(DeveloperModeNotifier::advancesSequence({"Q"}, "R"));
    EXPECT_FALSE(DeveloperModeNotifier::advancesSequence({"X", "J"}, "V"));
}

// A window with a text field under the listener, as the home screen has.
struct ListenerFixture : ::testing::Test {
    // Declared before the listener so that it is destroyed after it, since the listener is built
    // on this container.
    ProviderContainer container;
    // The layout in SetUp gives the field a parent, so the fixture must not delete it.
    QLineEdit* field = new QLineEdit;
    std::unique_ptr<DeveloperModeShortcutListener> listener;

    void SetUp() override {
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        layout->addWidget(field);
        listener = std::make_unique<DeveloperModeShortcutListener>(container, body);
        field->setText("hello world");
    }
    const DeveloperModeState& mode() { return container.read(developerModeProvider).state(); }
    void ctrl(Qt::Key key) { QTest::keyClick(field, key, Qt::ControlModifier); }
};

TEST_F(ListenerFixture, OrdinaryCtrlShortcutsStillReachTheTextField) {
    ctrl(Qt::Key_A);  // select all
    EXPECT_EQ(field->selectedText(), "hello world");
    ctrl(Qt::Key_X);  // cut, although X starts the enable sequence
    EXPECT_EQ(field->text(), "");
    ctrl(Qt::Key_V);  // paste
    EXPECT_EQ(field->text(), "hello world");
    test::settle();
    EXPECT_FALSE(mode().isEnabled);
    EXPECT_EQ(mode().recentKeys, (QStringList{"A", "X", "V"}));
}

// Counts the key presses that reach the field.
struct KeyCounter : QObject {
    QList<int> keys;
    // Returning false lets the key continue to the field, so counting does not change what the
    // line edit does with it.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) keys.append(static_cast<QKeyEvent*>(e)->key());
        return false;
    }
};

TEST_F(ListenerFixture, TheEnableSequenceIsTakenFromTheFieldAndSwitchesTheModeAfterTheFrame) {
    KeyCounter counter;
    field->installEventFilter(&counter);
    // Ctrl+X needs a selection, otherwise the text would stay and the cut could not be observed.
    field->selectAll();
    ctrl(Qt::Key_X);
    ctrl(Qt::Key_J);
    ctrl(Qt::Key_Q);
    EXPECT_EQ(field->text(), "");                    // Ctrl+X still cut the text
    EXPECT_FALSE(counter.keys.contains(Qt::Key_J));  // J and Q never reached the field
    EXPECT_FALSE(counter.keys.contains(Qt::Key_Q));
    EXPECT_TRUE(counter.keys.contains(Qt::Key_X));
    EXPECT_FALSE(mode().isEnabled);  // processed after the next frame, not inside the key event
    test::settle();
    EXPECT_TRUE(mode().isEnabled);
    EXPECT_TRUE(mode().recentKeys.isEmpty());
}

TEST_F(ListenerFixture, KeysWithoutCtrlRepeatsAndLongLabelsAreIgnored) {
    QTest::keyClick(field, Qt::Key_X);
    QTest::keyClick(field, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_F5, Qt::ControlModifier);
    // The last argument marks an auto-repeat. Ctrl is held and J has a one-letter label, so the
    // flag is what keeps this press out of the history.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier, QString(), true);
    QApplication::sendEvent(field, &repeat);
    test::settle();
    EXPECT_TRUE(mode().recentKeys.isEmpty());
    EXPECT_EQ(DeveloperModeShortcutListener::keyLabel(Qt::Key_Left), "");
    EXPECT_EQ(DeveloperModeShortcutListener::keyLabel(Qt::Key_7), "7");
    EXPECT_EQ(DeveloperModeShortcutListener::keyLabel(Qt::Key_Minus), "-");
}

TEST_F(ListenerFixture, AKeyPassingUpThroughParentsCountsOnce) {
    // Ctrl+G is neither used by the line edit nor part of a sequence, so it travels up through
    // every parent widget.
    ctrl(Qt::Key_G);
    test::settle();
    EXPECT_EQ(mode().recentKeys, (QStringList{"G"}));
}

}  // namespace
}  // namespace zv

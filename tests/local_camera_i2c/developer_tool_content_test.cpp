/*
 * Drives the developer tool panel as a user would, over a controller that talks to a fake gateway.
 * Text from the command field goes to the controller by the Run button or Ctrl+Enter, and the
 * panel shows the controller's state as a placeholder or as a success, warning or error card. The
 * tests tell these apart by the object name of the result view. Runs end asynchronously, so a test
 * first waits for the controller's state and then lets the event loop settle before it reads the
 * widgets.
 */
#include "features/local_camera/presentation/widgets/developer_tool_content.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include "features/local_camera/presentation/providers/i2c_controller.h"
#include "local_camera_i2c/i2c_fake_gateway.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "support/test_support.h"

namespace zv {
namespace {

// The panel is declared after the parts and so is destroyed before the container it was built on.
class DeveloperToolContentTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    // Kept apart from SetUp so that a test can open a second panel on the same container.
    void open() {
        panel = std::make_unique<DeveloperToolContent>(parts.container);
        panel->resize(720, 1000);
        panel->show();
        test::settle();
    }

    I2CController& controller() { return parts.container.read(i2cControllerProvider); }

    // Types the text and presses Run; waits until the run has ended.
    void runTyped(const QString& text) {
        // Replaces whatever the field held, so several runs in one test do not add up their lines.
        panel->commandField()->setPlainText(text);
        panel->runButton()->click();
        // The wait ends as soon as isExecuting is false, so it counts on the click having started
        // the run before it returns. A failed ASSERT leaves this helper, not the calling test.
        ASSERT_TRUE(test::waitUntil([&] { return !controller().state().isExecuting; }));
        test::settle();
    }

    // Looks the label up through the current result view on each call, so no pointer is held
    // across a change of card. A view without the label gives an empty text.
    QString shownText() const {
        auto* label = panel->resultView()->findChild<QLabel*>(QStringLiteral("developerToolResultText"));
        return label ? label->text() : QString();
    }
    QString shownLabel() const {
        auto* label = panel->resultView()->findChild<QLabel*>(QStringLiteral("developerToolResultLabel"));
        return label ? label->text() : QString();
    }
    // isHidden() asks about the button itself and not about its parents. This check and the next
    // are not opposites: with just one of the two buttons hidden, both return false.
    bool resultButtonsShown() const {
        return !panel->copyButton()->isHidden() && !panel->clearResultsButton()->isHidden();
    }
    bool resultButtonsHidden() const {
        return panel->copyButton()->isHidden() && panel->clearResultsButton()->isHidden();
    }

    test::I2CFixtureParts parts;
    std::unique_ptr<DeveloperToolContent> panel;
};

TEST_F(DeveloperToolContentTest, StartsWithTheHelpTheHintAndThePlaceholder) {
    // split() keeps empty parts, so the line feed at the end yields the empty last entry checked
    // below.
    const QStringList usage = panel->usageLabel()->text().split('\n');
    ASSERT_EQ(usage.size(), 29) << "28 lines, each ending in a line feed";
    EXPECT_EQ(usage.first(), QStringLiteral("I2C Command Usage:"));
    EXPECT_EQ(usage.at(2), QStringLiteral("GenI2CRead: GR, (slvaddr), (reglen), (regaddr), (datalen)"));
    EXPECT_EQ(usage.at(12), QStringLiteral("  Example: SW, 1, 0x1000, 0x1234"));
    EXPECT_EQ(usage.at(25), QStringLiteral("  SR, 1, 0x3100"));
    EXPECT_EQ(usage.at(26), QStringLiteral("  SW, 1, 0x3100, 0x1234"));
    EXPECT_EQ(usage.at(27), QStringLiteral("  AR, 0x1000"));
    EXPECT_EQ(usage.last(), QString());

    const QStringList hint = panel->commandField()->placeholderText().split('\n');
    EXPECT_EQ(hint,
              (QStringList{"Enter I2C commands (one per line):", "", "SR, 1, 0x3100", "SW, 1, 0x3100, 0x1234",
                           "AR, 0x1000", "", "Each line = one command, executed from top to bottom"}));

    EXPECT_EQ(panel->resultView()->objectName(), QStringLiteral("developerToolPlaceholder"));
    QStringList texts;
    // The list follows the order of the child widgets, so the title has to come before the hint.
    for (auto* l : panel->resultView()->findChildren<QLabel*>()) texts.append(l->text());
    EXPECT_EQ(texts, (QStringList{"No commands executed yet", "Enter an I2C command above and click Run"}));
    EXPECT_TRUE(resultButtonsHidden());
    EXPECT_EQ(panel->runButton()->text(), QStringLiteral("Run"));
    EXPECT_EQ(panel->runButton()->params().leadingIcon, QStringLiteral("play_arrow"));
    EXPECT_TRUE(panel->runButton()->isEnabled());
    EXPECT_EQ(panel->resultArea()->height(), DeveloperToolContent::kResultAreaHeight);
}

TEST_F(DeveloperToolContentTest, RunIsDisabledWhileExecutingAndTheResultShowsAfterwards) {
    parts.selectCamera();
    // Must be set before the click: the gateway then keeps the call pending until release(), which
    // freezes the panel in its running state.
    parts.gateway->held = true;
    parts.gateway->registerValue = 0xAB;
    panel->commandField()->setPlainText(QStringLiteral("  AR, 0x10\n"));
    panel->runButton()->click();
    // Once the call has reached the gateway, the run is past parsing and the camera lookup and is
    // waiting for an answer.
    ASSERT_TRUE(test::waitUntil([&] { return parts.gateway->calls.size() == 1; }));
    test::settle();

    EXPECT_EQ(panel->runButton()->text(), QStringLiteral("Executing..."));
    EXPECT_TRUE(panel->runButton()->params().leadingIcon.isEmpty());
    EXPECT_FALSE(panel->runButton()->isEnabled());
    EXPECT_TRUE(panel->clearButton()->isEnabled());
    // Neither the button nor the editor's submit starts a second run.
    panel->runButton()->click();
    QTest::keyClick(panel->commandField(), Qt::Key_Return, Qt::ControlModifier);
    // A direct call goes past the disabled button, so the refusal cannot rest on the button's
    // state alone.
    panel->run();
    test::settle();
    EXPECT_EQ(parts.gateway->calls.size(), 1);

    parts.gateway->release();
    ASSERT_TRUE(test::waitUntil([&] { return !controller().state().isExecuting; }));
    test::settle();
    EXPECT_EQ(panel->runButton()->text(), QStringLiteral("Run"));
    EXPECT_TRUE(panel->runButton()->isEnabled());
    EXPECT_EQ(panel->resultView()->objectName(), QStringLiteral("developerToolSuccessCard"));
    EXPECT_EQ(shownLabel(), QStringLiteral("Success"));
    // The result repeats the line without its outer blanks and pads 0xAB to four digits, while the
    // field keeps the text as typed.
    EXPECT_EQ(shownText(), QStringLiteral("AR, 0x10 -> TRUE, 0x00AB;"));
    EXPECT_TRUE(resultButtonsShown());
    EXPECT_EQ(panel->commandField()->toPlainText(), QStringLiteral("  AR, 0x10\n"))
        << "the field keeps its text";
}

struct CopyCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    bool withCamera;
    const char* card;
    const char* clipboard;
};

// The base fixture is already a gtest Test, so the parameter comes in through WithParamInterface
// and not through TestWithParam, which would add a second Test base.
class DeveloperToolCopyTest : public DeveloperToolContentTest,
                              public ::testing::WithParamInterface<CopyCase> {};

TEST_P(DeveloperToolCopyTest, CopyPutsTheShownOutcomeOnTheClipboard) {
    const CopyCase& c = GetParam();
    if (c.withCamera) parts.selectCamera();
    // Empties the clipboard so that text left by an earlier case cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    runTyped(QStringLiteral("AR, 0x0000"));
    EXPECT_EQ(panel->resultView()->objectName(), QString::fromUtf8(c.card));

    panel->copyButton()->click();
    // For an error the copied text starts with "Error: ", which the card shows as a separate
    // label; a result is copied as it stands.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.clipboard));
    EXPECT_EQ(SnackbarMessenger::of(panel.get())->currentMessage(),
              QStringLiteral("Results copied to clipboard"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeveloperToolCopyTest,
    ::testing::Values(CopyCase{"Error", false, "developerToolErrorCard",
                               "Error: No camera selected. Please select a camera first."},
                      CopyCase{"Result", true, "developerToolSuccessCard", "AR, 0x0000 -> TRUE, 0x0000;"}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST_F(DeveloperToolContentTest, ARunWithFailedLinesIsNotShownAsSuccess) {
    parts.selectCamera();
    // Failures are keyed by the gateway method's name, so this one hits the AR line and leaves SR
    // alone.
    parts.gateway->failures[QStringLiteral("ap1302I2CRead")] =
        QStringLiteral("AP1302 I2C Read returned no answer");
    // One line succeeds, one fails at the gateway and one fails in the parser, which makes 2 of 3.
    runTyped(QStringLiteral("SR, 1, 0x10\nAR, 0x0000\nXX, 1"));
    EXPECT_EQ(panel->resultView()->objectName(), QStringLiteral("developerToolWarningCard"));
    EXPECT_EQ(shownLabel(), QStringLiteral("2 of 3 commands failed"));
    EXPECT_EQ(
        shownText(),
        QStringLiteral("SR, 1, 0x10 -> TRUE, 0x0000;\n"
                       "AR, 0x0000 -> FALSE; camera error: AP1302 I2C Read returned no answer\n"
                       "XX, 1 -> FALSE; Unknown command \"XX\": a line starts with GR, GW, SR, SW, AR or "
                       "AW, and its parts are separated by commas"));
    // The controller's outcome and Copy stay as they were: the whole result text.
    EXPECT_EQ(controller().state().lastError, QString());
    QGuiApplication::clipboard()->clear();
    panel->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shownText());

    // This line parses, but the negative register address is refused before any gateway call. The
    // count still appears, and the noun follows the total: "1 command".
    runTyped(QStringLiteral("AW, -1, 2"));
    EXPECT_EQ(shownLabel(), QStringLiteral("1 of 1 command failed"));
    // The scripted failure is still set but concerns reads, so this write succeeds and the warning
    // card gives way.
    runTyped(QStringLiteral("AW, 1, 2"));
    EXPECT_EQ(panel->resultView()->objectName(), QStringLiteral("developerToolSuccessCard"));
    EXPECT_EQ(shownLabel(), QStringLiteral("Success"));
}

TEST_F(DeveloperToolContentTest, ClearEmptiesTheFieldAndClearResultsBringsThePlaceholderBack) {
    parts.selectCamera();
    runTyped(QStringLiteral("AR, 0x1"));
    ASSERT_EQ(panel->resultView()->objectName(), QStringLiteral("developerToolSuccessCard"));

    // The two clear buttons are independent: this one empties the field, the other resets the
    // outcome.
    panel->clearButton()->click();
    test::settle();
    EXPECT_TRUE(panel->commandField()->toPlainText().isEmpty());
    EXPECT_EQ(panel->resultView()->objectName(), QStringLiteral("developerToolSuccessCard"))
        << "results stay";

    panel->clearResultsButton()->click();
    test::settle();
    EXPECT_EQ(panel->resultView()->objectName(), QStringLiteral("developerToolPlaceholder"));
    EXPECT_TRUE(resultButtonsHidden());
    // Comparing with a default state shows that the outcome is gone from the controller and not
    // merely from view.
    EXPECT_EQ(controller().state(), I2CControllerState{});
}

TEST_F(DeveloperToolContentTest, BlankTextDoesNothing) {
    parts.selectCamera();
    runTyped(QStringLiteral("AR, 0x1"));
    const I2CControllerState before = controller().state();
    parts.gateway->calls.clear();

    panel->commandField()->setPlainText(QStringLiteral("  \n\t\n "));
    panel->runButton()->click();
    test::settle();
    // The controller itself answers blank text with an error, so an unchanged state means the
    // panel stopped the text before handing it on.
    EXPECT_EQ(controller().state(), before);
    EXPECT_TRUE(parts.gateway->calls.isEmpty());
    EXPECT_EQ(shownText(), before.lastResult);
}

TEST_F(DeveloperToolContentTest, EnterStartsANewLineAndCtrlEnterRuns) {
    parts.selectCamera();
    // Real key events are needed here, since setPlainText would bypass the editor's key handling.
    QTest::keyClicks(panel->commandField(), QStringLiteral("AR, 0x1"));
    QTest::keyClick(panel->commandField(), Qt::Key_Return);
    QTest::keyClicks(panel->commandField(), QStringLiteral("AR, 0x2"));
    test::settle();
    EXPECT_EQ(panel->commandField()->toPlainText(), QStringLiteral("AR, 0x1\nAR, 0x2"));
    EXPECT_TRUE(parts.gateway->calls.isEmpty());

    QTest::keyClick(panel->commandField(), Qt::Key_Return, Qt::ControlModifier);
    // The result starts out empty, so waiting for it to fill marks the end of the run without
    // having to catch its start.
    ASSERT_TRUE(test::waitUntil([&] { return !controller().state().lastResult.isEmpty(); }));
    EXPECT_EQ(controller().state().lastResult,
              QStringLiteral("AR, 0x1 -> TRUE, 0x0000;\nAR, 0x2 -> TRUE, 0x0000;"));
    // Ctrl+Enter must not add a line feed of its own.
    EXPECT_EQ(panel->commandField()->toPlainText(), QStringLiteral("AR, 0x1\nAR, 0x2"));
}

TEST_F(DeveloperToolContentTest, AReopenedPanelShowsTheLastOutcomeButNotTheTypedText) {
    runTyped(QStringLiteral("AR, 0x1"));
    ASSERT_EQ(panel->resultView()->objectName(), QStringLiteral("developerToolErrorCard"));
    // The outcome lives in the container and outlasts the panel; the typed text belongs to the
    // widget and goes with it.
    panel.reset();
    open();
    EXPECT_EQ(panel->resultView()->objectName(), QStringLiteral("developerToolErrorCard"));
    EXPECT_EQ(shownLabel(), QStringLiteral("Error"));
    EXPECT_EQ(shownText(), QStringLiteral("No camera selected. Please select a camera first."));
    EXPECT_TRUE(resultButtonsShown());
    EXPECT_TRUE(panel->commandField()->toPlainText().isEmpty());
}

}  // namespace
}  // namespace zv

// The question the user's close asks while a firmware image is being written.
#include <functional>
#include <memory>
#include <optional>

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/windowing/presentation/widgets/close_during_flash_dialog.h"
#include "features/firmware_management/domain/services/firmware_writes_in_progress.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "support/test_support.h"

namespace zv {
namespace {

TEST(CloseDuringFlashTextTest, NamesTheCamerasBeingWritten) {
    struct Case {
        QStringList cameras;
        const char* message;
    };
    const Case cases[] = {
        {{"HZC-AR0234-C"},
         "A firmware update is writing to HZC-AR0234-C. Closing now can leave the camera unusable."},
        {{"A", "B"}, "Firmware updates are writing to A and B. Closing now can leave the cameras unusable."},
        {{"A", "B", "C"},
         "Firmware updates are writing to A, B and C. Closing now can leave the cameras unusable."},
        {{"A", "B", "C", "D", "E"},
         "Firmware updates are writing to A, B and 3 more. Closing now can leave the cameras unusable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(CloseDuringFlashDialog::messageFor(c.cameras), QString::fromUtf8(c.message));
    }
}

// The application's confirmation over a window of its own, with one flash being written.
class CloseDuringFlashTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1000, 700);
        window.show();
        writes.begin(&writer, QStringLiteral("HZC-AR0234-C"));
    }

    // Starts the question; the dialog is up once this returns.
    QCoro::Task<bool> ask() { return confirmation.mayClose(); }
    CloseDuringFlashDialog* dialog() { return window.findChild<CloseDuringFlashDialog*>(); }
    // The dialog still open on the navigator (a removed one waits for its deletion).
    bool dialogOpen() {
        auto* d = dialog();
        auto* route = d ? NavigatorRoute::of(d) : nullptr;
        return route && route->isOpen();
    }

    QWidget window;
    FirmwareWritesInProgress writes;
    int writer = 0;
    FirmwareWriteCloseConfirmation confirmation{writes, [this] { return &window; }};
};

TEST_F(CloseDuringFlashTest, WithoutAWriteTheCloseGoesOnWithoutAQuestion) {
    writes.end(&writer);
    EXPECT_TRUE(test::await(ask()));
    EXPECT_EQ(dialog(), nullptr);
}

// "Keep updating" is the default: its button has the focus and Escape chooses it; only "Close
// anyway" lets the close go on.
TEST_F(CloseDuringFlashTest, KeepAndEscapeKeepTheWindowAndCloseAnywayLetsItClose) {
    enum class Answer { keep, escape, closeAnyway };
    struct Case {
        const char* name;
        Answer answer;
        bool closes;
    };
    const Case cases[] = {
        {"Keep updating", Answer::keep, false},
        {"Escape", Answer::escape, false},
        {"Close anyway", Answer::closeAnyway, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asking = ask();
        ASSERT_TRUE(dialogOpen());
        test::settle();
        auto* keep = window.findChild<ThemedTextButton*>(QStringLiteral("closeDuringFlashKeepButton"));
        auto* close = window.findChild<ThemedTextButton*>(QStringLiteral("closeDuringFlashCloseButton"));
        ASSERT_NE(keep, nullptr);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(keep->params().text, QStringLiteral("Keep updating"));
        EXPECT_EQ(close->params().text, QStringLiteral("Close anyway"));
        EXPECT_EQ(window.focusWidget(), keep) << "the default has the focus";
        auto* message = dialog()->findChild<QLabel*>(QStringLiteral("closeDuringFlashMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), QStringLiteral("A firmware update is writing to HZC-AR0234-C. Closing now "
                                                  "can leave the camera unusable."));
        switch (c.answer) {
            case Answer::keep:
                keep->click();
                break;
            case Answer::escape:
                QTest::keyClick(keep, Qt::Key_Escape);
                break;
            case Answer::closeAnyway:
                close->click();
                break;
        }
        EXPECT_EQ(test::await(std::move(asking)), c.closes);
        EXPECT_FALSE(dialogOpen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An open question never states a write that has ended: it names only the cameras still being
// written (a batch's writer moving on to its next camera included), and once none is, it goes and
// the close the user asked for goes on as if nothing had been written.
TEST_F(CloseDuringFlashTest, TheQuestionFollowsTheWritesAndGoesWithTheLast) {
    int other = 0;
    writes.begin(&other, QStringLiteral("HZB-AR0822-C"));
    auto asking = ask();
    ASSERT_TRUE(dialogOpen());
    auto* title = dialog()->findChild<QLabel*>(QStringLiteral("closeDuringFlashTitle"));
    auto* message = dialog()->findChild<QLabel*>(QStringLiteral("closeDuringFlashMessage"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(),
              QStringLiteral("Firmware updates are writing to HZC-AR0234-C and HZB-AR0822-C. "
                             "Closing now can leave the cameras unusable."));
    struct Step {
        const char* change;
        std::function<void()> apply;
        QString title;
        QString message;
    };
    const Step steps[] = {
        {"the first write ends", [&] { writes.end(&writer); }, QStringLiteral("Firmware update in progress"),
         QStringLiteral("A firmware update is writing to HZB-AR0822-C. Closing now can leave the camera "
                        "unusable.")},
        {"the batch moves on to its next camera",
         [&] { writes.begin(&other, QStringLiteral("KROB-AR0144-M")); },
         QStringLiteral("Firmware update in progress"),
         QStringLiteral("A firmware update is writing to KROB-AR0144-M. Closing now can leave the camera "
                        "unusable.")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        EXPECT_TRUE(test::waitUntil([&] { return message->text() == step.message; }))
            << message->text().toStdString();
        EXPECT_EQ(title->text(), step.title);
        EXPECT_TRUE(dialogOpen());
    }
    writes.end(&other);
    EXPECT_TRUE(test::await(std::move(asking))) << "nothing is written any more: the close goes on";
    EXPECT_FALSE(dialogOpen());
}

// The window going away with the question open (a termination signal's exit ends the dialogs)
// keeps the flash: nobody chose to close.
TEST_F(CloseDuringFlashTest, AQuestionEndedFromOutsideKeeps) {
    auto asking = ask();
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(RootNavigator::closeAllRoutes(&window), 1);
    EXPECT_FALSE(test::await(std::move(asking)));
}

}  // namespace
}  // namespace zv

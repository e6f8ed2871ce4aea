#include "app/services/storage_warning_notice.h"

#include <QTimer>

#include <gtest/gtest.h>

#include "core/utils/storage_problems.h"
#include "presentation/feedback/snackbar_service.h"
#include "support/test_support.h"

namespace zv {
namespace {

class StorageWarningNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        StorageProblems::instance().clear();
        window.resize(800, 600);
        window.show();
    }
    void TearDown() override { StorageProblems::instance().clear(); }

    SnackbarMessenger& messenger() { return *SnackbarMessenger::of(&window); }

    QWidget window;
    const StorageProblem log{StorageProblem::Kind::log,
                             QStringLiteral("/home/u/.local/share/ZantriViewer/linux/logs/app.log"),
                             QStringLiteral("Permission denied")};
    const StorageProblem settings{StorageProblem::Kind::settings,
                                  QStringLiteral("/home/u/.config/ZantriViewer/ZantriViewer.ini"),
                                  QStringLiteral("its folder cannot be created (Not a directory)")};
};

// Problems known before the window shows wait for it and come in one warning naming each file;
// nothing shows for a run without problems.
TEST_F(StorageWarningNoticeTest, OneWarningPerRunNamesEveryFileKnownWhenTheWindowShows) {
    auto* notice = new StorageWarningNotice(window);
    StorageProblems::instance().report(log);
    StorageProblems::instance().report(settings);
    StorageProblems::instance().report(log);  // the same file again: nothing new
    test::settle();
    EXPECT_FALSE(notice->hasShown()) << "not before the window shows";
    EXPECT_TRUE(messenger().currentMessage().isEmpty());

    notice->windowShown();
    EXPECT_EQ(messenger().currentMessage(),
              QStringLiteral(
                  "Cannot write the log file /home/u/.local/share/ZantriViewer/linux/logs/app.log: "
                  "Permission denied\n"
                  "Cannot save the settings to /home/u/.config/ZantriViewer/ZantriViewer.ini: its folder "
                  "cannot be created (Not a directory)"));
    EXPECT_EQ(messenger().currentBackground(), SnackbarService::warningColor);

    // A later problem comes in a warning of its own, after the first; the ones told are not told again.
    const StorageProblem later{StorageProblem::Kind::logRotationRefused,
                               QStringLiteral("/home/u/.local/share/ZantriViewer/linux/logs/app.log.1"),
                               QStringLiteral("it is a symbolic-link loop, not a regular file")};
    StorageProblems::instance().report(later);
    StorageProblems::instance().report(later);
    test::settle();
    EXPECT_EQ(messenger().queuedCount(), 1);
    EXPECT_TRUE(
        messenger().currentMessage().startsWith(QStringLiteral("Cannot write the log file /home/u/")));
    // The first one's time is up.
    auto* shownFor = messenger().findChild<QTimer*>();
    ASSERT_NE(shownFor, nullptr);
    shownFor->start(0);
    ASSERT_TRUE(
        test::waitUntil([&] { return messenger().currentMessage() == StorageProblems::describe(later); }));
    EXPECT_EQ(messenger().queuedCount(), 0);
}

// A problem that turns up after the window showed (the disk filled up) is shown when it is reported.
TEST_F(StorageWarningNoticeTest, AProblemFoundLaterShowsWhenItIsReported) {
    auto* notice = new StorageWarningNotice(window);
    notice->windowShown();
    test::settle();
    EXPECT_FALSE(notice->hasShown());
    StorageProblems::instance().report(log);
    ASSERT_TRUE(test::waitUntil([&] { return notice->hasShown(); }));
    EXPECT_EQ(messenger().currentMessage(), StorageProblems::describe(log));
}

}  // namespace
}  // namespace zv

#include "presentation/navigation/picture_in_picture_host.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace zv {
namespace {

using Host = PictureInPictureHost;

class PictureInPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        area.resize(1188, 720);
        area.show();
        test::settle();
    }
    PictureInPictureWindow* showSample(int* closed = nullptr) {
        auto* view = new QLabel(QStringLiteral("sample"));
        view->setObjectName("sample-view");
        return host.show(view, [closed] {
            if (closed) ++*closed;
        });
    }
    // A drag with the pointer from a point of target by delta.
    static void drag(QWidget* target, QPoint from, QPoint delta) {
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
        };
        // The global positions are taken before anything moves, as a pointer's would be.
        const QPoint globalFrom = target->mapToGlobal(from);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + delta), QPointF(globalFrom + delta), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + delta), QPointF(globalFrom + delta),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget area;
    Host& host = *new Host(&area);
};

TEST_F(PictureInPictureTest, StartsBottomLeftAndIsFoundFromInsideTheArea) {
    auto* w = showSample();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), &area);
    EXPECT_EQ(w->geometry(), QRect(16, 720 - 16 - 175, 550, 175));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Host::of(w->view()), &host);
    EXPECT_EQ(Host::of(&area), &host);
    // The area is laid out later: the window keeps its corner until the user moves it.
    area.resize(1000, 600);
    EXPECT_EQ(w->geometry(), QRect(16, 600 - 16 - 175, 550, 175));
}

TEST_F(PictureInPictureTest, DragsAnywhereAndResizesFromItsEdgesWithinTheLimits) {
    struct Case {
        const char* what;
        QPoint from;  // in the window, 550 x 175 at (16, 529)
        QPoint delta;
        QRect expected;
    };
    const Case cases[] = {
        {"move by the view", {275, 87}, {100, -200}, {116, 329, 550, 175}},
        {"move past the top-left corner", {275, 87}, {-500, -900}, {0, 0, 550, 175}},
        {"move past the bottom-right corner", {275, 87}, {2000, 900}, {1188 - 550, 720 - 175, 550, 175}},
        {"right edge out", {548, 87}, {400, 0}, {16, 529, 800, 175}},
        {"right edge in", {548, 87}, {-200, 0}, {16, 529, 500, 175}},
        {"left edge out", {1, 87}, {-10, 0}, {6, 529, 560, 175}},
        {"left edge past the area", {1, 87}, {-300, 0}, {0, 529, 566, 175}},
        {"top edge out", {275, 1}, {0, -200}, {16, 454, 550, 250}},
        {"top edge in", {275, 1}, {0, 100}, {16, 554, 550, 150}},
        {"bottom edge stops at the area", {275, 173}, {0, 60}, {16, 529, 550, 191}},
        {"bottom-right corner", {548, 173}, {-100, -100}, {16, 529, 500, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* w = showSample();
        // Presses the view leaves alone reach the window, so the middle drags by the view itself.
        QWidget* target = w->view()->geometry().contains(c.from) ? w->view() : static_cast<QWidget*>(w);
        drag(target, target == w ? c.from : c.from - w->view()->pos(), c.delta);
        EXPECT_EQ(w->geometry(), c.expected);
    }
}

TEST_F(PictureInPictureTest, StaysInsideAShrinkingWindow) {
    auto* w = showSample();
    drag(w->view(), QPoint(100, 50), QPoint(500, -300));  // placed by the user
    ASSERT_EQ(w->geometry(), QRect(516, 229, 550, 175));
    area.resize(900, 300);
    EXPECT_EQ(w->geometry(), QRect(350, 125, 550, 175));
    // Smaller than the window: it keeps its smallest size at the top-left corner.
    area.resize(400, 100);
    EXPECT_EQ(w->geometry(), QRect(0, 0, 500, 150));
}

TEST_F(PictureInPictureTest, ReplacedAndRemovedWindowsCloseOnALaterTurn) {
    int firstClosed = 0, secondClosed = 0;
    QPointer<PictureInPictureWindow> first = showSample(&firstClosed);
    QPointer<PictureInPictureWindow> second = showSample(&secondClosed);
    EXPECT_EQ(host.window(), second.data());
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(firstClosed, 0);  // not while show runs
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(firstClosed, 1);
    EXPECT_TRUE(second->isVisible());

    host.remove();
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_EQ(secondClosed, 0);
    flushDeletes();
    EXPECT_EQ(secondClosed, 1);
    host.remove();  // nothing left

    // A window still shown when the area goes away closes with it, once.
    int thirdClosed = 0;
    {
        QWidget shortLived;
        auto* other = new Host(&shortLived);
        other->show(new QLabel("x"), [&] { ++thirdClosed; });
    }
    EXPECT_EQ(thirdClosed, 1);
    EXPECT_EQ(firstClosed + secondClosed, 2);
}

}  // namespace
}  // namespace zv

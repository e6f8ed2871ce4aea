/*
 * Runs the software-drawn camera widget and its painter on tiny frames built in memory. A view
 * starts decoding in its constructor and finishes later, so tests first wait for converting() to
 * drop, then read the picture from image() or from a grab of the widget. Two substitute decoders,
 * passed to the constructor, force an exception and hold a decode open until the view is gone. The
 * painter tests draw and compare directly, with no event loop involved.
 */
#include "features/local_camera/presentation/widgets/software_rendered_camera.h"

#include <memory>
#include <stdexcept>

#include <QPainter>
#include <QPromise>

#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include "features/local_camera/presentation/rendering/local_camera_image_painter.h"
#include "software_render_test_support.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::pixelAt;
using Fmt = LocalCameraImageFormat;

// A width x height RGBA frame, left half one colour, right half the other.
QByteArray splitFrame(int width, int height, QColor left, QColor right) {
    QByteArray out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer halving gives the middle column of an odd width to the right half: with
            // width 3, x = 0 is left and x = 1 and 2 are right.
            const QColor c = x < width / 2 ? left : right;
            out.append(char(c.red())).append(char(c.green())).append(char(c.blue())).append(char(255));
        }
    }
    return out;
}

// Two neighbouring pixels share four bytes, Y U Y V, so the loop runs once per pair: 4 x 2 pixels
// give 4 groups, 16 bytes. Chroma 128 is neutral, which makes the picture grey at level y. An odd
// pixel count would lose its last pixel.
QByteArray solidYuy2(int width, int height, int y) {
    QByteArray out;
    for (int i = 0; i < width * height / 2; ++i)
        out.append(char(y)).append(char(128)).append(char(y)).append(char(128));
    return out;
}

// Both conditions matter: an earlier picture stays in image() while the next frame is decoded, and
// a first decode that fails stops converting without leaving an image.
bool waitForImage(const SoftwareRenderedCamera& view) {
    return test::waitUntil([&] { return view.image().has_value() && !view.converting(); });
}

TEST(SoftwareRenderedCameraTest, ShowsTheDecodedFrameFittedAndCentred) {
    SoftwareRenderedCamera view(splitFrame(8, 4, Qt::red, Qt::blue), 8, 4, Fmt::rgba);
    EXPECT_EQ(view.sizeHint(), QSize(8, 4));
    view.resize(200, 60);  // the 2:1 frame becomes 120 x 60, centred: x from 40 to 160
    view.show();
    ASSERT_TRUE(waitForImage(view));

    // The scale is min(200 / 8, 60 / 4) = 15 and the colours meet at x = 100. The points 60 and
    // 140 lie well inside each half, 20 and 180 in the bars beside the picture.
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(pixelAt(shot, 60, 30), QColor(Qt::red));
    EXPECT_EQ(pixelAt(shot, 140, 30), QColor(Qt::blue));
    EXPECT_NE(pixelAt(shot, 20, 30), QColor(Qt::red));  // left of the picture
    EXPECT_NE(pixelAt(shot, 180, 30), QColor(Qt::blue));
}

TEST(SoftwareRenderedCameraTest, ShowsAYuvFrameAtItsGivenSize) {
    SoftwareRenderedCamera view(solidYuy2(4, 2, 200), 4, 2, Fmt::yuy2, Qt::KeepAspectRatio, QSize(40, 20));
    EXPECT_EQ(view.sizeHint(), QSize(40, 20));
    view.resize(view.sizeHint());
    view.show();
    ASSERT_TRUE(waitForImage(view));
    // With both chroma values at 128 the colour terms vanish and R = G = B = 200. A limited-range
    // conversion would give about 214 here.
    EXPECT_EQ(pixelAt(view.grab().toImage(), 20, 10), QColor(200, 200, 200));
}

TEST(SoftwareRenderedCameraTest, AFrameArrivingDuringADecodeIsNotShown) {
    SoftwareRenderedCamera view(splitFrame(2, 2, Qt::red, Qt::red), 2, 2, Fmt::rgba);
    ASSERT_TRUE(view.converting());
    view.setFrame(splitFrame(2, 2, Qt::green, Qt::green), 2, 2, Fmt::rgba);  // dropped
    ASSERT_TRUE(waitForImage(view));
    // Leaves time for a wrongly queued green frame to replace the red one before the check.
    test::settle();
    EXPECT_EQ(pixelAt(*view.image(), 0, 0), QColor(Qt::red));

    // The next change is decoded again.
    view.setFrame(splitFrame(2, 2, Qt::blue, Qt::blue), 2, 2, Fmt::rgba);
    EXPECT_TRUE(view.converting());
    // The red picture stays in image() during this decode, so it can be dereferenced while waiting
    // for blue.
    ASSERT_TRUE(test::waitUntil([&] { return pixelAt(*view.image(), 0, 0) == QColor(Qt::blue); }));
}

TEST(SoftwareRenderedCameraTest, TheSameFrameAgainIsNotDecoded) {
    const QByteArray frame = splitFrame(2, 2, Qt::red, Qt::blue);
    SoftwareRenderedCamera view(frame, 2, 2, Fmt::rgba);
    ASSERT_TRUE(waitForImage(view));
    // Copies of a QImage share this key and a newly decoded image gets another. It tells a second
    // decode apart even when the pixels are equal.
    const qint64 shown = view.image()->cacheKey();

    view.setFrame(frame, 2, 2, Fmt::rgba);
    // This frame shares its buffer with the one already shown, which is enough for the view to
    // skip it without comparing bytes.
    EXPECT_FALSE(view.converting());
    // Equal bytes in another array are a new frame.
    view.setFrame(QByteArray(frame.constData(), frame.size()), 2, 2, Fmt::rgba);
    EXPECT_TRUE(view.converting());
    ASSERT_TRUE(waitForImage(view));
    EXPECT_NE(view.image()->cacheKey(), shown);
}

TEST(SoftwareRenderedCameraTest, AFailedDecodeKeepsThePictureAndLogsAWarning) {
    test::LogCapture logs;
    SoftwareRenderedCamera view(splitFrame(2, 2, Qt::red, Qt::blue), 2, 2, Fmt::rgba);
    ASSERT_TRUE(waitForImage(view));
    const qint64 shown = view.image()->cacheKey();

    // A 2 x 1 frame takes four bytes. The array of five is refused, and both numbers appear in the
    // logged cause.
    view.setFrame(QByteArray(5, 0), 2, 1, Fmt::yuy2);
    // The next frame must wait for this failure, since one arriving during a decode is dropped and
    // would leave a single warning.
    ASSERT_TRUE(test::waitUntil([&] { return !view.converting(); }));
    view.setFrame(QByteArray(4, 0), 1, 1, Fmt::bgra);
    ASSERT_TRUE(test::waitUntil([&] { return !view.converting(); }));
    EXPECT_EQ(view.image()->cacheKey(), shown);

    const auto entries = logs.withTag("SoftwareRenderedCamera");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, LogLevel::warning);
    EXPECT_EQ(entries[0].message, "Failed to decode yuy2 camera frame.");
    ASSERT_TRUE(entries[0].value("cause").has_value());
    EXPECT_TRUE(
        entries[0].value("cause")->toString().contains("Packed YUV frame has 5 bytes; expected at least 4."));
    // A format the view cannot decode is reported by name and has no underlying cause to attach,
    // unlike the bad byte count above.
    EXPECT_EQ(entries[1].message, "Unsupported local camera image format: bgra.");
    EXPECT_FALSE(entries[1].value("cause").has_value());
}

class ThrowingDecoder : public LocalCameraFrameDecoder {
public:
    QCoro::Task<LocalCameraFrameDecodeResult> decode(LocalCameraImageFormat, QByteArray, int,
                                                     int) const override {
        throw std::runtime_error("decoder broke");
        // Never reached, but it makes this function a coroutine. Without it the exception would
        // leave the call to decode() itself instead of being stored in the task and rethrown where
        // that is awaited.
        co_return LocalCameraFrameDecodeResult::failure({});
    }
};

TEST(SoftwareRenderedCameraTest, ADecoderExceptionIsLoggedAsAnErrorAndTheViewRecovers) {
    test::LogCapture logs;
    // Declared before the view, so it is destroyed after it.
    ThrowingDecoder decoder;
    SoftwareRenderedCamera view(QByteArray(4, 0), 1, 1, Fmt::rgba, Qt::KeepAspectRatio, std::nullopt,
                                decoder);
    ASSERT_TRUE(test::waitUntil([&] { return !view.converting(); }));
    EXPECT_FALSE(view.image().has_value());
    const auto entries = logs.withTag("SoftwareRenderedCamera");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::error);
    EXPECT_EQ(entries[0].message, "Error converting software-rendered camera frame");
    ASSERT_TRUE(entries[0].error.has_value());
    EXPECT_TRUE(entries[0].error->contains("decoder broke"));
    // Not stuck in converting: the next frame is tried.
    view.setFrame(QByteArray(4, 0), 1, 1, Fmt::rgba);
    ASSERT_TRUE(test::waitUntil([&] { return logs.withTag("SoftwareRenderedCamera").size() == 2; }));
}

// Lets the test decide when a decode completes.
class GatedDecoder : public LocalCameraFrameDecoder {
public:
    GatedDecoder() { state_->gate.start(); }

    QCoro::Task<LocalCameraFrameDecodeResult> decode(LocalCameraImageFormat format, QByteArray data, int w,
                                                     int h) const override {
        // This copy lives in the coroutine frame and keeps the gate and counter alive while the
        // decode is suspended, even if the decoder goes away.
        auto state = state_;
        co_await state->gate.future();
        ++state->finished;
        co_return decodeNow(format, data, w, h);
    }
    void release() { state_->gate.finish(); }
    int finished() const { return state_->finished; }

private:
    struct State {
        QPromise<void> gate;
        int finished = 0;
    };
    // The pointer also lets the const decode() change the counter, because constness stops at the
    // pointer.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(SoftwareRenderedCameraTest, AViewRemovedDuringADecodeIsLeftAlone) {
    GatedDecoder decoder;
    auto view = std::make_unique<SoftwareRenderedCamera>(QByteArray(4, char(9)), 1, 1, Fmt::rgba,
                                                         Qt::KeepAspectRatio, std::nullopt, decoder);
    ASSERT_TRUE(view->converting());
    // The order is the point: the view goes while its decode is suspended at the gate, and only
    // then may the decode finish.
    view.reset();
    decoder.release();
    ASSERT_TRUE(test::waitUntil([&] { return decoder.finished() == 1; }));
    // The counter rises before the result is returned. This lets the code that receives the result
    // run too, where touching the destroyed view would crash.
    test::settle();
}

TEST(LocalCameraImagePainterTest, RepaintsOnlyForAnotherImageObject) {
    QImage a(2, 2, QImage::Format_RGBA8888);
    a.fill(Qt::red);
    QImage b(2, 2, QImage::Format_RGBA8888);
    b.fill(Qt::red);
    // Painters are compared by image identity, not by pixels: a and b are both plain red, yet
    // going from one to the other repaints.
    const LocalCameraImagePainter none;
    const LocalCameraImagePainter withA(a);
    EXPECT_FALSE(LocalCameraImagePainter(QImage(a)).shouldRepaint(withA));  // a shared copy is the same image
    EXPECT_TRUE(LocalCameraImagePainter(b).shouldRepaint(withA));
    EXPECT_TRUE(withA.shouldRepaint(none));
    EXPECT_TRUE(none.shouldRepaint(withA));
    EXPECT_FALSE(LocalCameraImagePainter().shouldRepaint(none));
}

TEST(LocalCameraImagePainterTest, FillsBlackWithoutAnImageAndFitsWithContain) {
    QImage canvas(40, 40, QImage::Format_RGBA8888);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is read. The white fill beforehand
        // shows that black reaches both corners.
        QPainter p(&canvas);
        LocalCameraImagePainter().paint(p, canvas.size());
    }
    EXPECT_EQ(pixelAt(canvas, 0, 0), QColor(Qt::black));
    EXPECT_EQ(pixelAt(canvas, 39, 39), QColor(Qt::black));

    // A tall area: the wide image is centred vertically.
    EXPECT_EQ(LocalCameraImagePainter::destination(QSize(4, 2), QSize(40, 100), Qt::KeepAspectRatio),
              QRectF(0, 40, 40, 20));
    // The scale is min(100 / 2, 40 / 4) = 10, so the picture is 20 x 40 and starts at x = (100 -
    // 20) / 2 = 40.
    EXPECT_EQ(LocalCameraImagePainter::destination(QSize(2, 4), QSize(100, 40), Qt::KeepAspectRatio),
              QRectF(40, 0, 20, 40));
}

}  // namespace
}  // namespace zv

/*
 * Shows camera frames, decoded asynchronously, in a QWidget, with a turning arc until the first
 * image is ready. The constructor and setFrame store the frame and call convert, which starts the
 * runConversion coroutine; that ends in finishConversion or conversionFailed if the widget still
 * exists. converting_ admits one decode at a time, and both endings must clear it, or no later
 * frame would be decoded. paintEvent draws what painter_ holds, so a failed decode leaves the last
 * good image in place.
 */
#include "features/local_camera/presentation/widgets/software_rendered_camera.h"

#include <exception>

#include <QPainter>
#include <QTimer>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

namespace {
const QString kSoftwareRenderTag = QStringLiteral("SoftwareRenderedCamera");
constexpr int kSpinnerDiameter = 36;
constexpr int kSpinnerStrokeWidth = 4;
constexpr int kSpinStepMs = 16;
}  // namespace

// painter_ starts without an image, so the spinner shows until a decode succeeds; the first one
// starts here, without waiting for setFrame.
SoftwareRenderedCamera::SoftwareRenderedCamera(QByteArray frameData, int width, int height,
                                               LocalCameraImageFormat format, Qt::AspectRatioMode fit,
                                               std::optional<QSize> size,
                                               const LocalCameraFrameDecoder& decoder, QWidget* parent)
    : QWidget(parent),
      decoder_(decoder),
      frameData_(std::move(frameData)),
      width_(width),
      height_(height),
      format_(format),
      fit_(fit),
      size_(size),
      painter_(std::nullopt, fit),
      spinTimer_(new QTimer(this)) {
    // Qt fills the background before paintEvent; the spinner relies on that, as it covers only
    // part of the widget.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    spinTimer_->setInterval(kSpinStepMs);
    connect(spinTimer_, &QTimer::timeout, this, [this] {
        // 6 degrees per 16 ms tick makes 60 steps a turn, about 0.96 s; the modulo takes 354 back
        // to 0.
        spinAngle_ = (spinAngle_ + 6) % 360;
        update();
    });
    spinTimer_->start();
    convert();
}

// An unfinished conversion sees the view gone and drops its image.
SoftwareRenderedCamera::~SoftwareRenderedCamera() = default;

void SoftwareRenderedCamera::setFrame(QByteArray frameData, int width, int height,
                                      LocalCameraImageFormat format) {
    // Compares buffer addresses, not bytes: an equal frame in another buffer counts as changed, a
    // shared copy of the same QByteArray does not. It has to run before the members are
    // overwritten.
    const bool changed = frameData.constData() != frameData_.constData() ||
                         frameData.size() != frameData_.size() || width != width_ || height != height_ ||
                         format != format_;
    frameData_ = std::move(frameData);
    width_ = width;
    height_ = height;
    format_ = format;
    if (changed) {
        // With a fixed size_ the hint does not depend on the frame, so the layout need not be
        // asked again.
        if (!size_) updateGeometry();
        convert();
    }
}

QSize SoftwareRenderedCamera::sizeHint() const {
    if (size_) return *size_;
    // A negative dimension becomes 0, since QSize(-1, 480) would be invalid and read as no
    // preference at all.
    return QSize(qMax(width_, 0), qMax(height_, 0));
}

void SoftwareRenderedCamera::convert() {
    if (converting_) return;
    // Set before the coroutine starts, as it runs at once and could clear the flag before the call
    // returns.
    converting_ = true;
    // The task finishes on its own; it checks that the view still exists before touching it.
    runConversion(QPointer<SoftwareRenderedCamera>(this), &decoder_, frameData_, width_, height_, format_);
}

// Static and given its own copies, so a resume after the widget's deletion touches no member
// before self is checked. Exceptions become text first, so success and failure pass the same
// check.
QCoro::Task<> SoftwareRenderedCamera::runConversion(QPointer<SoftwareRenderedCamera> self,
                                                    const LocalCameraFrameDecoder* decoder,
                                                    QByteArray frameData, int width, int height,
                                                    LocalCameraImageFormat format) {
    std::optional<QString> error;
    std::optional<LocalCameraFrameDecodeResult> result;
    try {
        result.emplace(co_await decoder->decode(format, std::move(frameData), width, height));
    } catch (const std::exception& e) {
        error = errorText(e);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (!self) co_return;  // the view was removed: a decoded image goes away with the result
    if (error) {
        self->conversionFailed(*error);
    } else {
        self->finishConversion(*result);
    }
}

void SoftwareRenderedCamera::finishConversion(const LocalCameraFrameDecodeResult& result) {
    converting_ = false;
    if (!result.isSuccess()) {
        std::optional<LogData> data;
        if (auto cause = result.causeText()) data = LogData{{QStringLiteral("cause"), *cause}};
        devLogWarning(result.message(), kSoftwareRenderTag, data);
        return;
    }
    LocalCameraImagePainter next(result.image(), fit_);
    // Asked before the move, while painter_ still holds the old picture to compare with.
    const bool repaint = next.shouldRepaint(painter_);
    painter_ = std::move(next);
    spinTimer_->stop();
    if (repaint) update();
    emit imageChanged();
}

void SoftwareRenderedCamera::conversionFailed(const QString& error) {
    converting_ = false;
    devLogError(QStringLiteral("Error converting software-rendered camera frame"), kSoftwareRenderTag, error);
}

void SoftwareRenderedCamera::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!painter_.image()) {
        paintProgress(p);
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    painter_.paint(p, size());
}

void SoftwareRenderedCamera::paintProgress(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    // Centred in the widget: at 100 x 80 the square starts at (32, 22).
    const QRectF circle(QPointF((width() - kSpinnerDiameter) / 2.0, (height() - kSpinnerDiameter) / 2.0),
                        QSizeF(kSpinnerDiameter, kSpinnerDiameter));
    QPen pen(palette().color(QPalette::Highlight), kSpinnerStrokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The negative
    // start makes the arc turn clockwise: at spinAngle_ 90 it is -1440, six o'clock. The inset of
    // 4 leaves a 28-pixel circle, so the 4-pixel stroke stays inside the square.
    p.drawArc(
        circle.adjusted(kSpinnerStrokeWidth, kSpinnerStrokeWidth, -kSpinnerStrokeWidth, -kSpinnerStrokeWidth),
        -spinAngle_ * 16, 270 * 16);
}

}  // namespace zv

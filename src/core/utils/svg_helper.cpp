/*
 * Loads SVG assets and shows them as widgets, pixmaps or, on failure, a drawn broken-image icon.
 * SvgHelper resolves a name to a path, gets a renderer for it and wraps that in a SvgIconView.
 * Untinted views share renderers through a process-wide cache, while tinted ones load their own.
 * Both on-screen painting and renderSvg() go through SvgIconView::render(), so they give the same
 * picture. The error placeholder is separate: a filled box holding a label that lays out its own
 * two lines.
 */
#include "core/utils/svg_helper.h"

#include <map>

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/utils/file_utils.h"

namespace zv {

namespace {

constexpr int kBrokenIconFallback = 24;
const QColor kBrokenIconGrey(0x9E, 0x9E, 0x9E);

// shared: a cached renderer stays drawn by the views that hold it.
std::map<QString, std::shared_ptr<QSvgRenderer>>& pictureCache() {
    static std::map<QString, std::shared_ptr<QSvgRenderer>> cache;
    return cache;
}

std::shared_ptr<QSvgRenderer> loadRenderer(const QString& path) {
    auto renderer = std::make_shared<QSvgRenderer>();
    // The result of load() is not checked here: a failed load leaves the renderer invalid, which
    // isBroken() detects later.
    renderer->load(path);
    return renderer;
}

QRectF containRect(QSizeF content, QSizeF box) {
    // An empty size has no aspect ratio to keep, so the picture takes the whole box.
    if (content.isEmpty()) return QRectF(QPointF(0, 0), box);
    // Content of 24 x 12 in a 48 x 48 box scales to 48 x 24 and starts at (0, 12), leaving equal
    // bands above and below.
    QSizeF fitted = content.scaled(box, Qt::KeepAspectRatio);
    return QRectF(QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted);
}

// A picture frame with a torn corner.
void paintBrokenImage(QPainter& p, QRectF box, const QColor& color, qreal side) {
    const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // The stroke grows with the icon, 2 wide for a side of 24, but never gets thinner than 1.
    QPen pen(color, std::max<qreal>(1.0, side / 12));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath frame;
    frame.moveTo(r.left(), r.top());
    frame.lineTo(r.right(), r.top());
    // The right edge stops halfway down; the next three points zigzag to the bottom edge and form
    // the tear.
    frame.lineTo(r.right(), r.center().y());
    frame.lineTo(r.right() - side * 0.25, r.center().y() + side * 0.15);
    frame.lineTo(r.right() - side * 0.5, r.center().y() - side * 0.05);
    frame.lineTo(r.left() + side * 0.3, r.bottom());
    frame.lineTo(r.left(), r.bottom());
    frame.closeSubpath();
    p.drawPath(frame);
    p.drawEllipse(QPointF(r.left() + side * 0.3, r.top() + side * 0.3), side * 0.08, side * 0.08);
}

// Up to two lines; the second ends with an ellipsis when the text goes on.
class TwoLineLabel : public QWidget {
public:
    TwoLineLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        // The text is painted by hand, so assistive tools could not read it without this name.
        setAccessibleName(text_);
        setStyleSheet(QStringLiteral("background: transparent;"));
    }
    const QString& text() const { return text_; }
    QStringList visibleLines() const {
        QStringList lines;
        const QFontMetricsF fm(font());
        QTextLayout layout(text_, font());
        layout.beginLayout();
        while (lines.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width());
            // Only the second line can be cut. It is elided from its start through all the
            // remaining text, not just the part that fitted, so that elidedText() sees an overflow
            // and adds the ellipsis.
            if (lines.size() == 1 && line.textStart() + line.textLength() < text_.size()) {
                lines << fm.elidedText(text_.mid(line.textStart()), Qt::ElideRight, width());
            } else {
                lines << text_.mid(line.textStart(), line.textLength()).trimmed();
            }
        }
        layout.endLayout();
        return lines;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Qt::white);
        p.setFont(font());
        const QStringList lines = visibleLines();
        const QFontMetricsF fm(font());
        const qreal total = fm.lineSpacing() * lines.size();
        // Centres the block of lines vertically: one line sits in the middle, two lines sit evenly
        // around it.
        qreal y = (height() - total) / 2;
        for (const QString& line : lines) {
            p.drawText(QRectF(0, y, width(), fm.lineSpacing()), Qt::AlignCenter, line);
            y += fm.lineSpacing();
        }
    }

private:
    QString text_;
};

// Paints its own background so that style sheets of the surrounding screen cannot hide it.
class FilledBox : public QWidget {
public:
    FilledBox(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
        // Makes the colour readable from outside through the property system; painting uses
        // color_.
        setProperty("backgroundColor", color_);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

}  // namespace

SvgIconView::SvgIconView(std::shared_ptr<QSvgRenderer> renderer, std::optional<QColor> color,
                         std::optional<int> width, std::optional<int> height, QWidget* parent)
    : QWidget(parent), renderer_(std::move(renderer)), color_(color), width_(width), height_(height) {
    setAttribute(Qt::WA_TranslucentBackground);
    // A side that was given is fixed; a side left out stays free, and sizeHint() derives it from
    // the picture's proportions.
    if (width_ && height_)
        setFixedSize(*width_, *height_);
    else if (width_)
        setFixedWidth(*width_);
    else if (height_)
        setFixedHeight(*height_);
}

bool SvgIconView::isBroken() const { return !renderer_ || !renderer_->isValid(); }

QSize SvgIconView::sizeHint() const {
    const QSize natural =
        isBroken() ? QSize(kBrokenIconFallback, kBrokenIconFallback) : renderer_->defaultSize();
    if (width_ && height_) return {*width_, *height_};
    // A 24 x 12 picture with only a width of 48 gives 48 x 24, in integer arithmetic that drops
    // fractions. The check on the natural size prevents a division by zero.
    if (width_ && natural.width() > 0) return {*width_, *width_ * natural.height() / natural.width()};
    if (height_ && natural.height() > 0) return {*height_ * natural.width() / natural.height(), *height_};
    return natural;
}

QImage SvgIconView::render(QSize size) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Must come before drawing: a new QImage holds undefined pixels, and the tinting below relies
    // on zero alpha wherever the picture leaves gaps.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(size));
    if (isBroken()) {
        // With both sides known the icon takes 0.6 of the shorter one, so 40 x 20 gives 12;
        // otherwise it uses the fixed fallback.
        const qreal side = (width_ && height_) ? 0.6 * std::min(*width_, *height_) : kBrokenIconFallback;
        paintBrokenImage(p, box, color_.value_or(kBrokenIconGrey), side);
        return image;
    }
    renderer_->render(&p, containRect(renderer_->defaultSize(), box.size()));
    if (color_) {
        // SourceIn keeps the alpha already drawn and replaces the colour, so the fill tints the
        // shape and its soft edges but not the gaps. It must follow the rendering.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(box, *color_);
    }
    return image;
}

void SvgIconView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    // Renders in device pixels for sharpness: a 100 x 50 view at ratio 2 gives a 200 x 100 image.
    // Setting the ratio on the image then makes it cover 100 x 50 again.
    QImage image = render(size() * dpr);
    image.setDevicePixelRatio(dpr);
    QPainter(this).drawImage(QPointF(0, 0), image);
}

QString SvgHelper::assetPath(const QString& name) {
    return FileUtils::resolveAssetPath(QStringLiteral("assets/svg") + QLatin1Char('/') + name +
                                       QStringLiteral(".svg"));
}

QString SvgHelper::cacheKey(const QString& path, std::optional<int> width, std::optional<int> height) {
    auto text = [](std::optional<int> v) { return v ? QString::number(*v) : QStringLiteral("null"); };
    return path + QLatin1Char('_') + text(width) + QLatin1Char('_') + text(height) +
           QStringLiteral("_contain");
}

SvgIconView* SvgHelper::loadSvg(const QString& name, std::optional<QColor> color, std::optional<int> width,
                                std::optional<int> height, QWidget* parent) {
    const QString path = assetPath(name);
    // Tinted views bypass the cache and own a renderer of their own, so they never count in
    // cachedPictureCount().
    if (color) return new SvgIconView(loadRenderer(path), color, width, height, parent);
    auto& slot = pictureCache()[cacheKey(path, width, height)];
    // The slot is filled even if the load fails, so a broken asset is also read just once per key.
    if (!slot) slot = loadRenderer(path);
    return new SvgIconView(slot, std::nullopt, width, height, parent);
}

QPixmap SvgHelper::renderSvg(const QString& name, std::optional<QColor> color, QSize size) {
    // A parentless view serves only as a renderer here and is deleted on return; the pixmap holds
    // its own pixels.
    std::unique_ptr<SvgIconView> view(loadSvg(name, color, size.width(), size.height()));
    return QPixmap::fromImage(view->render(size));
}

QWidget* SvgHelper::createSvgErrorPlaceholder(const QString& message, std::optional<QColor> backgroundColor,
                                              QWidget* parent) {
    QColor background = backgroundColor.value_or(QColor(255, 0, 0));
    // Only the default red is made translucent; a colour passed in keeps its own alpha.
    if (!backgroundColor) background.setAlphaF(0.3);
    auto* box = new FilledBox(background, parent);
    box->setObjectName(QStringLiteral("svgErrorPlaceholder"));
    box->setFixedSize(260, 60);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* label = new TwoLineLabel(message, box);
    label->setObjectName(QStringLiteral("svgErrorMessage"));
    // Size and weight go into the widget's font because TwoLineLabel both measures and paints with
    // font().
    QFont font = label->font();
    font.setPointSize(12);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    layout->addWidget(label);
    return box;
}

int SvgHelper::cachedPictureCount() { return static_cast<int>(pictureCache().size()); }

}  // namespace zv

/*
 * Assembles the header logo as one row of widgets: an optional leading piece, a divider and the
 * product image. buildLogo picks the leading piece by mode, and every mode ends in row(), which
 * does the layout. The two view classes paint the user's own text or SVG in white, scaled to the
 * widget they are given. Pieces are built without a parent and become children of the row when its
 * layout takes them in.
 */
#include "features/branding/presentation/widgets/logo_builder.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSvgRenderer>

#include "core/utils/svg_helper.h"
#include "features/branding/data/services/logo_file_validator.h"

namespace zv {

namespace {

constexpr int kLogoTextPixelSize = 36;
// Bounds the text's size hint and fixes the SVG view's height. LogoSvgView::sizeHint in the header
// repeats 260 x 60 as plain numbers, so a change here has to be made there too.
constexpr int kLogoBoxHeight = 60;

// sizeHint and paintEvent both measure with this font; a different one in either would make the
// hint disagree with what is drawn.
QFont logoTextFont() {
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(kLogoTextPixelSize);
    f.setWeight(QFont::Bold);
    return f;
}

// Gives the largest centred rectangle of natural's proportions: 100 x 50 in a 260 x 60 box scales
// by 1.2 to 120 x 60 and starts at x = 70, y = 0. An empty size has no proportions to keep and
// fills the box.
QRectF containIn(const QSizeF& natural, const QRectF& box) {
    if (natural.isEmpty()) return box;
    const QSizeF fitted = natural.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
            fitted.height()};
}

}  // namespace

LogoTextView::LogoTextView(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("logoCustomText"));
    // The words are painted, not held by a label, so assistive tools learn them from this name.
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Text that fits keeps its natural size; larger text shrinks in proportion. A natural 520 x 44 is
// halved to 260 x 22. The 2 extra pixels of width must match those in paintEvent.
QSize LogoTextView::sizeHint() const {
    const QFontMetrics fm(logoTextFont());
    const QSizeF natural(fm.horizontalAdvance(text_) + 2, fm.height());
    // Never wider than the other pieces of the header.
    const QSizeF bounded =
        natural.width() > LogoBuilder::kPieceWidth || natural.height() > kLogoBoxHeight
            ? natural.scaled(QSizeF(LogoBuilder::kPieceWidth, kLogoBoxHeight), Qt::KeepAspectRatio)
            : natural;
    return bounded.toSize();
}

void LogoTextView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = logoTextFont();
    const QFontMetricsF fm(font);
    const QSizeF natural(fm.horizontalAdvance(text_) + 2, fm.height());
    // The smaller ratio makes both sides fit, and it may exceed 1, so a roomy widget enlarges the
    // text. The 2 added pixels keep the divisor above zero even for empty text.
    const qreal scale = std::min(width() / natural.width(), height() / natural.height());
    // A widget without width or height leaves nothing to draw.
    if (scale <= 0) return;
    const QSizeF drawn = natural * scale;
    // Right-aligned, centred vertically.
    p.translate(width() - drawn.width(), (height() - drawn.height()) / 2);
    // Scaling follows the translation, whose offset is in widget pixels; the other order would
    // scale the offset too. For natural 130 x 40 in 260 x 60 the scale is 1.5, the drawn width 195
    // and the shift 65.
    p.scale(scale, scale);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(QPointF(0, 0), natural), Qt::AlignCenter, text_);
}

// The renderer must not be null, as paintEvent uses it unchecked; buildCustomSvg tests it before
// it gets here.
LogoSvgView::LogoSvgView(std::shared_ptr<QSvgRenderer> renderer, QWidget* parent)
    : QWidget(parent), renderer_(std::move(renderer)) {
    setObjectName(QStringLiteral("logoCustomSvg"));
    setFixedSize(LogoBuilder::kPieceWidth, kLogoBoxHeight);
}

// Renders into an image of its own first, so that the whitening touches the SVG's pixels and not
// what already lies behind the widget.
void LogoSvgView::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels to stay sharp: a ratio of 2 gives 520 x 120. With the ratio set on
    // the image, the painter below still works in widget coordinates.
    QImage image((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new image holds undefined pixels, and any leftover opacity would come out white.
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        renderer_->render(&ip, containIn(renderer_->defaultSize(), QRectF(rect())));
        // SourceIn takes the colour from the fill and the opacity from the picture: a half-opaque
        // red pixel becomes half-opaque white, and an empty one stays empty.
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(rect(), Qt::white);
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), image);
}

QWidget* LogoBuilder::buildLogo(LogoMode mode, const std::optional<QString>& customText,
                                const std::optional<QString>& svgPath, Qt::Alignment alignment,
                                QWidget* parent) {
    switch (mode) {
        case LogoMode::defaultLogo:
            return buildDefaultLogo(alignment, parent);
        case LogoMode::hide:
            return buildZantriViewerOnly(alignment, parent);
        case LogoMode::customSvg:
            return buildCustomSvgLogo(svgPath, alignment, parent);
        case LogoMode::customText:
            return buildCustomTextLogo(customText, alignment, parent);
    }
    // Reached only by a value outside the listed modes, which gets the default logo.
    return buildDefaultLogo(alignment, parent);
}

QWidget* LogoBuilder::buildZantriViewerLogo(QWidget* parent) {
    auto* view = SvgHelper::loadSvg(QStringLiteral("zantriviewer"), QColor(Qt::white), kPieceWidth,
                                    std::nullopt, parent);
    view->setObjectName(QStringLiteral("logoProductImage"));
    return view;
}

QWidget* LogoBuilder::buildQbLogo(QWidget* parent) {
    auto* view =
        SvgHelper::loadSvg(QStringLiteral("qb"), QColor(Qt::white), kPieceWidth, std::nullopt, parent);
    view->setObjectName(QStringLiteral("logoMakerImage"));
    return view;
}

QWidget* LogoBuilder::createDivider(QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("logoDivider"));
    bar->setFixedSize(1, 36);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background: white;"));
    return bar;
}

// Spaces at the ends are dropped before the test, so "  Lab  " shows as "Lab" and a text of spaces
// alone counts as blank.
QWidget* LogoBuilder::buildCustomText(const std::optional<QString>& text, QWidget* parent) {
    const QString trimmed = text ? text->trimmed() : QString();
    return createTextLogo(trimmed.isEmpty() ? QStringLiteral("Custom Text") : trimmed, parent);
}

QWidget* LogoBuilder::createTextLogo(const QString& text, QWidget* parent) {
    return new LogoTextView(text, parent);
}

QWidget* LogoBuilder::buildCustomSvg(const std::optional<QString>& path, QWidget* parent) {
    if (!path || path->isEmpty()) {
        QColor grey(Qt::gray);
        grey.setAlphaF(0.3);
        return SvgHelper::createSvgErrorPlaceholder(QStringLiteral("No Custom SVG"), grey, parent);
    }
    LogoSvgPicture picture = LogoFileValidator::picture(*path);
    // The few words name the cause: not found, over the 1 MiB limit, unreadable, or what is there
    // instead of a file.
    if (picture.check != LogoFileCheck::ok || !picture.renderer)
        return SvgHelper::createSvgErrorPlaceholder(logoFilePlaceholderText(picture), std::nullopt, parent);
    return new LogoSvgView(std::move(picture.renderer), parent);
}

// A null leading piece leaves out the gap and the divider as well. With an SVG view the pieces
// take 260 + 16 + 1 + 260 = 537 pixels.
QWidget* LogoBuilder::row(QWidget* leading, Qt::Alignment alignment, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("logoRow"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch takes the spare width: placed first it pushes the pieces right, placed last it
    // keeps them left. Any alignment without the right flag counts as left.
    if (alignment & Qt::AlignRight) layout->addStretch(1);
    if (leading) {
        layout->addWidget(leading, 0, Qt::AlignVCenter);
        layout->addSpacing(kGap);
        layout->addWidget(createDivider(), 0, Qt::AlignVCenter);
    }
    layout->addWidget(buildZantriViewerLogo(), 0, Qt::AlignVCenter);
    if (!(alignment & Qt::AlignRight)) layout->addStretch(1);
    return box;
}

QWidget* LogoBuilder::buildDefaultLogo(Qt::Alignment alignment, QWidget* parent) {
    return row(buildQbLogo(), alignment, parent);
}

QWidget* LogoBuilder::buildZantriViewerOnly(Qt::Alignment alignment, QWidget* parent) {
    return row(nullptr, alignment, parent);
}

// A placeholder goes through the same row, so an unusable file still leaves the divider and the
// product image in the header.
QWidget* LogoBuilder::buildCustomSvgLogo(const std::optional<QString>& path, Qt::Alignment alignment,
                                         QWidget* parent) {
    return row(buildCustomSvg(path), alignment, parent);
}

QWidget* LogoBuilder::buildCustomTextLogo(const std::optional<QString>& text, Qt::Alignment alignment,
                                          QWidget* parent) {
    return row(buildCustomText(text), alignment, parent);
}

}  // namespace zv

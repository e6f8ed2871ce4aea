/*
 * Draws one metric as a white card with a title, a verdict badge, two text rows and a scale,
 * painting the text, badge, marks and frame itself. The constructor creates the child widgets once
 * from the view model, and nothing changes their values later, so other values need a new card.
 * What does change is the arrangement: each resize runs followWidth, which picks sizes and
 * direction from the width and applies them to the same children. The labels and badge measure
 * their text with their own font, so they follow a new font size without stored measurements.
 */
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_metric_card.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "features/gmsl_link_margin/presentation/state/gmsl_margin_batch_state.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_chart_colors.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_scale.h"

namespace zv {

namespace {

// The weight arrives as a plain int because callers pass both enumerators and numbers such as 700,
// and setWeight takes the enum. Sizes are in pixels, like the layout constants they have to fit.
QFont gmslCardFont(int pixelSize, int weight) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Room between the badge's text and its edge; sizeHint adds it on both sides.
constexpr int kGmslBadgePaddingX = 8;
constexpr int kGmslBadgePaddingY = 3;

}  // namespace

// --- elided label --------------------------------------------------------------------------------

GmslMarginElidedLabel::GmslMarginElidedLabel(const QString& text, int pixelSize, int weight,
                                             const QColor& color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    // Camera names come from the camera: never read as markup.
    setTextFormat(Qt::PlainText);
    setFont(gmslCardFont(pixelSize, weight));
    // The height stays at the hint for the font, while the width may shrink below the text.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// An unwrapped QLabel asks for its whole text as minimum width. Zero lets the layout squeeze the
// label, which is what makes the ellipsis appear instead of a wider card.
QSize GmslMarginElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

// Starts from the current font so the weight given at construction survives the change of size.
void GmslMarginElidedLabel::setPixelSize(int pixelSize) {
    QFont f = font();
    f.setPixelSize(pixelSize);
    setFont(f);
}

// Worked out afresh from the current font and width on each call, so nothing has to be refreshed
// after a resize. Text that fits comes back unchanged.
QString GmslMarginElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, width());
}

// QLabel's own painting is left out, as it would draw the text uncut. The label's alignment,
// palette and style sheet colour therefore have no effect here; color_ decides.
void GmslMarginElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// --- badge ---------------------------------------------------------------------------------------

GmslMarginStatusBadge::GmslMarginStatusBadge(bool passes, QWidget* parent)
    : QWidget(parent), passes_(passes) {
    setObjectName(QStringLiteral("gmslMarginStatusBadge"));
    setFont(gmslCardFont(12, QFont::Bold));
    // The verdict is only painted, so assistive tools need it as a name. text() reads passes_,
    // which the initialiser list has already set.
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString GmslMarginStatusBadge::text() const {
    return passes_ ? gmsl_margin_row_texts::kPass : gmsl_margin_row_texts::kFail;
}

QColor GmslMarginStatusBadge::color() const { return gmsl_margin_chart_colors::verdictColor(passes_); }

// A text 34 wide and 15 high gives a badge of 50 by 21. The fixed size policy makes this the real
// size.
QSize GmslMarginStatusBadge::sizeHint() const {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(text()) + 2 * kGmslBadgePaddingX, m.height() + 2 * kGmslBadgePaddingY};
}

void GmslMarginStatusBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(), 1));
    // The inset of half a pixel puts the middle of the 1-wide pen on pixel centres, so the outline
    // stays sharp and is not clipped at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// --- details -------------------------------------------------------------------------------------

GmslMarginDetailMark::GmslMarginDetailMark(GmslMarginDetailMarkKind kind, const QColor& color,
                                           QWidget* parent)
    : QWidget(parent), kind_(kind), color_(color) {
    // Both kinds share one box size, so the texts of the rows start at the same x.
    setFixedSize(22, 22);
}

void GmslMarginDetailMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    // Converted to QRectF first: the centre is then 11, 11, where the integer QRect would give 10,
    // 10.
    const QPointF c = QRectF(rect()).center();
    if (kind_ == GmslMarginDetailMarkKind::dot) {
        p.drawEllipse(c, 5.5, 5.5);
        return;
    }
    // A bar-chart icon of size 18: three rising bars on a base line.
    const QRectF icon(c.x() - 9, c.y() - 9, 18, 18);
    const double bar = 3.4;
    // The icon spans y 2 to 20, so the bars stand on y 18 and the base line fills 18 to 19.5.
    const double bottom = icon.bottom() - 2;
    const double heights[] = {6, 11, 8};
    for (int i = 0; i < 3; ++i) {
        // The bars start 2.5, 7.8 and 13.1 from the icon's left. The last one ends at 16.5,
        // exactly where the base line ends.
        const double left = icon.left() + 2.5 + i * (bar + 1.9);
        p.drawRoundedRect(QRectF(left, bottom - heights[i], bar, heights[i]), 0.8, 0.8);
    }
    p.drawRect(QRectF(icon.left() + 1.5, bottom, 15, 1.5));
}

GmslMarginDetailRow::GmslMarginDetailRow(GmslMarginDetailMarkKind mark, const QColor& markColor,
                                         const QString& text, int weight, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    mark_ = new GmslMarginDetailMark(mark, markColor, this);
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    label_ = new GmslMarginElidedLabel(text, 15, weight, gmsl_margin_chart_colors::kText, this);
    // The label gets all the width the mark leaves, and is cut when that is too little.
    row->addWidget(label_, 1);
}

GmslMarginMetricDetails::GmslMarginMetricDetails(const GmslMarginMetricCardViewModel& values, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("gmslMarginMetricDetails"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    margin_ = new GmslMarginDetailRow(GmslMarginDetailMarkKind::dot,
                                      gmsl_margin_chart_colors::verdictColor(values.passes),
                                      QStringLiteral("Margin: %1 mV").arg(values.value), 700, this);
    max_ = new GmslMarginDetailRow(GmslMarginDetailMarkKind::barChart, gmsl_margin_chart_colors::kText,
                                   QStringLiteral("Max: %1 mV").arg(values.max), 500, this);
    column->addWidget(margin_);
    column->addWidget(max_);
    // Keeps both rows at the top when the details stand beside a taller scale.
    column->addStretch(1);
}

// --- card ----------------------------------------------------------------------------------------

GmslMarginMetricCard::GmslMarginMetricCard(GmslMarginMetricCardViewModel values, bool simulated,
                                           QWidget* parent)
    : QWidget(parent), values_(std::move(values)) {
    setObjectName(QStringLiteral("gmslMarginMetricCard"));
    // paintEvent draws the background, so the style sheet's is kept off.
    setAttribute(Qt::WA_StyledBackground, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    column_ = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    title_ = new GmslMarginElidedLabel(values_.title, 22, QFont::Bold, gmsl_margin_chart_colors::kText, this);
    title_->setObjectName(QStringLiteral("gmslMarginMetricTitle"));
    // The stretch pushes the mark and the badge to the right edge. In a narrow card the title
    // gives way first, since its minimum width is zero.
    header->addWidget(title_, 1);
    if (simulated) {
        // A demonstration stays marked next to its verdict.
        simulatedMark_ = new QLabel(gmsl_margin_row_texts::kSimulatedSuffix.trimmed(), this);
        simulatedMark_->setObjectName(QStringLiteral("gmslMarginSimulatedMark"));
        simulatedMark_->setTextFormat(Qt::PlainText);
        simulatedMark_->setFont(gmslCardFont(12, QFont::Medium));
        simulatedMark_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                          .arg(gmsl_margin_chart_colors::kUnselectedTab.name()));
        header->addWidget(simulatedMark_, 0, Qt::AlignVCenter);
    }
    badge_ = new GmslMarginStatusBadge(values_.passes, this);
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    column_->addLayout(header);

    // A plain QBoxLayout because followWidth turns its direction.
    body_ = new QBoxLayout(QBoxLayout::TopToBottom);
    details_ = new GmslMarginMetricDetails(values_, this);
    scale_ = new GmslMarginScale(values_.value, values_.max, values_.threshold, values_.passes, false, this);
    body_->addWidget(details_);
    body_->addWidget(scale_, 1);
    column_->addLayout(body_);
    // Gives the card a valid arrangement before its first resize event. It has to come last, as it
    // uses the layouts, title, details and scale created above.
    followWidth(width());
}

// Sets each width-dependent value in both branches, so the card can grow and shrink repeatedly. At
// 239 it is compact with margins of 8, at 240 it is not. The details move beside the scale at 584,
// because 584 - 2 * 12 = 560; at 583 they stay above it.
void GmslMarginMetricCard::followWidth(int width) {
    compact_ = width < kCompactBelow;
    const int margin = compact_ ? 8 : 12;
    beside_ = width - 2 * margin >= kDetailsBesideFrom;
    column_->setContentsMargins(margin, margin, margin, margin);
    column_->setSpacing(compact_ ? 6 : 8);
    title_->setPixelSize(compact_ ? 18 : 22);
    scale_->setCompact(compact_);
    if (beside_) {
        body_->setDirection(QBoxLayout::LeftToRight);
        body_->setSpacing(0);
        details_->setFixedWidth(kDetailsWidth);
    } else {
        body_->setDirection(QBoxLayout::TopToBottom);
        body_->setSpacing(compact_ ? 8 : 16);
        // setFixedWidth pinned both minimum and maximum. Both are released here, or the details
        // would stay 220 wide after the card became narrow again.
        details_->setMinimumWidth(0);
        details_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void GmslMarginMetricCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    followWidth(width());
}

void GmslMarginMetricCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The corners outside the rounded path are not painted, so whatever lies behind the card shows
    // there.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(box, Qt::white);
    p.setPen(QPen(gmsl_margin_chart_colors::kBorder, 1));
    p.drawPath(box);
}

}  // namespace zv

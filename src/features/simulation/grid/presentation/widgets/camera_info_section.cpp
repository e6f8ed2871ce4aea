/*
 * Lays out and paints the white panel of camera facts under a slot. The panel keeps its inputs
 * plus one width-dependent flag, and a single method pushes all of them into the text lines, the
 * frame-rate badge and the four info columns, both after new inputs and when the width crosses the
 * wide threshold. The badge refreshes on its own path: it subscribes to a provider keyed by slot
 * and target rate, and each new state goes to its painted box, which moves in or out of a hover
 * text as the warning message comes and goes. The text widgets report no width demand that could
 * stretch the panel; they shorten or scale their text while painting instead.
 */
#include "features/simulation/grid/presentation/widgets/camera_info_section.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "presentation/theme/theme.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/common/kit_icon.h"
#include "presentation/widgets/common/middle_elided_text.h"

namespace zv {

namespace {

constexpr int kBadgeIconSize = 16;
constexpr int kBadgeRadius = 4;
const QColor kInfoLineColor{0x42, 0x42, 0x42};

QFont badgeFont() {
    TextStyle style = AppTheme::subheaderStyle;
    style.size = 12;
    return style.font();
}

// Measuring and painting of the info columns both use this font; if they differed, the scale and
// the row heights would no longer match the drawn text.
QFont infoLineFont() {
    TextStyle style = AppTheme::contentStyle;
    style.size = 11;
    return style.font();
}

// A placeholder still yields a line of one space, so it takes up a row and the fields after it
// keep their position.
QString fieldLine(const CameraInfoFieldViewModel& field) {
    if (field.isPlaceholder) return QStringLiteral(" ");
    return field.label + QStringLiteral(": ") + field.value;
}

}  // namespace

SimulationFpsBadgeBox::SimulationFpsBadgeBox(QWidget* parent) : QWidget(parent) {
    config_ = SimulationSlotFpsDisplayConfig::forRate(0, std::nullopt);
    // With a fixed policy the box is laid out at its size hint, which is why a new config has to
    // announce changed geometry: the text or the icon may have changed the width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SimulationFpsBadgeBox::setConfig(const SimulationSlotFpsDisplayConfig& config) {
    if (config == config_) return;
    config_ = config;
    updateGeometry();
    update();
}

// One decimal is kept even for whole rates: 30 reads "30.0 FPS", and 29.97 rounds to the same
// text.
QString SimulationFpsBadgeBox::text() const {
    return QString::number(config_.fps, 'f', 1) + QStringLiteral(" FPS");
}

// For example, a 15 px font gives 4 + 16 + 4 = 24, the icon being taller, and a 20 px font gives
// 28.
int SimulationFpsBadgeBox::fixedHeight(const QFont& font) {
    // Room for the warning icon whether it shows or not: a badge that grew with its warning would
    // move the panel's edge, resize the slot's picture and so restart a network camera's decoding.
    return 4 + std::max(QFontMetrics(font).height(), kBadgeIconSize) + 4;
}

int SimulationFpsBadgeBox::iconSize() { return kBadgeIconSize; }

// The paddings and the icon's gap must match those in paintEvent. Text 50 px wide needs 66, or 86
// with the icon; painting then starts the text at x = 28 and has 86 - 28 - 8 = 50 left for it.
QSize SimulationFpsBadgeBox::sizeHint() const {
    const QFontMetrics fm(font());
    int w = 8 + fm.horizontalAdvance(text()) + 8;
    if (config_.showWarning) w += kBadgeIconSize + 4;
    return {w, fixedHeight(font())};
}

void SimulationFpsBadgeBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kBadgeRadius, kBadgeRadius);
    p.fillPath(path, config_.backgroundColor);
    qreal x = 8;
    if (config_.showWarning) {
        KitIcon::paintGlyph(p, QRectF(x, (height() - kBadgeIconSize) / 2.0, kBadgeIconSize, kBadgeIconSize),
                            QStringLiteral("warning_rounded"), config_.foregroundColor);
        x += kBadgeIconSize + 4;
    }
    p.setFont(font());
    p.setPen(config_.foregroundColor);
    p.drawText(QRectF(x, 0, width() - x - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

SimulationFpsBadge::SimulationFpsBadge(ProviderContainer& container, int slotIndex,
                                       std::optional<int> targetFps, QWidget* parent)
    : QWidget(parent), container_(container), slotIndex_(slotIndex), target_(targetFps) {
    // The box, also inside its hover text, draws in this font.
    setFont(badgeFont());
    // One height, also while the box moves into or out of its hover text and neither is shown yet.
    setFixedHeight(SimulationFpsBadgeBox::fixedHeight(font()));
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    box_ = new SimulationFpsBadgeBox(this);
    box_->setObjectName(QStringLiteral("simulationFpsBadge_%1").arg(slotIndex));
    layout_->addWidget(box_);
    // Comes last because it shows the current state at once, which needs the box and the layout.
    follow();
}

void SimulationFpsBadge::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) setFixedHeight(SimulationFpsBadgeBox::fixedHeight(font()));
    QWidget::changeEvent(event);
}

// An unchanged target keeps the running subscription, so the panel can call this on every rebuild.
void SimulationFpsBadge::setTarget(std::optional<int> targetFps) {
    if (targetFps == target_) return;
    target_ = targetFps;
    follow();
}

void SimulationFpsBadge::follow() {
    // The provider depends on the target, so the old subscription must end first; otherwise states
    // computed for two targets would take turns in the box.
    if (connection_) disconnect(connection_);
    auto& display = container_.read(simulationSlotFpsDisplayProvider,
                                    SimulationSlotFpsDisplayRequest{slotIndex_, target_});
    connection_ =
        display.listen(this, [this](const auto&, const SimulationSlotFpsDisplayConfig& next) { show(next); });
    show(display.state());
}

// The box is updated in every case; the rest decides only about the hover text. A message of
// nothing but spaces counts as none. The message is independent of the icon, which follows
// showWarning.
void SimulationFpsBadge::show(const SimulationSlotFpsDisplayConfig& config) {
    box_->setConfig(config);
    const bool wantsTooltip = config.warningMessage && !config.warningMessage->trimmed().isEmpty();
    if (wantsTooltip && tooltip_) {
        tooltip_->setMessage(*config.warningMessage);
        return;
    }
    if (wantsTooltip) {
        CustomHoverTooltipParams params;
        params.message = *config.warningMessage;
        params.child = box_;
        params.placement = CustomHoverTooltipPlacement::belowStart;
        params.tooltipOffset = QPointF(0, 4);
        tooltip_ = new CustomHoverTooltip(std::move(params), this);
        layout_->addWidget(tooltip_);
        return;
    }
    if (tooltip_) {
        // The box outlives the hover text it was wrapped in.
        tooltip_->hideTooltip();
        // The box has to leave the hover text before the delete, since a widget destroys its
        // children. Changing the parent also hides it, hence the explicit show(). The delete
        // clears the QPointer, so the next warning builds a new hover text.
        box_->setParent(this);
        layout_->addWidget(box_);
        box_->show();
        delete tooltip_.data();
    }
}

CameraInfoSection::CameraInfoSection(ProviderContainer& container, int slotIndex,
                                     CameraInfoSectionViewModel viewModel, const ThemeColors& colors,
                                     bool isInfoHidden, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), colors_(colors), hidden_(isInfoHidden) {
    setObjectName(QStringLiteral("simulationSlotInfo_%1").arg(slotIndex));
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setMinimumWidth(kMinWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(4);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    title_ = new SimulationElidedText(this);
    row->addWidget(title_, 1);
    // Reads the member, because the parameter of similar name has already been moved from.
    badge_ = new SimulationFpsBadge(container, slotIndex, viewModel_.targetFrameRate, this);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    column->addLayout(row);

    subtitle_ = new SimulationElidedText(this);
    column->addWidget(subtitle_);

    columns_ = new QWidget(this);
    auto* columnsRow = new QHBoxLayout(columns_);
    columnsRow->setContentsMargins(0, 0, 0, 0);
    columnsRow->setSpacing(0);
    first_ = new SimulationInfoColumn(columns_);
    firstRest_ = new SimulationInfoColumn(columns_);
    second_ = new SimulationInfoColumn(columns_);
    secondRest_ = new SimulationInfoColumn(columns_);
    // Equal stretch gives the visible columns equal widths. Hidden ones drop out of the layout, so
    // the same row serves as two halves or four quarters.
    columnsRow->addWidget(first_, 1, Qt::AlignTop);
    columnsRow->addWidget(firstRest_, 1, Qt::AlignTop);
    columnsRow->addWidget(second_, 1, Qt::AlignTop);
    columnsRow->addWidget(secondRest_, 1, Qt::AlignTop);
    column->addWidget(columns_);
    column->addStretch(1);
    apply();
}

void CameraInfoSection::setInputs(const CameraInfoSectionViewModel& viewModel, const ThemeColors& colors,
                                  bool isInfoHidden) {
    if (viewModel == viewModel_ && colors == colors_ && isInfoHidden == hidden_) return;
    viewModel_ = viewModel;
    colors_ = colors;
    hidden_ = isInfoHidden;
    apply();
}

// Can be run again at any time: it derives everything from the stored inputs and wide_. Text,
// target and field setters ignore equal values, so a repeat costs little.
void CameraInfoSection::apply() {
    TextStyle subtitleStyle = AppTheme::subheaderStyle;
    subtitleStyle.size = 14;
    title_->setStyle(AppTheme::headerStyle.font(), colors_.accentColor);
    title_->setText(viewModel_.title);
    // The theme's own dark colour, readable on the white panel.
    subtitle_->setStyle(subtitleStyle.font(), colors_.primaryColor);
    subtitle_->setText(viewModel_.subtitle);
    badge_->setTarget(viewModel_.targetFrameRate);
    const auto& firstFields = viewModel_.firstColumnFields;
    const auto& secondFields = viewModel_.secondColumnFields;
    if (wide_) {
        // Rounds up so that an odd field goes to the left half: three fields split into two and
        // one, a single field leaves the right half empty.
        const qsizetype firstHalf = (firstFields.size() + 1) / 2;
        const qsizetype secondHalf = (secondFields.size() + 1) / 2;
        first_->setFields(firstFields.mid(0, firstHalf));
        firstRest_->setFields(firstFields.mid(firstHalf));
        second_->setFields(secondFields.mid(0, secondHalf));
        secondRest_->setFields(secondFields.mid(secondHalf));
    } else {
        first_->setFields(firstFields);
        second_->setFields(secondFields);
        // Emptied as well as hidden, because firstColumnLines() and secondColumnLines() join both
        // halves and would otherwise list the moved fields twice.
        firstRest_->setFields({});
        secondRest_->setFields({});
    }
    firstRest_->setVisible(wide_);
    secondRest_->setVisible(wide_);
    columns_->setVisible(!hidden_);
    setMinimumHeight(hidden_ ? kMinHiddenHeight : wide_ ? kMinShownWideHeight : kMinShownHeight);
    updateGeometry();
}

// Rebuilds only when the threshold is crossed: 519 is narrow, 520 is wide. apply() changes the
// minimum height but no width, so it does not itself push the panel back over the threshold.
void CameraInfoSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideWidth;
    if (wide == wide_) return;
    wide_ = wide;
    apply();
}

QString CameraInfoSection::titleText() const { return title_->text(); }
QString CameraInfoSection::subtitleText() const { return subtitle_->text(); }
QStringList CameraInfoSection::firstColumnLines() const { return first_->lines() + firstRest_->lines(); }
QStringList CameraInfoSection::secondColumnLines() const { return second_->lines() + secondRest_->lines(); }
// Asks for the explicit hidden state, so the answer does not depend on whether the panel itself is
// on screen yet.
bool CameraInfoSection::areColumnsShown() const { return !columns_->isHidden(); }

SimulationElidedText::SimulationElidedText(QWidget* parent) : QWidget(parent) {
    // The ignored horizontal policy lets a long camera name be shortened rather than widen the
    // slot.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void SimulationElidedText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    // The whole text, also when the slot is too narrow to show it.
    setToolTip(text);
    // A repaint is enough: the height depends on the font alone and the width hint is ignored by
    // the layout.
    update();
}

void SimulationElidedText::setStyle(const QFont& font, const QColor& color) {
    font_ = font;
    color_ = color;
    updateGeometry();
    update();
}

QSize SimulationElidedText::sizeHint() const {
    const QFontMetrics fm(font_);
    return {fm.horizontalAdvance(text_), fm.height()};
}

QSize SimulationElidedText::minimumSizeHint() const { return {0, QFontMetrics(font_).height()}; }

void SimulationElidedText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font_);
    p.setPen(color_);
    const QFontMetrics fm(font_);
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, middleElidedText(fm, text_, width()));
}

SimulationInfoColumn::SimulationInfoColumn(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void SimulationInfoColumn::setFields(const QList<CameraInfoFieldViewModel>& fields) {
    QStringList lines;
    for (const auto& field : fields) lines << fieldLine(field);
    if (lines == lines_) return;
    lines_ = lines;
    // Trimming drops placeholder rows at either end, so a column of placeholders alone gets an
    // empty hover text, which Qt does not show.
    setToolTip(lines.join(QLatin1Char('\n')).trimmed());
    updateGeometry();
    update();
}

// The widest line sets one factor for the whole column: 200 px of text in a 150 px column gives
// 0.75. An empty column gives 1, and text is never enlarged.
double SimulationInfoColumn::scaleFor(int width) const {
    const QFontMetrics fm(infoLineFont());
    int widest = 0;
    for (const auto& line : lines_) widest = std::max(widest, fm.horizontalAdvance(line));
    if (widest <= width || widest <= 0) return 1.0;
    return std::max(width, 0) / static_cast<double>(widest);
}

// The height is that of unscaled lines, so it does not change with the width: four lines of 14 px
// take 56 + 12 = 68. The check for zero lines avoids a negative height from the spacing term.
QSize SimulationInfoColumn::sizeHint() const {
    const QFontMetrics fm(infoLineFont());
    const auto n = static_cast<int>(lines_.size());
    return {0, n > 0 ? n * fm.height() + (n - 1) * kLineSpacing : 0};
}

QSize SimulationInfoColumn::minimumSizeHint() const { return sizeHint(); }

void SimulationInfoColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = infoLineFont();
    const QFontMetrics fm(font);
    const double scale = scaleFor(width());
    p.scale(scale, scale);
    p.setFont(font);
    p.setPen(kInfoLineColor);
    // After scaling, the painter counts in unscaled units, so the line width is converted back:
    // 150 / 0.75 = 200, the room the widest line needs. Passing width() itself would shorten lines
    // that fit.
    const int lineWidth = static_cast<int>(width() / scale);
    int y = 0;
    for (const auto& line : lines_) {
        p.drawText(QRect(0, y, lineWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   middleElidedText(fm, line, lineWidth));
        y += fm.height() + kLineSpacing;
    }
}

}  // namespace zv

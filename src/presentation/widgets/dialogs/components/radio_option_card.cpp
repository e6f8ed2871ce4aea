/*
 * Builds a selectable card and animates its outline between the plain and the selected look. A
 * click on the title row or the radio mark calls choose, which the typed subclass turns into
 * onChanged with its value; nothing is selected yet. The owner then calls setGroupValue on its
 * cards, and setSelected updates the mark and moves progress_ towards 0 or 1. selected_ holds the
 * settled state, while painting follows progress_ alone.
 */
#include "presentation/widgets/dialogs/components/radio_option_card.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "presentation/widgets/buttons/shared/button_styles.h"
#include "presentation/widgets/common/kit_marks.h"

namespace zv {

namespace {
constexpr int kOutlineAnimMs = 150;

// Makes the whole row clickable, not just the mark. onTap_ is called without a check, so it must
// hold a function.
class TitleRow : public QWidget {
public:
    TitleRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("radioOptionTitleRow"));
        ButtonStyles::applyButtonMouseCursor(this, false);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
    }

private:
    std::function<void()> onTap_;
};

// Blends each channel, alpha included, in a straight line: t of 0 gives a, 1 gives b.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
}  // namespace

RadioOptionCardBase::RadioOptionCardBase(QWidget* title, const ThemeColors& colors, QWidget* details,
                                         QWidget* parent)
    : QWidget(parent), details_(details), colors_(colors) {
    setObjectName(QStringLiteral("radioOptionCard"));
    auto* outer = new QVBoxLayout(this);
    // 4 above and below, plus room for the thickest outline.
    outer->setContentsMargins(4, 8, 4, 8);
    outer->setSpacing(0);

    // choose is still pure virtual while this constructor runs; the lambdas only call it on a
    // later click, when the subclass exists.
    row_ = new TitleRow([this] { choose(); }, this);
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    mark_ = new KitRadioMark([this] { choose(); }, row_);
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    if (title) row->addWidget(title, 1);
    outer->addWidget(row_);

    if (details_) {
        // The details sit outside the title row, so clicks on them do not choose the option.
        auto* holder = new QWidget(this);
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(54, 0, 12, 12);
        l->addWidget(details_);
        outer->addWidget(holder);
    }

    anim_ = new QVariantAnimation(this);
    anim_->setDuration(kOutlineAnimMs);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
}

void RadioOptionCardBase::setSelected(bool selected) {
    // A card at rest that is not visible takes its new look at once, so a card created as selected
    // does not animate when it appears. This must be worked out before selected_ changes, because
    // progress_ is compared with the old state.
    const bool first =
        anim_->state() == QAbstractAnimation::Stopped && progress_ == (selected_ ? 1.0 : 0.0) && !isVisible();
    selected_ = selected;
    mark_->setChecked(selected);
    const double target = selected ? 1.0 : 0.0;
    anim_->stop();
    if (first) {
        progress_ = target;
        update();
        return;
    }
    // Starts from the look currently shown: a change back at progress 0.4 runs from 0.4 to 0
    // without a jump.
    anim_->setStartValue(progress_);
    anim_->setEndValue(target);
    anim_->start();
}

void RadioOptionCardBase::setColors(const ThemeColors& colors) {
    colors_ = colors;
    update();
}

double RadioOptionCardBase::outlineWidth() const { return selected_ ? 3.5 : 1.0; }

QColor RadioOptionCardBase::outlineColor() const {
    return selected_ ? KitColors::accentOrange : colors_.buttonColor;
}

void RadioOptionCardBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Halfway through, at 0.5, the outline is 2.25 wide.
    const double w = 1.0 + (3.5 - 1.0) * progress_;
    const QColor c = mix(colors_.buttonColor, KitColors::accentOrange, progress_);
    // Half the pen width keeps the stroke inside the widget, and the extra 4 leaves a gap above
    // and below the frame.
    const QRectF box = QRectF(rect()).adjusted(w / 2, 4 + w / 2, -w / 2, -4 - w / 2);
    p.setPen(QPen(c, w));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 8, 8);
}

}  // namespace zv

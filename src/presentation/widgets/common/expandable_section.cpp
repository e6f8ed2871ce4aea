/*
 * Stacks a clickable title row over a content widget and shows or hides the content. A tap goes
 * from the row to toggle and on to setTileExpanded, which updates the content's visibility and the
 * arrow and then emits the signal. Two flags are kept: tileExpanded_ says whether the content is
 * unfolded, isExpanded_ is what the arrow draws. They differ between the construction of an
 * initially expanded section and the next turn of the event loop.
 */
#include "presentation/widgets/common/expandable_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "presentation/theme/theme.h"
#include "presentation/widgets/buttons/shared/button_styles.h"

namespace zv {

namespace {
// Draws straight from the section's own flag through a pointer, so there is no copy to go stale;
// whoever changes the flag has to call update() on the arrow.
class SectionArrow : public QWidget {
public:
    explicit SectionArrow(const bool* expanded, QWidget* parent) : QWidget(parent), expanded_(expanded) {
        setObjectName(QStringLiteral("expandableSectionArrow"));
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        QPainterPath tri;
        if (*expanded_) {  // pointing down
            tri.moveTo(3, 6);
            tri.lineTo(15, 6);
            tri.lineTo(9, 13);
        } else {  // pointing right
            tri.moveTo(6, 3);
            tri.lineTo(13, 9);
            tri.lineTo(6, 15);
        }
        tri.closeSubpath();
        p.drawPath(tri);
    }

private:
    const bool* expanded_;
};

class HeaderRow : public QWidget {
public:
    HeaderRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("expandableSectionHeader"));
        ButtonStyles::applyButtonMouseCursor(this, false);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A press dragged off the row before the release is no tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
    }

private:
    std::function<void()> onTap_;
};
}  // namespace

ExpandableSection::ExpandableSection(const QString& title, QWidget* child, bool initiallyExpanded,
                                     QMargins childrenPadding, QWidget* parent)
    : QWidget(parent), isExpanded_(initiallyExpanded), initiallyExpanded_(initiallyExpanded) {
    setObjectName(QStringLiteral("expandableSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new HeaderRow([this] { toggle(); }, this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    arrow_ = new SectionArrow(&isExpanded_, header_);
    row->addWidget(arrow_);
    title_ = new QLabel(title, header_);
    title_->setObjectName(QStringLiteral("expandableSectionTitle"));
    title_->setTextFormat(Qt::PlainText);
    TextStyle style = AppTheme::contentStyle;
    style.weight = 600;
    title_->setFont(style.font());
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style.color.name()));
    row->addWidget(title_, 1);
    column->addWidget(header_);

    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("expandableSectionContent"));
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(childrenPadding);
    // The layout hands child over to content_, which then owns it; without a child the section
    // unfolds to just its padding.
    if (child) contentLayout->addWidget(child);
    content_->setVisible(false);
    column->addWidget(content_);

    // The tile starts folded; an initially expanded section unfolds after the first event.
    if (initiallyExpanded) {
        // The timer has this as its context, so nothing runs if the section is destroyed first.
        QTimer::singleShot(0, this, [this] { setTileExpanded(true); });
    }
}

QString ExpandableSection::title() const { return title_->text(); }

void ExpandableSection::toggle() { setTileExpanded(!tileExpanded_); }

void ExpandableSection::setTileExpanded(bool expanded) {
    tileExpanded_ = expanded;
    content_->setVisible(expanded);
    // On the deferred first unfolding isExpanded_ is already true, so the arrow needs no repaint,
    // yet the signal is still sent.
    if (isExpanded_ != expanded) {
        isExpanded_ = expanded;
        arrow_->update();
    }
    emit expansionChanged(expanded);
}

void ExpandableSection::setInitiallyExpanded(bool value) {
    // Compares with the last initial value, not with the current state: passing true again does
    // not unfold a section the user has folded since.
    if (value == initiallyExpanded_) return;
    initiallyExpanded_ = value;
    QTimer::singleShot(0, this, [this, value] {
        isExpanded_ = value;
        arrow_->update();
        setTileExpanded(value);
    });
}

}  // namespace zv

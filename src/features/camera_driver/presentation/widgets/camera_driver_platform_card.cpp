/*
 * Builds a card once from its view model: an icon at the left and, beside it, a column of title,
 * info lines and an optional subtitle. The labels are kept as members because the theme callback
 * at the end of the constructor colours them. Their backgrounds stay transparent so that the
 * rounded white box painted behind them shows through.
 */
#include "features/camera_driver/presentation/widgets/camera_driver_platform_card.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "core/utils/svg_helper.h"
#include "features/camera_driver/presentation/widgets/driver_installation_dialog_frame.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

namespace zv {

// The parameter is moved into viewModel_ before the body runs, so everything below must read the
// member, not the argument.
CameraDriverPlatformCard::CameraDriverPlatformCard(CameraDriverPlatformCardViewModel viewModel,
                                                   QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)) {
    setObjectName(QStringLiteral("cameraDriverPlatformCard"));
    setAccessibleName(viewModel_.accessibleLabel());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    auto* icon = SvgHelper::loadSvg(viewModel_.iconName, std::nullopt, 42, 42, this);
    icon->setObjectName(QStringLiteral("cameraDriverPlatformCardIcon"));
    icon->setFixedSize(42, 42);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new QLabel(viewModel_.title, this);
    title_->setObjectName(QStringLiteral("cameraDriverPlatformCardTitle"));
    // Without PlainText, QLabel guesses the format and would render a text containing tags as rich
    // text.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(driverDialogFont(17, 700));
    title_->setWordWrap(true);
    texts->addWidget(title_);
    for (const CameraDriverPlatformCardInfoItem& item : viewModel_.infoItems) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* label = new QLabel(item.label, this);
        label->setObjectName(QStringLiteral("cameraDriverPlatformCardInfo"));
        label->setTextFormat(Qt::PlainText);
        label->setFont(driverDialogFont(14, 400));
        infoLabels_ << label;
        line->addWidget(label, 0, Qt::AlignVCenter);
        // A missing, empty or blank tooltip gives no icon, so tooltips_ can be shorter than
        // infoLabels_ and their indexes need not match.
        const QString tip = item.tooltip.value_or(QString());
        if (!tip.trimmed().isEmpty()) {
            CustomHoverTooltipParams params;
            params.message = tip;
            params.iconSize = 16;
            params.placement = CustomHoverTooltipPlacement::right;
            params.waitDurationMs = 0;
            auto* tooltip = new CustomHoverTooltip(params, this);
            tooltip->setObjectName(QStringLiteral("cameraDriverPlatformCardTooltip"));
            tooltips_ << tooltip;
            line->addWidget(tooltip, 0, Qt::AlignVCenter);
        }
        line->addStretch(1);
        texts->addLayout(line);
    }
    // With a blank subtitle the label is not created and subtitle_ stays null, which callers of
    // subtitleLabel() must expect.
    if (!viewModel_.subtitle.trimmed().isEmpty()) {
        subtitle_ = new QLabel(viewModel_.subtitle, this);
        subtitle_->setObjectName(QStringLiteral("cameraDriverPlatformCardSubtitle"));
        subtitle_->setTextFormat(Qt::PlainText);
        subtitle_->setWordWrap(true);
        subtitle_->setFont(driverDialogFont(14, 400));
        texts->addWidget(subtitle_);
    }
    row->addLayout(texts, 1);
    // Bound after the labels exist, since the callback uses title_ unchecked. Only the title
    // follows the theme; the grey is fixed.
    bindTheme(this, [this](const ThemeColors& theme) {
        const QString ink =
            QStringLiteral("color: %1; background: transparent;").arg(theme.primaryColor.name());
        title_->setStyleSheet(ink);
        const QString grey =
            QStringLiteral("color: %1; background: transparent;").arg(DriverDialogColors::plainValue.name());
        for (QLabel* l : infoLabels_) l->setStyleSheet(grey);
        if (subtitle_) subtitle_->setStyleSheet(grey);
        update();
    });
}

void CameraDriverPlatformCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The 1 px pen is centred on the path, so a card 200 wide has its path from 0.5 to 199.5 and
    // its border covers 0 to 200 without being clipped.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(box, Qt::white);
    p.setPen(QPen(QColor(0xD5, 0xDA, 0xE1), 1));
    p.drawPath(box);
}

}  // namespace zv

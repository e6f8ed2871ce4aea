#include "features/branding/presentation/widgets/logo_widget.h"

#include <QVBoxLayout>

#include "features/branding/di/branding_providers.h"
#include "features/branding/presentation/widgets/logo_builder.h"

namespace zv {

LogoWidget::LogoWidget(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), branding_(container.read(brandingProvider)) {
    setObjectName(QStringLiteral("logoWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    shown_ = branding_.shownConfiguration();
    logo_ = LogoBuilder::buildLogo(shown_.mode, shown_.customText, shown_.customSvgPath, Qt::AlignLeft, this);
    layout->addWidget(logo_);
    branding_.listen(this, [this](const BrandingAsyncState&, const BrandingAsyncState&) { rebuild(); });
}

void LogoWidget::rebuild() {
    const LogoConfiguration next = branding_.shownConfiguration();
    if (next == shown_) return;
    shown_ = next;
    delete logo_;
    logo_ = LogoBuilder::buildLogo(shown_.mode, shown_.customText, shown_.customSvgPath, Qt::AlignLeft, this);
    layout()->addWidget(logo_);
    // Shown now, not after the next event, so the size below counts it.
    logo_->show();
    // A host that placed the logo by hand at its bottom right keeps that corner for the new size.
    const QWidget* host = parentWidget();
    const bool placedByHand = host && (!host->layout() || host->layout()->indexOf(this) < 0);
    if (placedByHand && !geometry().isEmpty()) {
        const QRect old = geometry();
        const QSize s = sizeHint();
        setGeometry(old.right() + 1 - s.width(), old.bottom() + 1 - s.height(), s.width(), s.height());
    }
    updateGeometry();
}

}  // namespace zv

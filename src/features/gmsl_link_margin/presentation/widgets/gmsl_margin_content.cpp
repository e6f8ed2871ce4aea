/*
 * Fills the panel with a description and a button that opens the batch dialog over the panel's
 * window.
 */
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_content.h"

#include <QLabel>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_batch_dialog.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/labeled_tool_button.h"

namespace zv {

// Only a reference to the container is kept, so it must outlive the panel: each press uses it to
// build a new dialog.
GmslMarginContent::GmslMarginContent(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("gmslMarginContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto* text = new QLabel(
        QStringLiteral(
            "Select one or more GMSL cameras, choose test runs, and run link margin tests sequentially."),
        this);
    text->setObjectName(QStringLiteral("gmslMarginDescription"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    column->addWidget(text);
    column->addSpacing(16);
    button_ = new LabeledToolButton(
        LabeledToolButton::Icon{QStringLiteral("analytics"), {}, 26},
        [this] { (void)GmslMarginBatchDialog::show(container_, this); }, QStringLiteral("GMSL Link Margin"),
        ThemeProvider::of(this)->currentTheme(), this);
    button_->setObjectName(QStringLiteral("gmslLinkMarginButton"));
    column->addWidget(button_);
    column->addStretch(1);
    // The button starts with the theme current at construction and gets later colours here; the
    // description stays white whatever the theme.
    bindTheme(this, [this](const ThemeColors& colors) { button_->setColors(colors); });
}

}  // namespace zv

/*
 * Builds a fixed-height title bar over a scroll area that is as tall as its content, up to the
 * room available. The body comes from the builder passed in, or is a placeholder when there is no
 * builder or it returns null. Two events drive the size, a resize of the section and a layout
 * request from the content, and both end in fitBody. A theme binding colours the bar and the
 * viewport through their palettes.
 */
#include "features/workspace_layout/presentation/widgets/workspace_labs_multi_firmware_section.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/workspace_layout/presentation/widgets/workspace_placeholder_content.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

WorkspaceLabsMultiFirmwareSection::WorkspaceLabsMultiFirmwareSection(ProviderContainer& container,
                                                                     const BodyBuilder& body, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("workspace-labs-multi-firmware-section"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    titleBar_ = new QWidget(this);
    titleBar_->setObjectName(QStringLiteral("workspace-labs-multi-firmware-title-bar"));
    // This 55 and the 100 px spacing under the body are the amounts scrollableBodyMaxHeight
    // subtracts, so they have to change together.
    titleBar_->setFixedHeight(55);
    titleBar_->setAutoFillBackground(true);
    auto* barRow = new QHBoxLayout(titleBar_);
    barRow->setContentsMargins(16, 0, 16, 0);
    title_ = new QLabel(QStringLiteral("Multi-Firmware Update (beta)"), titleBar_);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(AppTheme::headerStyle.font());
    title_->setStyleSheet(AppTheme::headerStyle.styleSheet());
    barRow->addWidget(title_);
    barRow->addStretch(1);
    layout->addWidget(titleBar_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("workspace-labs-multi-firmware-body"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* content = body ? body(container) : nullptr;
    if (!content) {
        content = new WorkspacePlaceholderContent(QStringLiteral("Multi-Firmware Update (beta)"),
                                                  QStringLiteral("MultiFirmwaresUpdateContent"));
    }
    scroll_->setWidget(content);
    // Cleared after setWidget, which switches it on; the viewport's themed colour shows through
    // the content.
    content->setAutoFillBackground(false);
    // The body grows and shrinks with its rows; the room it takes follows.
    content->installEventFilter(this);
    // Sized in resizeEvent from the room offered; until then it claims none.
    scroll_->setFixedHeight(0);
    layout->addWidget(scroll_);
    layout->addSpacing(100);
    layout->addStretch(1);

    bindTheme(this, [this](const ThemeColors& colors) {
        QPalette bar = titleBar_->palette();
        bar.setColor(QPalette::Window, colors.titleBarColor());
        titleBar_->setPalette(bar);
        QPalette body = scroll_->viewport()->palette();
        body.setColor(QPalette::Window, colors.contentSectionColor());
        scroll_->viewport()->setPalette(body);
    });
}

void WorkspaceLabsMultiFirmwareSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitBody(event->size().height());
}

bool WorkspaceLabsMultiFirmwareSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->widget() && event->type() == QEvent::LayoutRequest) {
        // The filter sees the request before the content has handled it, so the fit is queued
        // until that delivery is over.
        QMetaObject::invokeMethod(
            this, [this] { fitBody(height()); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspaceLabsMultiFirmwareSection::fitBody(int offeredHeight) {
    // As tall as its content, but never more than the room left beside the bar and the spacing.
    const int natural = scroll_->widget() ? scroll_->widget()->sizeHint().height() : 0;
    // Offered 600 px, the cap is 600 - 55 - 100 = 445: content of 300 px gets 300, content of 900
    // px gets 445 and scrolls. Offered less than 155, the body has no height.
    scroll_->setFixedHeight(std::min(natural, scrollableBodyMaxHeight(offeredHeight)));
}

}  // namespace zv

/*
 * Shows the focus button in the preview and manages the popover's layer, which lives in the
 * top-level window rather than under the button. Monitor and stream status changes both run
 * refresh, which updates the button at once; a change in availability or in the switch also queues
 * onAvailabilityChanged. That step closes the popover and switches the monitor off when no local
 * stream is left. The layer only asks to be closed, and the button decides its lifetime.
 */
#include "features/focus_assist/presentation/widgets/focus_assist_control_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTimer>

#include "core/di/provider_container.h"
#include "features/focus_assist/di/focus_assist_providers.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"
#include "features/focus_assist/presentation/widgets/focus_assist_popover.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

namespace zv {

FocusAssistPopoverLayer::FocusAssistPopoverLayer(ProviderContainer& container, QWidget* window)
    : QWidget(window) {
    setObjectName(QStringLiteral("focus-assist-popover-layer"));
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    // The layer is in no layout of the window, so it watches the window's resize events to keep
    // covering it.
    window->installEventFilter(this);
    popover_ = new FocusAssistPopover(container, this);
    // No layout manages the popover either; it needs its real size before the hit test in
    // mousePressEvent can work.
    popover_->adjustSize();
}

bool FocusAssistPopoverLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void FocusAssistPopoverLayer::mousePressEvent(QMouseEvent* event) {
    // Accepted in both cases so that the press does not travel on to the window beneath. Presses
    // the popover's children ignore also arrive here, hence the test against its geometry.
    event->accept();
    if (popover_->geometry().contains(event->position().toPoint())) return;
    emit closeRequested();
}

FocusAssistControlButton::FocusAssistControlButton(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      monitor_(container.read(focusMonitorNotifierProvider)),
      status_(container.read(previewOverlayStreamStatusProvider)) {
    setObjectName(QStringLiteral("FocusAssistControlButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ActionButtonParams params;
    params.svgName = QStringLiteral("focus");
    params.iconSize = 40;
    params.isBackgroundTransparent = true;
    params.useIconColorStates = true;
    button_ = new ActionButton(params);
    button_->setObjectName(QStringLiteral("focus-assist-button"));
    button_->setAccessibleName(QStringLiteral("Focus assist settings"));
    button_->setCheckable(true);
    CustomHoverTooltipParams tip;
    tip.message = QStringLiteral("Focus Assist");
    tip.child = button_;
    tip.placement = CustomHoverTooltipPlacement::belowCenter;
    layout->addWidget(new CustomHoverTooltip(std::move(tip)));

    // Recorded before listening starts, so the first notification is compared with real values.
    lastAvailable_ = isAvailable();
    lastEnabled_ = monitor_.state().enabled;
    const auto changed = [this] {
        const bool available = isAvailable();
        const bool enabled = monitor_.state().enabled;
        refresh();
        if (available == lastAvailable_ && enabled == lastEnabled_) return;
        lastAvailable_ = available;
        lastEnabled_ = enabled;
        // After the current frame, and only while this button still exists.
        QTimer::singleShot(0, this, [this] { onAvailabilityChanged(); });
    };
    monitor_.listen(this, [changed](const auto&, const auto&) { changed(); });
    status_.listen(this, [changed](const auto&, const auto&) { changed(); });
    bindTheme(this, [this](const ThemeColors&) { refresh(); });
    refresh();
    // The first value counts as a change too.
    QTimer::singleShot(0, this, [this] { onAvailabilityChanged(); });
}

FocusAssistControlButton::~FocusAssistControlButton() {
    // The window is the layer's parent, so the layer would outlive the button. If the window went
    // first, the QPointer is already null.
    if (layer_) delete layer_.data();
}

bool FocusAssistControlButton::isAvailable() const {
    const PreviewOverlayStreamStatus& s = status_.state();
    return s.isStreaming && s.isLocalTarget;
}

void FocusAssistControlButton::refresh() {
    ActionButtonParams params = button_->params();
    const bool enabled = monitor_.state().enabled;
    params.iconColor = enabled ? button_->themeColors().accentColor : QColor(Qt::white);
    if (isAvailable()) {
        // Open or close is decided at the time of the press, so opening the popover needs no new
        // refresh.
        params.onPressed = [this] { layer_ ? closePopover() : openPopover(); };
    } else {
        params.onPressed = {};
    }
    button_->setParams(std::move(params));
    // Checked means that focus assist is on, not that the popover is open.
    button_->setChecked(enabled);
}

void FocusAssistControlButton::onAvailabilityChanged() {
    // Read again because this call was queued: a stream that is back by now keeps the popover and
    // the setting.
    if (isAvailable()) return;
    closePopover();
    // Switching off notifies the listener, which queues this method once more; the check makes
    // that second pass do nothing.
    if (monitor_.state().enabled) monitor_.setEnabled(false);
}

void FocusAssistControlButton::openPopover() {
    if (layer_ || !isAvailable()) return;
    QWidget* host = window();
    // A button that is itself the top-level widget has no surrounding window to cover.
    if (!host || host == this) return;
    auto* layer = new FocusAssistPopoverLayer(container_, host);
    const QRectF buttonRect(button_->mapTo(host, QPoint(0, 0)), QSizeF(button_->size()));
    // The layer starts at the window's origin, so window coordinates serve as layer coordinates.
    layer->popover()->move(FocusAssistPopover::placement(buttonRect, QSizeF(host->size())).toPoint());
    connect(layer, &FocusAssistPopoverLayer::closeRequested, this, &FocusAssistControlButton::closePopover);
    layer_ = layer;
    layer->show();
    layer->raise();
}

void FocusAssistControlButton::closePopover() {
    if (!layer_) return;
    layer_->hide();
    // The request can come from the layer's own mousePressEvent, so deletion has to wait until
    // that handler has returned. Until then it is hidden, and clearing the pointer lets a new
    // popover open straight away.
    layer_->deleteLater();
    layer_ = nullptr;
}

}  // namespace zv

/*
 * Builds a dialog whose content follows the device state of one camera address. Each state
 * reported for that address goes through showDeviceState, which hands the address to the load
 * switch, shows or hides the no-device line, and creates, updates or drops the model controls. The
 * switch sends a flip to the application provider and redraws from the stored flag. The scroll
 * area around the content reports a height that follows it up to a limit, and the static functions
 * at the end put the dialog on a route that closeDialog pops.
 */
#include "features/camera_preview/presentation/widgets/bralix_ai_model_dialog.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_ai_model_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/presentation/providers/bralix_load_ai_model_on_streaming_notifier.h"
#include "features/bralix/presentation/widgets/bralix_model_controls.h"
#include "features/camera_preview/di/bralix_ai_model_application_provider.h"
#include "features/camera_preview/presentation/widgets/preview_dialog_route.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/buttons/switch_button.h"

namespace zv {

namespace {

// As tall as its content, up to the dialog's limit; scrolls beyond it.
class AiModelDialogScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        // Without a content widget the height is 0. Content 300 high gives 640 by 300; content 900
        // high is cut to 640 by 520 and scrolls.
        const int content = widget() ? widget()->sizeHint().height() : 0;
        return {BralixAiModelDialog::kContentWidth,
                std::min(content, BralixAiModelDialog::kContentMaxHeight)};
    }
    // The minimum equals the hint, so a layout that respects it does not squeeze the area below
    // its content while that is under the limit.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The content grows and shrinks with the message lines and the upload rows; the dialog follows.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QScrollArea installs itself as an event filter on its content widget, so the content's
        // layout requests arrive here. updateGeometry makes the outer layout ask for sizeHint
        // again; without it the dialog would keep its old height.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        // The base class needs the same events to resize the content and adjust its scroll bars,
        // so they are passed on in every case.
        return QScrollArea::eventFilter(watched, event);
    }
};

}  // namespace

// --- load switch ---------------------------------------------------------------------------------

BralixLoadAiModelOnStreamingSwitch::BralixLoadAiModelOnStreamingSwitch(ProviderContainer& container,
                                                                       QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("bralixLoadAiModelOnStreamingSwitch"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    ProviderContainer* c = &container;
    // The callback reads ip_ at the moment of the flip, so it uses the address last given to
    // setIp, not the one known at construction, which is none.
    switch_ = new SwitchButton(
        SwitchButtonConfig{},
        [this, c](bool on) {
            // Stored and put into effect by the application; the switch follows the stored flag.
            (void)c->read(bralixAiModelApplicationProvider).setLoadOnStreaming(on, ip_);
        },
        QString(), QString(), this);
    switch_->setFixedWidth(96);
    row->addWidget(switch_);
    label_ =
        kitDialogLabel(QStringLiteral("Load AI model on streaming"), KitDialogTextRole::text, 15, 400, this);
    row->addWidget(label_);
    row->addStretch(1);
    container.read(bralixLoadAiModelOnStreamingProvider).listen(this, [this](bool, bool) { render(); });
    bindTheme(this, [this](const ThemeColors&) { render(); });
}

// Without an address the switch is disabled but still shows the stored flag.
void BralixLoadAiModelOnStreamingSwitch::setIp(std::optional<QString> ip) {
    ip_ = std::move(ip);
    render();
}

// Builds the whole switch configuration anew from the stored flag, the address and the theme, so
// any of the three may change in any order. Default colours stand in when no theme is found.
void BralixLoadAiModelOnStreamingSwitch::render() {
    const ThemeProvider* theme = ThemeProvider::of(this);
    switch_->setConfig(
        SwitchButtonConfig{.value = container_.read(bralixLoadAiModelOnStreamingProvider).state(),
                           .isEnabled = ip_.has_value(),
                           .colors = theme ? theme->currentTheme() : ThemeColors{}});
}

// --- dialog --------------------------------------------------------------------------------------

BralixAiModelDialog::BralixAiModelDialog(ProviderContainer& container, BralixPreviewTarget target,
                                         QWidget* parent)
    : KitDialogFrame(parent), container_(container), target_(std::move(target)) {
    setObjectName(QStringLiteral("bralixAiModelDialog"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    column->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    QLabel* title = kitDialogTitle(QStringLiteral("AI Model"), this, 24);
    title->setObjectName(QStringLiteral("bralixAiModelDialogTitle"));
    titleRow->addWidget(title, 1, Qt::AlignLeft | Qt::AlignVCenter);
    ActionButton* close = kitDialogCloseButton([this] { closeDialog(); }, this, 40);
    close->setObjectName(QStringLiteral("bralixAiModelDialogCloseButton"));
    titleRow->addWidget(close, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(titleRow);

    auto* scroll = new AiModelDialogScrollArea(this);
    scroll->setObjectName(QStringLiteral("bralixAiModelDialogScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("bralixAiModelDialogContent"));
    // The id selector keeps the white background on this widget; a rule without a selector would
    // also reach its children.
    inner->setStyleSheet(QStringLiteral("#bralixAiModelDialogContent { background: white; }"));
    content_ = new QVBoxLayout(inner);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(12);
    content_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    switch_ = new BralixLoadAiModelOnStreamingSwitch(container, inner);
    content_->addWidget(switch_);
    noDevice_ =
        kitDialogLabel(QStringLiteral("No Bralix device selected"), KitDialogTextRole::text, 15, 400, inner);
    noDevice_->setObjectName(QStringLiteral("bralixAiModelDialogNoDevice"));
    content_->addWidget(noDevice_);
    // The scroll area takes ownership of inner here. Its layout is set before this call, as
    // QScrollArea expects of a content widget.
    scroll->setWidget(inner);
    column->addWidget(scroll);

    auto& device = container.read(bralixDeviceStateProvider, target_.ip);
    device.listen(this, [this](const BralixDeviceStates::Entry&, const BralixDeviceStates::Entry& next) {
        showDeviceState(next);
    });
    // Shows the state that is already there. It must come after the widgets are built, because it
    // uses switch_, noDevice_ and content_.
    showDeviceState(device.state());
}

BralixAiModelDialog::~BralixAiModelDialog() = default;

BralixModelControls* BralixAiModelDialog::modelControls() const { return controls_.data(); }

// Brings the content in line with one entry. From no entry to camera A, controls are built; a
// further entry for A updates them in place; an entry with another address replaces them; an empty
// entry removes them and shows the no-device line.
void BralixAiModelDialog::showDeviceState(const BralixDeviceStates::Entry& entry) {
    switch_->setIp(entry ? std::optional<QString>(entry->device.ip()) : std::nullopt);
    noDevice_->setVisible(!entry);
    if (!entry) {
        // Deletion is deferred to the event loop, so a call still running inside the controls can
        // finish first.
        if (controls_) controls_->deleteLater();
        // The QPointer would turn null only once the deferred deletion has run; until then
        // modelControls would hand out controls that are about to go.
        controls_ = nullptr;
        return;
    }
    // Keeping the widget for an unchanged address preserves whatever it holds between updates.
    if (controls_ && controls_->ip() == entry->device.ip()) {
        controls_->setDeviceState(entry);
        return;
    }
    // Another camera gets controls of its own.
    if (controls_) controls_->deleteLater();
    ProviderContainer* c = &container_;
    // The callback captures the container's address and not the dialog, so it depends only on the
    // container staying alive.
    controls_ = new BralixModelControls(container_, entry, [c](const QString& ip) {
        return c->read(bralixAiModelApplicationProvider).applySelectedModel(ip);
    });
    content_->addWidget(controls_);
}

QCoro::Task<void> BralixAiModelDialog::show(ProviderContainer& container, QWidget* context,
                                            BralixPreviewTarget target) {
    return showPreviewDialogRoute(new BralixAiModelDialog(container, std::move(target)), context);
}

BralixAiModelDialog* BralixAiModelDialog::open(ProviderContainer& container, QWidget* context,
                                               BralixPreviewTarget target) {
    auto* dialog = new BralixAiModelDialog(container, std::move(target));
    // The caller gets the dialog only if the route was opened and must be ready for null.
    return openPreviewDialogRoute(dialog, context) ? dialog : nullptr;
}

void BralixAiModelDialog::closeDialog() {
    // Does nothing outside a route or once the route is closed, so a repeated close pops nothing
    // further.
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

QCoro::Task<void> showBralixAiModelDialog(ProviderContainer& container, QWidget* context,
                                          BralixPreviewTarget target) {
    return BralixAiModelDialog::show(container, context, std::move(target));
}

}  // namespace zv

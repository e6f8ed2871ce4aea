/*
 * Lays out the recondition screen and keeps it in step with two sources: the recondition state and
 * the firmware downloads. Both report changes to render(), which turns the state into configs for
 * the child widgets and then refits the column. Clicks go the other way, straight to the notifier
 * or the downloads, and the page waits for their change signals. A resize passes through
 * placeCorners(), which sets the scroll area's geometry, calls fitContent() and positions the
 * corner widgets. Those are children of the page itself, so they stay put while the column
 * scrolls.
 */
#include "features/recondition_tool/presentation/widgets/recondition_auto_scan_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/config/app_version.h"
#include "core/di/provider_container.h"
#include "features/recondition_tool/data/services/recondition_firmware_downloads.h"
#include "features/recondition_tool/di/recondition_providers.h"
#include "features/recondition_tool/presentation/providers/recondition_notifier.h"
#include "features/recondition_tool/presentation/widgets/camera_series_selector.h"
#include "features/recondition_tool/presentation/widgets/circular_button.h"
#include "features/recondition_tool/presentation/widgets/device_status_display.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {

const QColor kPageBlue(0x00, 0x3A, 0x66);
// Height kept free above the scroll area for the corner widgets: the logo ends at y = 50 and the
// close button at y = 60.
constexpr int kContentTop = 70;
constexpr int kBottomGap = 48;
// What a short window may take from the bottom gap and the round button before the page scrolls.
constexpr int kSmallestBottomGap = 16;
constexpr int kSmallestButtonSide = 240;

// The maker's wordmark in white, 220 x 30.
class ReconditionLogo : public QWidget {
public:
    explicit ReconditionLogo(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("reconditionLogo"));
        setFixedSize(220, 30);
        // Mouse events fall through to whatever lies beneath the logo.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        KitIcon::paintSvg(p, QRectF(rect()), QStringLiteral("zantri_wordmark"), Qt::white);
    }
};

// The single-camera notice: an information icon and one centred line in a pale rounded box.
QWidget* createSingleCameraNotice(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("reconditionSingleCameraNotice"));
    box->setMaximumWidth(520);
    // The id selector keeps the border and fill to the box; the labels inside are QFrames too, and
    // a type selector would reach them.
    box->setStyleSheet(
        QStringLiteral("#reconditionSingleCameraNotice { background: rgba(255,255,255,31); "
                       "border: 1px solid rgba(255,255,255,71); border-radius: 8px; }"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    auto* icon = new QLabel(box);
    QColor iconColor(Qt::white);
    iconColor.setAlphaF(0.92);
    icon->setPixmap(
        KitIcon::pixmap(QStringLiteral("info_outline"), QString(), iconColor, 18, box->devicePixelRatioF()));
    icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto* text = new QLabel(QStringLiteral("Please connect one camera at a time for reconditioning."), box);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral(
        "color: rgba(255,255,255,235); font-size: 14px; background: transparent; border: none;"));
    row->addWidget(icon);
    row->addWidget(text, 1);
    return box;
}

QIcon closeIcon(bool enabled, qreal dpr) {
    QColor c(Qt::white);
    if (!enabled) c.setAlphaF(0.38);
    return QIcon(KitIcon::pixmap(QStringLiteral("close"), QString(), c, 32, dpr));
}

}  // namespace

ReconditionAutoScanPage::ReconditionAutoScanPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      notifier_(container.read(reconditionNotifierProvider).acquire()),
      downloads_(container.read(reconditionFirmwareDownloadsProvider)) {
    setObjectName(QStringLiteral("reconditionAutoScanPage"));
    setMinimumSize(600, 480);
    // One family for every text on the page: style sheets would otherwise fall back to the
    // platform's font for the labels they style.
    setFont(QFont(QString::fromLatin1(AppTheme::fontFamily)));
    setStyleSheet(QStringLiteral("* { font-family: %1; }").arg(QString::fromLatin1(AppTheme::fontFamily)));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reconditionScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both layers are transparent so that the blue from paintEvent() shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #reconditionContent { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll_ = scroll;
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("reconditionContent"));
    auto* column = new QVBoxLayout(content);
    column_ = column;
    column->setContentsMargins(0, 0, 0, kBottomGap);
    column->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Quorbel USB Camera\nFactory Recondition Tool"), content);
    title->setObjectName(QStringLiteral("reconditionTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("color: white; font-size: 32px; font-weight: 600; background: transparent;"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    status_ = new DeviceStatusDisplay(DeviceStatusConfig{}, content);
    status_->setContentsMargins(40, 0, 40, 0);
    column->addWidget(status_);  // full width: a long failure text wraps instead of being cut
    column->addSpacing(12);
    column->addWidget(createSingleCameraNotice(content), 0, Qt::AlignHCenter);
    // A widget instead of addSpacing(), because render() hides it together with the selector and a
    // hidden widget takes no room in the layout.
    selectorGap_ = new QWidget(content);
    selectorGap_->setFixedHeight(15);
    column->addWidget(selectorGap_);
    // The callbacks below capture this raw pointer; notifier_ is what keeps the object alive for
    // the page.
    ReconditionNotifier* notifier = notifier_.get();
    // A placeholder config: render() puts in the real one once the state is ReconditionReady.
    selector_ = new CameraSeriesSelector(
        CameraSeriesSelectorViewModel::toConfig(CameraSeries::hzc, std::nullopt),
        [notifier](CameraSeries s) { notifier->selectSeries(s); }, content);
    column->addWidget(selector_, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    button_ = new CircularButton(
        ReconditionViewModel::toButtonConfig(notifier_->state()),
        [notifier] { notifier->startUpdateOrContinue(); }, content);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    ReconditionFirmwareDownloads* downloads = &downloads_;
    cancelDownload_ = ButtonFactory::createThemedTextButton([downloads] { downloads->cancel(); },
                                                            QStringLiteral("Cancel download"),
                                                            {.height = 45, .width = 200}, content);
    cancelDownload_->setObjectName(QStringLiteral("reconditionCancelDownloadButton"));
    column->addWidget(cancelDownload_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);

    logo_ = new ReconditionLogo(this);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("reconditionCloseButton"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setIconSize(QSize(32, 32));
    close->setFixedSize(48, 48);
    close->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    connect(close, &QToolButton::clicked, this, &ReconditionAutoScanPage::closeRoute);
    closeButton_ = close;
    auto* version = new QLabel(QStringLiteral("v ") + container.read(appVersionProvider), this);
    version->setObjectName(QStringLiteral("reconditionVersion"));
    version->setStyleSheet(
        QStringLiteral("color: white; font-size: 16px; font-weight: 500; background: transparent;"));
    // The label is in no layout, so it needs its size now; placeCorners() computes its position
    // from width() and height().
    version->adjustSize();
    version_ = version;

    connect(notifier_.get(), &NotifierBase::changed, this, &ReconditionAutoScanPage::render);
    // The cancel button depends on the downloads rather than on the recondition state, so their
    // changes need a render of their own.
    connect(downloads, &ReconditionFirmwareDownloads::changed, this, &ReconditionAutoScanPage::render);
    // Replaces the default status and the placeholder selector with the current state before the
    // first paint.
    render();
}

ReconditionAutoScanPage::~ReconditionAutoScanPage() = default;

bool ReconditionAutoScanPage::isBusy() const { return isReconditionBusy(notifier_->state()); }

// Sets everything that depends on the state anew at each change, so it can be run again without
// harm. It needs the child widgets to exist, which is why the constructor calls it last.
void ReconditionAutoScanPage::render() {
    const ReconditionState& state = notifier_->state();
    status_->setConfig(ReconditionViewModel::toStatusConfig(state));
    button_->setConfig(ReconditionViewModel::toButtonConfig(state));
    const auto* ready = std::get_if<ReconditionReady>(&state);
    // Outside the ready state the hidden selector keeps its last config.
    if (ready) selector_->setConfig(CameraSeriesSelectorViewModel::buildConfig(*ready));
    selector_->setVisible(ready != nullptr);
    selectorGap_->setVisible(ready != nullptr);
    cancelDownload_->setVisible(downloads_.isDownloading());
    // Comes after the visibility changes, since shown and hidden rows alter the height the column
    // needs.
    fitContent();
    const bool busy = isReconditionBusy(state);
    setProperty("reconditionBusy", busy);
    // The cast holds because the constructor stores a QToolButton in closeButton_.
    auto* close = static_cast<QToolButton*>(closeButton_);
    close->setEnabled(!busy);
    close->setIcon(closeIcon(!busy, devicePixelRatioF()));
    close->setToolTip(busy ? kBusyTooltip : QString());
}

void ReconditionAutoScanPage::closeRoute() {
    // Checked here as well as by disabling the button, so closing is refused whichever way this is
    // called.
    if (isBusy()) return;
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

void ReconditionAutoScanPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kPageBlue);
}

void ReconditionAutoScanPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCorners();
}

// The page keeps its full layout where the room allows; in a short window the bottom gap, then the
// round button give way, so everything stays in view without a scroll bar.
void ReconditionAutoScanPage::fitContent() {
    const int room = height() - kContentTop;
    if (room <= 0) return;
    column_->setContentsMargins(0, 0, 0, kBottomGap);
    // Every fit starts again from the full gap and button; measuring the shrunken layout would
    // keep the page from growing back when the window does.
    button_->setSide(CircularButton::kFullSide);
    // Makes the layout take in the restored sizes before they are measured.
    column_->activate();
    const auto needed = [this] {
        // The wrapped status text makes the height depend on the width, so sizeHint() serves only
        // when no row wraps.
        return column_->hasHeightForWidth() ? column_->heightForWidth(width()) : column_->sizeHint().height();
    };
    // With 20 pixels missing the gap becomes 28 and the button stays full. With 50 missing the gap
    // stops at 16, which yields 32, and the button gives up the other 18. If its lower limit still
    // leaves too much, the scroll area takes over.
    int deficit = needed() - room;
    if (deficit <= 0) return;
    const int gap = std::max(kSmallestBottomGap, kBottomGap - deficit);
    deficit -= kBottomGap - gap;
    column_->setContentsMargins(0, 0, 0, gap);
    if (deficit > 0) button_->setSide(std::max(kSmallestButtonSide, CircularButton::kFullSide - deficit));
}

void ReconditionAutoScanPage::placeCorners() {
    scroll_->setGeometry(0, kContentTop, width(), std::max(0, height() - kContentTop));
    fitContent();
    logo_->move(20, 20);
    closeButton_->move(width() - 8 - closeButton_->width(), 12);
    version_->move(width() - 20 - version_->width(), height() - 20 - version_->height());
    // Raised above the scroll area, which the version label overlaps at the bottom of the page.
    logo_->raise();
    closeButton_->raise();
    version_->raise();
}

}  // namespace zv

/*
 * Shows IMU samples as rows of text, either in a view embedded in the panel or in a second view
 * handed to the picture-in-picture host. Both views rebuild their texts from the viewer state's
 * raw history whenever that state changes. The panel steers itself by two shared flags: one says
 * the window is open, the other that the user wants it. Viewer and flag changes lead to a refresh,
 * which hides or shows the embedded view and may schedule the window; closing clears the flags a
 * turn of the event loop later.
 */
#include "features/preview_overlay/presentation/widgets/imu_data_stream_panel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "features/preview_overlay/presentation/providers/imu_providers.h"
#include "features/preview_overlay/presentation/providers/imu_viewer_state_notifier.h"
#include "presentation/navigation/picture_in_picture_host.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

namespace {

// Made without a parent; the view takes ownership once the row's layout is added to its column.
// The fixed width keeps columns aligned while the numbers change length.
QLabel* imuStreamCell(int width, bool monospace) {
    auto* cell = new QLabel;
    cell->setFixedWidth(width);
    cell->setTextFormat(Qt::PlainText);
    QFont font = monospace ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPixelSize(9);
    font.setWeight(QFont::Medium);
    if (monospace) font.setStyleHint(QFont::Monospace);
    cell->setFont(font);
    cell->setStyleSheet(QStringLiteral("color: white;"));
    return cell;
}

// The order must match the cells built in the view's constructor: time, four quaternion values,
// three angles. A value of 0.5 gives "x:0.50", a roll of 12.34 gives "roll:12.3°".
QStringList imuRowTexts(const ImuData& d) {
    auto two = [](double v) { return QString::number(v, 'f', 2); };
    auto angle = [](double v) { return QString::number(v, 'f', 1) + QStringLiteral("°"); };
    return {imuHistoryTimeText(d.timestamp),           QStringLiteral("x:") + two(d.x),
            QStringLiteral("y:") + two(d.y),           QStringLiteral("z:") + two(d.z),
            QStringLiteral("w:") + two(d.w),           QStringLiteral("roll:") + angle(d.roll),
            QStringLiteral("pitch:") + angle(d.pitch), QStringLiteral("yaw:") + angle(d.yaw)};
}

}  // namespace

// The result has exactly n entries, which lets the view index it by row without a check. With two
// samples and n = 4, rows 0 and 1 are zero samples and rows 2 and 3 hold the real ones.
QList<ImuData> imuHistoryRows(const QList<ImuData>& rawHistory, int n, const QDateTime& now) {
    QList<ImuData> rows = rawHistory;
    while (rows.size() < n) rows.prepend(ImuData::zero(now));
    return rows.mid(0, n);
}

QString imuHistoryTimeText(const QDateTime& timestamp) {
    return QStringLiteral("[") + timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
           QStringLiteral("]");
}

ImuDataStreamView::ImuDataStreamView(ProviderContainer& container, int rows, const QString& title,
                                     const QString& buttonIcon, std::function<void()> onButton,
                                     QWidget* parent)
    : QWidget(parent), viewer_(container.read(imuViewerStateProvider)), rows_(rows) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("imu-stream-title"));
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(9);
    titleFont.setWeight(QFont::Bold);
    titleLabel->setFont(titleFont);
    titleLabel->setStyleSheet(QStringLiteral("color: white;"));
    header->addWidget(titleLabel);
    header->addStretch(1);
    ButtonIconActionOptions options;
    options.iconSize = 16;
    options.width = 20;
    options.height = 20;
    options.isBackgroundTransparent = true;
    auto* button = ButtonFactory::createIconActionButton(buttonIcon, std::move(onButton), options);
    button->setObjectName(QStringLiteral("imu-stream-button"));
    header->addWidget(button);
    column->addLayout(header);
    for (int r = 0; r < rows_; ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        QList<QLabel*> cells;
        cells << imuStreamCell(80, true);
        for (int i = 0; i < 4; ++i) cells << imuStreamCell(50, false);
        for (int i = 0; i < 3; ++i) cells << imuStreamCell(75, false);
        // The widths add up to 80 + 4 * 50 + 3 * 75 = 505, plus the gap of 4 before the angles and
        // 16 of side margins: 525, which fits the panel's 550. The stretch takes the rest.
        for (int i = 0; i < cells.size(); ++i) {
            if (i == 5) row->addSpacing(4);
            row->addWidget(cells[i]);
        }
        row->addStretch(1);
        column->addLayout(row);
        cells_ << cells;
    }
    viewer_.listen(this, [this](const auto&, const auto&) { refresh(); });
    // Fills the cells at once, so they are not blank until the first state change.
    refresh();
}

QList<QStringList> ImuDataStreamView::rowTexts() const {
    QList<QStringList> out;
    for (const auto& cells : cells_) {
        QStringList texts;
        for (const QLabel* cell : cells) texts << cell->text();
        out << texts;
    }
    return out;
}

// The current time is read once per refresh, so all padding rows carry the same stamp, and it
// moves on with each refresh.
void ImuDataStreamView::refresh() {
    const QList<ImuData> rows =
        imuHistoryRows(viewer_.state().rawDataHistory, rows_, QDateTime::currentDateTime());
    for (int r = 0; r < rows_; ++r) {
        const QStringList texts = imuRowTexts(rows[r]);
        for (int i = 0; i < texts.size(); ++i) cells_[r][i]->setText(texts[i]);
    }
}

ImuDataStreamPanel::ImuDataStreamPanel(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      viewer_(container.read(imuViewerStateProvider)),
      open_(container.read(imuDataPanelPipStateProvider)),
      preference_(container.read(imuDataPanelPipPreferenceProvider)) {
    setObjectName(QStringLiteral("ImuDataStreamPanel"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    normal_ = new ImuDataStreamView(container, kPanelRows, QStringLiteral("IMU Data Stream"),
                                    QStringLiteral("picture_in_picture_alt"), [this] { openWindow(); });
    normal_->setObjectName(QStringLiteral("imu-data-stream"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The id
    // selector keeps the background off the labels inside.
    normal_->setAttribute(Qt::WA_StyledBackground);
    normal_->setStyleSheet(
        QStringLiteral("#imu-data-stream { background: rgba(0, 0, 0, 150); border-radius: 5px; }"));
    layout->addWidget(normal_);
    viewer_.listen(this, [this](const ImuViewerState&, const ImuViewerState& next) {
        // Automatic close: the window goes with the viewer or the data panel, the wish stays.
        if (open_.state() && (!next.isActive || !next.isDataPanelVisible)) closeWindow(true);
        refresh();
    });
    open_.listen(this, [this](bool, bool) { refresh(); });
    preference_.listen(this, [this](bool, bool) { refresh(); });
    refresh();
}

ImuDataStreamPanel::~ImuDataStreamPanel() = default;

// Null when the panel is under no host or the open flag is off, so a window is not reported once
// the flag has been cleared.
PictureInPictureWindow* ImuDataStreamPanel::window() const {
    auto* host = PictureInPictureHost::of(this);
    return host && open_.state() ? host->window() : nullptr;
}

void ImuDataStreamPanel::refresh() {
    const ImuViewerState& state = viewer_.state();
    const bool visible = state.isActive && state.isDataPanelVisible;
    if (visible && preference_.state() && !open_.state() && !openScheduled_) {
        openScheduled_ = true;
        // Opening waits for the event loop because refresh runs inside state listeners.
        // openScheduled_ keeps repeated refreshes from queueing several openings, and the
        // conditions are tested again since they may have changed meanwhile.
        QTimer::singleShot(0, this, [this] {
            openScheduled_ = false;
            const ImuViewerState& now = viewer_.state();
            if (now.isActive && now.isDataPanelVisible && preference_.state() && !open_.state()) openWindow();
        });
    }
    const bool showNormal = visible && !open_.state();
    if (!showNormal) {
        // Without a parent, show() would turn the panel into a top-level window.
        hide();
    } else if (parentWidget()) {
        show();
    }
}

void ImuDataStreamPanel::openWindow() {
    auto* host = PictureInPictureHost::of(this);
    if (!host) return;
    // Each window gets its own marker, shared between the panel and the host's callback, so
    // closing one window does not silence the callback of the next.
    auto closedHere = std::make_shared<bool>(false);
    closedHere_ = closedHere;
    // The view belongs to the host's window and may outlast the panel, so its button checks a
    // guarded pointer first.
    QPointer<ImuDataStreamPanel> self(this);
    auto* view = new ImuDataStreamView(container_, kWindowRows, QStringLiteral("IMU Data Stream (PiP)"),
                                       QStringLiteral("close"), [self] {
                                           if (self) self->closeWindowByUser();
                                       });
    view->setObjectName(QStringLiteral("imu-data-stream-pip"));
    // Disposed by the host (replaced by another window): the same close as the window's own button.
    host->show(view, [closedHere, open = &open_, preference = &preference_] {
        // Does nothing if the panel closed the window itself or the flag is already off; otherwise
        // both flags drop and the window is not reopened automatically.
        if (*closedHere || !open->state()) return;
        open->set(false);
        preference->set(false);
    });
    // Set after show(): if that call disposes an earlier window, its callback clears both flags,
    // and these lines must have the last word.
    open_.set(true);
    preference_.set(true);
}

void ImuDataStreamPanel::closeWindowByUser() { closeWindow(false); }

void ImuDataStreamPanel::closeWindow(bool keepPreference) {
    if (!open_.state()) return;
    // Must come before remove(), which may run the window's callback; otherwise an automatic close
    // would also clear the preference.
    if (closedHere_) *closedHere_ = true;
    if (auto* host = PictureInPictureHost::of(this)) host->remove();
    // The flags, not the panel, are the context: they are cleared even when the panel is gone by then.
    QTimer::singleShot(0, &open_, [open = &open_, preference = &preference_, keepPreference] {
        // A refresh triggered between these two sets still sees the preference on and may schedule
        // an opening; the second test in that deferred call then drops it.
        open->set(false);
        if (!keepPreference) preference->set(false);
    });
}

}  // namespace zv

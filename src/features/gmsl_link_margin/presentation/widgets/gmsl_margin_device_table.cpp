/*
 * Lays out the cameras as a header with a select-all box above one row widget per camera, and
 * updates them with as little rebuilding as the new data allows. setViewModel() compares the
 * toolbar and the rows with those it kept, then leaves the rows alone, replaces the changed ones,
 * or rebuilds them all when the cameras differ. The check boxes queue calls to the owner's
 * actions, and the outcome returns as another setViewModel(). rows_ and rowWidgets_ run in
 * parallel, index by index, and must stay so.
 */
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_device_table.h"

#include <algorithm>

#include <QBoxLayout>
#include <QMetaObject>
#include <QPainter>

#include "features/gmsl_link_margin/presentation/state/gmsl_margin_batch_state.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_checkbox.h"

namespace zv {

namespace {

const QColor kGmslTableRule(0xC9, 0xD2, 0xDF);
const QColor kGmslTableInk(0x22, 0x4E, 0x73);
const QColor kGmslTableMuted(0x55, 0x60, 0x69);
const QColor kGmslTableTrack(0xEC, 0xEF, 0xF3);
constexpr int kGmslSelectionColumn = 44;
constexpr int kGmslCellRightRoom = 20;
// Stretch factors shared by the header and the rows, which keeps their columns aligned. Of 500
// pixels left beside the selection column, Device gets 200 and Status 300, if the cells' minimum
// sizes allow it.
constexpr int kGmslDeviceFlex = 40;
constexpr int kGmslStatusFlex = 60;

// A table row: a rule on top, except for the header, which sits on its own background.
class GmslTableRow : public QWidget {
public:
    GmslTableRow(bool header, QWidget* parent) : QWidget(parent), header_(header) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->setSpacing(0);
    }
    // The cast holds because the constructor installs a QHBoxLayout and nothing replaces it.
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (header_) {
            p.fillRect(rect(), QColor(0xF4, 0xF7, 0xFA));
            return;
        }
        p.setPen(withOpacity(kGmslTableRule, 0.7));
        p.drawLine(0, 0, width(), 0);
    }

private:
    static QColor withOpacity(QColor c, double a) {
        c.setAlphaF(a);
        return c;
    }
    bool header_;
};

// The square 1-pixel frame; never narrower than the table's minimum nor than its cells need.
class GmslTableFrame : public QWidget {
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override {
        const QSize m = QWidget::minimumSizeHint();
        return {std::max(GmslMarginDeviceTable::kMinimumWidth, m.width()), m.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(kGmslTableRule);
        // A 1-pixel outline is drawn one pixel past the rectangle's width and height, so without
        // the -1 the right and bottom edges would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Comes back without a parent, so the caller has to put it into a cell.
QWidget* gmslColumn(int spacing) {
    auto* w = new QWidget();
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return w;
}

}  // namespace

GmslMarginDeviceTable::GmslMarginDeviceTable(GmslMarginDeviceTableActions actions, QWidget* parent)
    : KitTableViewport(kMinimumWidth, parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("gmslDeviceTableScroll"));
    table_ = new GmslTableFrame();
    table_->setObjectName(QStringLiteral("gmslDeviceTable"));
    auto* column = new QVBoxLayout(table_);
    // One pixel free on each side, so the rows do not cover the frame.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* header = new GmslTableRow(true, table_);
    header->setObjectName(QStringLiteral("gmslDeviceTableHeader"));
    QPointer<GmslMarginDeviceTable> self(this);
    headerCheckbox_ = new GmslMarginCheckbox([self] {
        if (!self) return;
        // Decided at the tap and carried into the queued call, so a toolbar change in between
        // cannot turn a clear into a select-all.
        const bool clear = self->toolbar_.shouldClearSelection();
        // After the tap's own event: the answer rebuilds the table.
        QMetaObject::invokeMethod(
            self,
            [self, clear] {
                if (!self) return;
                const auto& act = clear ? self->actions_.clearSelection : self->actions_.selectAllRunnable;
                if (act) act();
            },
            Qt::QueuedConnection);
    });
    headerCheckbox_->setObjectName(QStringLiteral("gmslSelectAllCheckbox"));
    addKitTableFixedCell(header->row(), headerCheckbox_, kGmslSelectionColumn);
    for (const auto& [title, flex] : {std::pair{QStringLiteral("Device"), kGmslDeviceFlex},
                                      std::pair{QStringLiteral("Status"), kGmslStatusFlex}}) {
        header->row()->addWidget(new KitTableFlexCell(new KitElidedLabel(title, 15, true, kGmslTableInk),
                                                      kGmslCellRightRoom, header),
                                 flex);
    }
    column->addWidget(header);
    rowsLayout_ = new QVBoxLayout();
    rowsLayout_->setSpacing(0);
    column->addLayout(rowsLayout_);
    setWidget(table_);
    // The scroll area paints its widget in the window colour; the table sits on the dialog's white.
    table_->setAutoFillBackground(false);
}

void GmslMarginDeviceTable::setViewModel(const GmslMarginToolbarViewModel& toolbar,
                                         const QList<GmslMarginCameraRowViewModel>& rows) {
    // True on the first call only. That call must go through even when the toolbar and rows equal
    // the members' initial values, or the header would never be set up.
    const bool first = !std::exchange(built_, true);
    if (first || toolbar != toolbar_) {
        toolbar_ = toolbar;
        headerCheckbox_->setValue(toolbar.selectionValue());
        // The box works while either direction is possible; shouldClearSelection() decides which
        // one a tap takes.
        headerCheckbox_->setEnabled(toolbar.selectAllAllowed || toolbar.clearAllowed);
        headerCheckbox_->setSemantics(toolbar.shouldClearSelection()
                                          ? QStringLiteral("Clear selected GMSL cameras")
                                          : QStringLiteral("Select all GMSL cameras"));
    }
    // The toolbar was handled separately above, so a change in it alone leaves the row widgets
    // untouched.
    if (!first && rows == rows_) return;
    // True for the same cameras in the same order. Going from A, B to B, A counts as different and
    // rebuilds the rows.
    const bool samePaths =
        !first && rows.size() == rowWidgets_.size() &&
        std::equal(rows.begin(), rows.end(), rows_.begin(), rows_.end(),
                   [](const auto& a, const auto& b) { return a.devicePath == b.devicePath; });
    // Keeps the old rows for the comparison below, since rows_ takes the new ones right away.
    const QList<GmslMarginCameraRowViewModel> previous = std::exchange(rows_, rows);
    // A row's own check box may be the caller: old rows go after the current event.
    const auto retire = [this](QWidget* old) {
        if (!old) return;
        // Out of the layout and hidden at once, so the old row takes no space beside its successor
        // while its deletion is pending.
        rowsLayout_->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    };
    if (!samePaths) {
        for (const QPointer<QWidget>& w : std::as_const(rowWidgets_)) retire(w);
        rowWidgets_.clear();
        for (const auto& row : rows) {
            QWidget* fresh = buildRow(row);
            rowsLayout_->addWidget(fresh);
            // A child created under a parent that is already visible starts hidden, so it is shown
            // explicitly.
            fresh->show();
            rowWidgets_ << fresh;
        }
        return;
    }
    // Replaces single rows: if only the second of three cameras changed, row 1 is built anew and
    // rows 0 and 2 keep their widgets.
    for (int i = 0; i < rows.size(); ++i) {
        if (previous.at(i) == rows.at(i)) continue;
        QWidget* fresh = buildRow(rows.at(i));
        // Pushes the old row to i + 1 for a moment; retiring it moves the later rows back, so i
        // stays the right position on the next pass.
        rowsLayout_->insertWidget(i, fresh);
        fresh->show();
        retire(std::exchange(rowWidgets_[i], fresh));
    }
}

// Builds a complete row from one view model. The widgets keep no link to it, so a change is shown
// by building another row, not by updating this one.
QWidget* GmslMarginDeviceTable::buildRow(const GmslMarginCameraRowViewModel& vm) {
    auto* row = new GmslTableRow(false, table_);
    row->setObjectName(QStringLiteral("gmslRow:") + vm.devicePath);

    QPointer<GmslMarginDeviceTable> self(this);
    const QString path = vm.devicePath;
    // Fixed when the row is built: a row built as selected asks for false when tapped. This stays
    // right because setViewModel() replaces a row whose view model has changed.
    const bool selected = vm.selected;
    auto* box = new GmslMarginCheckbox([self, path, selected] {
        if (!self) return;
        QMetaObject::invokeMethod(
            self,
            [self, path, selected] {
                if (self && self->actions_.setRowSelected) self->actions_.setRowSelected(path, !selected);
            },
            Qt::QueuedConnection);
    });
    box->setObjectName(QStringLiteral("gmslRowCheckbox:") + vm.devicePath);
    box->setValue(vm.selected ? KitCheckValue::checked : KitCheckValue::unchecked);
    box->setEnabled(vm.checkboxEnabled);
    // Names the camera, so that assistive tools can tell the otherwise identical boxes apart.
    box->setSemantics(QStringLiteral("Select camera ") + vm.deviceName);
    addKitTableFixedCell(row->row(), box, kGmslSelectionColumn);

    QWidget* device = gmslColumn(2);
    // A demonstration camera is marked, so it is never taken for a real one.
    const QString name =
        vm.isSimulated ? vm.deviceName + gmsl_margin_row_texts::kSimulatedSuffix : vm.deviceName;
    // Too long a name or path keeps both ends (and the simulated mark) and shows whole as a tooltip.
    auto* nameLabel = new KitElidedLabel(name, 15, true, kGmslTableInk, device);
    nameLabel->setObjectName(QStringLiteral("gmslRowName"));
    nameLabel->setElideMode(Qt::ElideMiddle);
    device->layout()->addWidget(nameLabel);
    auto* pathLabel = new KitElidedLabel(vm.devicePath, 11, false, kGmslTableMuted, device);
    pathLabel->setElideMode(Qt::ElideMiddle);
    device->layout()->addWidget(pathLabel);
    device->layout()->addWidget(new KitElidedLabel(QStringLiteral("Interface: ") + vm.interfaceLabel, 11,
                                                   false, kGmslTableMuted, device));
    row->row()->addWidget(new KitTableFlexCell(device, kGmslCellRightRoom, row), kGmslDeviceFlex);

    QWidget* status = gmslColumn(4);
    auto* statusColumn = static_cast<QVBoxLayout*>(status->layout());
    // Together with the stretch after the bar, this centres the label and the bar vertically in
    // the row.
    statusColumn->addStretch(1);
    // One tone colours both the status text and the bar, so the two agree.
    const QColor tone = gmslMarginStatusToneColor(vm.statusTone);
    auto* statusLabel = new KitElidedLabel(vm.statusLabel, 15, false, tone, status);
    statusLabel->setObjectName(QStringLiteral("gmslRowStatus"));
    // An error says why on a second line before it is cut.
    statusLabel->setMaximumLines(2);
    statusColumn->addWidget(statusLabel);
    auto* bar = new KitLinearProgressBar(5, status);
    bar->setObjectName(QStringLiteral("gmslRowBar"));
    bar->setValue(vm.progressFraction, tone, kGmslTableTrack);
    statusColumn->addWidget(bar);
    statusColumn->addStretch(1);
    row->row()->addWidget(new KitTableFlexCell(status, kGmslCellRightRoom, row), kGmslStatusFlex);
    return row;
}

}  // namespace zv

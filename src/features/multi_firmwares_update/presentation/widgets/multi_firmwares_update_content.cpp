/*
 * Shows the batch update panel: a toolbar with the start button and overall progress, messages,
 * and a table with one row per camera. Data goes one way: the notifier's state becomes a view
 * model, applyViewModel() compares it with the last one and rebuilds what differs. User actions go
 * back to the notifier, and their effect comes round again as a changed state. Column widths are
 * planned from the rows and the viewport's width, and have to be planned before rows are built,
 * since buildRow() reads them from columns_. A resize of the viewport plans them again.
 */
#include "features/multi_firmwares_update/presentation/widgets/multi_firmwares_update_content.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>

#include "core/utils/svg_helper.h"
#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_notifier.h"
#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_providers.h"
#include "features/multi_firmwares_update/presentation/widgets/multi_firmware_themed_checkbox.h"
#include "presentation/theme/theme_colors.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/common/kit_icon.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

const QColor kMfRuleColor(0x70, 0x7C, 0x8E);
const QColor kMfErrorRed(0xB3, 0x29, 0x22);
// Shared by the word and strip of the version card and by the arrow of a pending task.
const QColor kMfCurrentOrange(0xFF, 0x76, 0x3A);
const QColor kMfArrowGrey(0x55, 0x60, 0x69);
constexpr int kMfSelectionColumn = MultiFirmwareTableColumns::kSelection;

// Looked up at each call rather than kept, so a repaint after a theme change picks up the new
// colours.
const ThemeColors& mfTheme(const QWidget* widget) { return ThemeProvider::of(widget)->currentTheme(); }

// Sets no family, unlike the fonts of MultiFirmwareTableColumns. It suits the toolbar and the
// messages, whose widths are not planned; table texts that are measured have to use the measured
// fonts.
QFont mfFont(int pixelSize, bool bold) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

using MfElidedLabel = KitElidedLabel;

// A round dot in one colour.
class MfDot : public QWidget {
public:
    explicit MfDot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(12, 12); }
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(rect());
    }

private:
    QColor color_;
};

// The camera's current version: "Current" over the version, an orange strip at the left edge.
class MfCurrentVersionCard : public QWidget {
public:
    MfCurrentVersionCard(const QString& version, QWidget* parent = nullptr) : QWidget(parent) {
        // The same height as the target drop-down beside it and as the strip filled in
        // paintEvent(); the three have to change together.
        setFixedHeight(39);
        setMinimumWidth(56);
        auto* column = new QVBoxLayout(this);
        // The 10 on the left and 6 on the right add up to kCardPadding, which plan() adds to the
        // version's text width. Wider margins here would cut versions that the plan takes to fit.
        column->setContentsMargins(10, 3, 6, 3);
        column->setSpacing(0);
        auto* word = new MfElidedLabel(QStringLiteral("Current"), 10, true, kMfCurrentOrange, this);
        auto* text = new MfElidedLabel(version, 13, false, Qt::white, this);
        // Replaces the font made from the size above with the one measure() used, so that the text
        // takes the width planned for it.
        text->setFont(MultiFirmwareTableColumns::versionFont());
        text->setObjectName(QStringLiteral("multiFirmwareCurrentVersion"));
        column->addWidget(word);
        column->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel, so the one-pixel outline falls on whole pixels instead of
        // being spread over two.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath card;
        card.addRoundedRect(r, 8, 8);
        p.setPen(QPen(withOpacity(Qt::white, 0.18), 1));
        p.setBrush(withOpacity(mfTheme(this).secondaryColor, 0.72));
        p.drawPath(card);
        // The clip gives the square strip the card's rounded left corners. It is set after the
        // outline is drawn, because the outline is centred on this path and would lose its outer
        // half.
        p.setClipPath(card);
        p.fillRect(QRectF(0, 0, 3, 39), kMfCurrentOrange);
    }
};

// The right arrow between the current version and the target.
class MfArrow : public QWidget {
public:
    MfArrow(bool pending, QWidget* parent = nullptr) : QWidget(parent), pending_(pending) {
        // A starting width; buildRow() sets the planned one, 28 or 20.
        setFixedWidth(28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = pending_ ? kMfCurrentOrange : kMfArrowGrey;
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(rect()).center();
        // The shaft reaches 6.3 to each side of the centre and the head goes back to 1.35 right of
        // it, 4.95 up and down. That is 12.6 across plus the round caps, so the arrow also fits
        // the compact width of 20.
        const qreal half = 9;
        p.drawLine(QPointF(c.x() - half * 0.7, c.y()), QPointF(c.x() + half * 0.7, c.y()));
        p.drawLine(QPointF(c.x() + half * 0.7, c.y()), QPointF(c.x() + half * 0.15, c.y() - half * 0.55));
        p.drawLine(QPointF(c.x() + half * 0.7, c.y()), QPointF(c.x() + half * 0.15, c.y() + half * 0.55));
    }

private:
    bool pending_;
};

// A table row: a rule on top (not for the header).
class MfTableRow : public QWidget {
public:
    MfTableRow(bool ruled, QWidget* parent = nullptr) : QWidget(parent), ruled_(ruled) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (!ruled_) return;
        QPainter p(this);
        p.setPen(withOpacity(kMfRuleColor, 0.55));
        p.drawLine(0, 0, width(), 0);
    }

private:
    bool ruled_;
};

// The table's square frame, drawn over the rows' edges. Never narrower than 560, nor than its cells need.
class MfTableFrame : public QWidget {
public:
    explicit MfTableFrame(QWidget* parent = nullptr) : QWidget(parent) {}
    QSize minimumSizeHint() const override {
        const QSize m = QWidget::minimumSizeHint();
        return {std::max(MultiFirmwareTableViewport::kMinimumTableWidth, m.width()), m.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(kMfRuleColor);
        // A one-pixel pen draws the right and bottom sides just outside the rectangle given, so it
        // is made one smaller to keep them inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Has no side margins and no spacing: tableWidth() adds up the selection column, the cells and the
// frame, and any further width here would be missing from that sum.
QHBoxLayout* mfRowLayout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    return layout;
}

// A flexible cell at least as wide as its column needs, keeping room free on its right.
QWidget* mfFlexCell(QHBoxLayout* row, QWidget* content, int flex, int minimumWidth, int rightRoom) {
    // The layout must already belong to its row widget, since the cell's parent is taken from it.
    // The minimum width includes the right room, as the planned device, firmware and status widths
    // do.
    auto* cell = new KitTableFlexCell(content, rightRoom, row->parentWidget());
    cell->setMinimumWidth(minimumWidth);
    row->addWidget(cell, flex);
    return cell;
}

// A label whose text is the same font the columns were measured in.
MfElidedLabel* mfLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    // Expects a font sized in pixels, as the table's fonts are; QFont::pixelSize() gives -1 for
    // one sized in points.
    auto* label = new MfElidedLabel(text, font.pixelSize(), font.bold(), color, parent);
    label->setFont(font);
    return label;
}

QWidget* mfSelectionCell(QHBoxLayout* row, QWidget* box) {
    // The fixed width is the one tableWidth() counts for this column, and header and rows share it
    // so that their boxes line up.
    return addKitTableFixedCell(row, box, kMfSelectionColumn);
}

}  // namespace

// ---- toolbar ----

MultiFirmwareToolbar::MultiFirmwareToolbar(std::function<void()> onStart, QWidget* parent)
    : QWidget(parent), onStart_(std::move(onStart)) {
    // Builds the parts once, in a row; applyWidth() then arranges them and setViewModel() fills
    // them. The start callback is kept aside, because the button is given it or an empty one
    // depending on the state.
    setObjectName(QStringLiteral("multiFirmwareToolbar"));
    row_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    row_->setContentsMargins(16, 14, 16, 14);
    // The arrangement follows the width given, so the width asked for must not follow the arrangement.
    row_->setSizeConstraint(QLayout::SetNoConstraint);

    auto* actions = new QWidget(this);
    auto* actionRow = new QBoxLayout(QBoxLayout::LeftToRight, actions);
    actionRow_ = actionRow;
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(16);
    ThemedTextButtonParams params;
    params.text = QStringLiteral("Update Selected");
    params.leadingIcon = QStringLiteral("system_update");
    params.width = 210;
    params.height = 44;
    params.fontSize = 14;
    params.fontWeight = 600;
    button_ = new ThemedTextButton(params, actions);
    button_->setObjectName(QStringLiteral("multiFirmwareUpdateButton"));
    actionRow->addWidget(button_);

    summary_ = new QWidget(actions);
    summary_->setObjectName(QStringLiteral("multiFirmwareSelectionSummary"));
    auto* summaryRow = new QHBoxLayout(summary_);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(10);
    selectedLabel_ = new QLabel(summary_);
    updatableLabel_ = new QLabel(summary_);
    auto* divider = new QWidget(summary_);
    divider->setFixedSize(1, 18);
    // A plain QWidget paints no background of its own; with auto fill it is covered in the
    // palette's Window colour, which makes the one-pixel line.
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, withOpacity(Qt::white, 0.4));
    divider->setPalette(dividerPalette);
    for (QLabel* label : {selectedLabel_, updatableLabel_}) {
        label->setFont(mfFont(14, true));
        label->setStyleSheet(QStringLiteral("color: white;"));
    }
    summaryRow->addWidget(selectedLabel_);
    summaryRow->addWidget(divider);
    summaryRow->addWidget(updatableLabel_);
    actionRow->addWidget(summary_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    actionRow->addStretch(1);
    // The stretch gives the actions what the progress pane leaves, as that pane has a fixed width
    // while the two stand side by side.
    row_->addWidget(actions, 1);

    progressPane_ = new QWidget(this);
    progressPane_->setObjectName(QStringLiteral("multiFirmwareOverallProgress"));
    auto* progressColumn = new QVBoxLayout(progressPane_);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("Status"), progressPane_);
    heading->setFont(mfFont(13, true));
    heading->setStyleSheet(QStringLiteral("color: rgba(255,255,255,184);"));
    progressColumn->addWidget(heading);
    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(0);
    auto* dot = new MfDot(progressPane_);
    dot_ = dot;
    statusRow->addWidget(dot);
    statusRow->addSpacing(8);
    progressLabel_ = new QLabel(progressPane_);
    progressLabel_->setObjectName(QStringLiteral("multiFirmwareProgressLabel"));
    progressLabel_->setFont(mfFont(14, true));
    progressLabel_->setStyleSheet(QStringLiteral("color: white;"));
    statusRow->addWidget(progressLabel_);
    statusRow->addSpacing(12);
    bar_ = new MultiFirmwareProgressBar(6, progressPane_);
    bar_->setObjectName(QStringLiteral("multiFirmwareOverallBar"));
    statusRow->addWidget(bar_, 1, Qt::AlignVCenter);
    progressColumn->addLayout(statusRow);
    row_->addWidget(progressPane_);
    // Arranges the parts once before the first resize event, so that the size hints start from a
    // real arrangement.
    applyWidth(width());
    // Repaints the panel's own background. The dot and the bar hold colours handed to them, so
    // they change when the content calls setViewModel() again for the new theme.
    bindTheme(this, [this](const ThemeColors&) { update(); });
}

void MultiFirmwareToolbar::setViewModel(const MultiFirmwareToolbarViewModel& toolbar,
                                        const MultiFirmwareProgressViewModel& progress) {
    // Works on a copy of the button's present parameters, so the icon, size and font set in the
    // constructor stay as they are.
    ThemedTextButtonParams params = button_->params();
    params.text = toolbar.primaryActionLabel();
    // The callback is attached only while a start is allowed. At other times the button holds an
    // empty function and cannot reach the notifier.
    params.onPressed = toolbar.startAllowed ? onStart_ : std::function<void()>{};
    button_->setParams(params);
    button_->setAccessibleName(toolbar.primaryActionSemanticLabel());
    selectedLabel_->setText(QString::number(toolbar.selectedCount) + QStringLiteral(" selected"));
    updatableLabel_->setText(QString::number(toolbar.updatableCount) + QStringLiteral(" updatable"));
    summary_->setAccessibleName(QString::number(toolbar.selectedCount) + QStringLiteral(" selected, ") +
                                QString::number(toolbar.updatableCount) + QStringLiteral(" updatable"));
    progressLabel_->setText(progress.label);
    progressLabel_->setAccessibleName(QStringLiteral("Firmware update status: ") + progress.label);
    tone_ = progress.tone;
    const ThemeColors& theme = mfTheme(this);
    // The cast holds because the constructor stores an MfDot in dot_ and nothing here replaces it.
    // The running tone takes the theme's button colour at the time of this call, so a theme change
    // needs another call.
    static_cast<MfDot*>(dot_)->setColor(multiFirmwareProgressToneColor(progress.tone, theme.buttonColor));
    bar_->setValue(progress.fraction, theme.buttonColor, withOpacity(Qt::white, 0.15));
}

QSize MultiFirmwareToolbar::minimumSizeHint() const {
    // Narrow enough for the stacked, wrapped arrangement; its height is that of the current one.
    const QMargins margins = row_->contentsMargins();
    // The button is the widest part that cannot wrap: with a hint of 210 and margins of 16 on both
    // sides the toolbar asks for 242. Asking for the width of the present arrangement would keep a
    // wide toolbar from ever being made narrow enough to stack.
    return {button_->sizeHint().width() + margins.left() + margins.right(), row_->minimumSize().height()};
}

QSize MultiFirmwareToolbar::sizeHint() const {
    return {std::max(minimumSizeHint().width(), row_->sizeHint().width()), row_->sizeHint().height()};
}

void MultiFirmwareToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Arranges by the new width. This may change the height the toolbar needs, which applyWidth()
    // reports through updateGeometry().
    applyWidth(event->size().width());
}

void MultiFirmwareToolbar::applyWidth(int width) {
    const bool stacked = width < kSideBySideWidth;
    // The button and the summary wrap onto two lines when they do not fit side by side.
    const QMargins margins = row_->contentsMargins();
    // Side by side, the spacing of 24 and the progress pane come off the room as well. For a
    // stacked toolbar 400 wide the room is 368; a button of 210, the gap of 16 and a summary of
    // 180 need 406, so they wrap.
    const int room = width - margins.left() - margins.right() - (stacked ? 0 : 24 + kProgressWidth);
    // Counts the unwrapped gap of 16 even while wrapped, so the answer depends on the width and
    // the hints and not on the present arrangement. Otherwise the two could flip back and forth at
    // the limit.
    const bool wrap = room < button_->sizeHint().width() + 16 + summary_->sizeHint().width();
    if (wrap != wrapped_) {
        wrapped_ = wrap;
        actionRow_->setDirection(wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        actionRow_->setSpacing(wrap ? 12 : 16);
        // The height hints come from row_, so the parent layout has to ask for them again after
        // the actions change between one line and two.
        updateGeometry();
    }
    // The property is unset before the first pass, so that pass goes on to set direction, spacing
    // and pane width even when stacked_ already has the right value. Later calls stop here unless
    // the arrangement changes.
    if (stacked == stacked_ && progressPane_->property("laidOut").toBool()) return;
    stacked_ = stacked;
    updateGeometry();
    progressPane_->setProperty("laidOut", true);
    row_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    row_->setSpacing(stacked ? 16 : 24);
    if (stacked) {
        // Undoes setFixedWidth(), which sets both the minimum and the maximum, so that the stacked
        // pane can take the whole width.
        progressPane_->setMinimumWidth(0);
        progressPane_->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        progressPane_->setFixedWidth(kProgressWidth);
    }
}

void MultiFirmwareToolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(kMfRuleColor, 0.8), 1));
    p.setBrush(withOpacity(mfTheme(this).secondaryColor, 0.55));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// ---- table viewport ----

MultiFirmwareTableViewport::MultiFirmwareTableViewport(QWidget* parent)
    : KitTableViewport(kMinimumTableWidth, parent) {
    setObjectName(QStringLiteral("multiFirmwareTableScroll"));
}

// ---- content ----

MultiFirmwaresUpdateContent::MultiFirmwaresUpdateContent(ProviderContainer& container, QWidget* parent)
    : MultiFirmwaresUpdateContent(container.read(multiFirmwaresUpdateNotifierProvider).watch(), parent) {}

MultiFirmwaresUpdateContent::MultiFirmwaresUpdateContent(
    std::shared_ptr<MultiFirmwaresUpdateNotifier> notifier, QWidget* parent)
    : QWidget(parent), notifier_(std::move(notifier)) {
    // Builds the lasting parts: toolbar, messages, viewport and table header. The camera rows come
    // later, from applyViewModel(). The panel shares ownership of the notifier, so the notifier
    // lives at least as long as the panel.
    setObjectName(QStringLiteral("multiFirmwaresUpdateContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    // Turns null when the panel is destroyed. The callbacks below keep a copy and test it, since a
    // queued call may run after that.
    QPointer<MultiFirmwaresUpdateContent> self(this);
    toolbar_ = new MultiFirmwareToolbar(
        [self] {
            // Not awaited: the batch reports itself through the state.
            if (self) self->notifier_->startUpdate();
        },
        this);
    column->addWidget(toolbar_);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("multiFirmwareErrorMessage"));
    // Shows the message as it is written; by default a QLabel may take text with angle brackets
    // for markup.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #B32922;"));
    error_->setFont(mfFont(14, false));
    error_->hide();
    column->addWidget(error_);

    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("multiFirmwareEmptyMessage"));
    empty_->setStyleSheet(QStringLiteral("color: white;"));
    empty_->setFont(mfFont(14, false));
    column->addWidget(empty_);

    viewport_ = new MultiFirmwareTableViewport(this);
    // Has no parent yet; setWidget() below hands it to the viewport once its header and row layout
    // are in place.
    table_ = new MfTableFrame();
    table_->setObjectName(QStringLiteral("multiFirmwareDeviceTable"));
    auto* tableColumn = new QVBoxLayout(table_);
    // Leaves the frame's pixel free on each side. Children are painted after their parent, so the
    // header's filled background would cover the line.
    tableColumn->setContentsMargins(1, 1, 1, 1);
    tableColumn->setSpacing(0);

    header_ = new MfTableRow(false, table_);
    header_->setObjectName(QStringLiteral("multiFirmwareTableHeader"));
    header_->setAutoFillBackground(true);
    auto* headerRow = mfRowLayout(header_);
    headerCheckbox_ = new MultiFirmwareThemedCheckbox([self] {
        if (!self) return;
        // The choice is read at the tap and carried along, so a state change before the queued
        // call runs cannot turn a clear into a select. Queuing lets the check box finish its own
        // handler before the new state sets its value.
        const bool clear = self->viewModel_.toolbar.shouldClearSelection();
        QMetaObject::invokeMethod(
            self,
            [self, clear] {
                if (!self) return;
                if (clear) {
                    self->notifier_->clearSelection();
                } else {
                    self->notifier_->selectAllUpdatable();
                }
            },
            Qt::QueuedConnection);
    });
    headerCheckbox_->setObjectName(QStringLiteral("multiFirmwareSelectAllCheckbox"));
    mfSelectionCell(headerRow, headerCheckbox_);
    // The flex numbers have to match those buildRow() gives its cells, or the titles drift away
    // from their columns. The order matters too: applyColumnsToHeader() finds the cells by index,
    // with the status at 2.
    const QList<QPair<QString, int>> columns{
        {QStringLiteral("Device"), 34}, {QStringLiteral("Firmware"), 34}, {QStringLiteral("Status"), 26}};
    for (const auto& [title, flex] : columns) {
        headerCells_ << mfFlexCell(headerRow, new MfElidedLabel(title, 14, true, Qt::white), flex, 0,
                                   MultiFirmwareTableColumns::kRightRoom);
    }
    tableColumn->addWidget(header_);
    tableRows_ = new QVBoxLayout();
    tableRows_->setSpacing(0);
    tableColumn->addLayout(tableRows_);
    viewport_->setWidget(table_);
    // The columns follow the room the table is given.
    viewport_->installEventFilter(this);
    column->addWidget(viewport_);
    // Takes the height left over, so that a short table stays at the top under the toolbar.
    column->addStretch(1);

    bindTheme(this, [this](const ThemeColors& theme) {
        QPalette palette = header_->palette();
        palette.setColor(QPalette::Window, theme.secondaryColor);
        header_->setPalette(palette);
        // The toolbar takes theme colours while a view model is being set, so the present one is
        // set again to recolour the dot and the bar.
        toolbar_->setViewModel(viewModel_.toolbar, viewModel_.progress);
    });

    // The signal tells of later changes only, hence the direct call after it for the state as it
    // is now. With the panel as the connection's context, the connection ends when the panel is
    // destroyed.
    connect(notifier_.get(), &NotifierBase::changed, this,
            [this] { applyViewModel(MultiFirmwaresUpdateViewModel::fromState(notifier_->state())); });
    applyViewModel(MultiFirmwaresUpdateViewModel::fromState(notifier_->state()));
}

MultiFirmwaresUpdateContent::~MultiFirmwaresUpdateContent() = default;

// Brings the widgets in line with a new view model at the least cost: nothing when it equals the
// last one, single rows when only their contents differ, and the whole table when the columns or
// the list of cameras change. built_ lets the first call through even if the state gives a model
// equal to the default one.
void MultiFirmwaresUpdateContent::applyViewModel(const MultiFirmwaresUpdateViewModel& next) {
    if (built_ && next == viewModel_) return;
    // The new model is stored before anything else, because planColumns() and rebuildRows() read
    // viewModel_; the old one is kept for the comparisons below.
    const MultiFirmwaresUpdateViewModel previous = std::exchange(viewModel_, next);
    const bool first = !std::exchange(built_, true);

    if (first || previous.toolbar != next.toolbar || previous.progress != next.progress) {
        toolbar_->setViewModel(next.toolbar, next.progress);
        headerCheckbox_->setValue(next.toolbar.selectionValue());
        // One box serves both actions, so it stays enabled while either of them is allowed.
        headerCheckbox_->setEnabled(next.toolbar.selectAllAllowed || next.toolbar.clearAllowed);
        headerCheckbox_->setSemantics(next.toolbar.shouldClearSelection()
                                          ? QStringLiteral("Clear selected cameras")
                                          : QStringLiteral("Select all updatable cameras"));
    }
    error_->setVisible(next.errorMessage.has_value());
    error_->setText(next.errorMessage.value_or(QString()));
    empty_->setVisible(next.emptyMessage.has_value());
    empty_->setText(next.emptyMessage.value_or(QString()));
    viewport_->setVisible(next.hasRows());

    // Paths are compared in order, so an added, removed or moved camera leads to a full rebuild:
    // going from a, b to b, a counts as a change. The row-by-row update further down relies on
    // both lists matching index for index.
    QList<QString> before;
    QList<QString> after;
    for (const auto& r : previous.rows) before << r.devicePath;
    for (const auto& r : next.rows) after << r.devicePath;
    // Called outside the condition on purpose: after "first ||" it would be skipped on the first
    // run, and the rows would be built from unplanned columns.
    const bool replanned = planColumns();
    if (first || replanned || before != after || rowWidgets_.size() != next.rows.size()) {
        rebuildRows();
        return;
    }
    for (int i = 0; i < next.rows.size(); ++i) {
        // Unchanged rows keep their widgets. When one camera of eight makes progress, one row is
        // built anew and seven are left alone, provided the column plan stays the same.
        if (previous.rows.at(i) == next.rows.at(i)) continue;
        QWidget* old = rowWidgets_.at(i);
        QWidget* fresh = buildRow(next.rows.at(i));
        // Goes in at the old row's index and pushes that row one down; removing the old row
        // afterwards puts the following rows back in their places.
        tableRows_->insertWidget(i, fresh);
        fresh->show();
        rowWidgets_[i] = fresh;
        if (old) {
            // Its own controls may be the caller: let them finish first.
            tableRows_->removeWidget(old);
            old->hide();
            // Detached at once, as the deletion waits for the event loop. Until then the table
            // would hold two rows with the same object name, and a search by name could find the
            // old one.
            old->setParent(nullptr);
            old->deleteLater();
        }
    }
}

// Watches the viewport's resizes and lets the event pass on. Before the first view model there are
// no rows to plan for, so built_ is tested too.
bool MultiFirmwaresUpdateContent::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport_ && event->type() == QEvent::Resize && built_) {
        // After the resize itself: rows rebuilt inside it would be laid out at the old width.
        QPointer<MultiFirmwaresUpdateContent> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                // Rebuilds only if the plan came out different. A drag that queues many calls
                // therefore costs mostly measuring, and a resize caused by the rebuild itself ends
                // here once the plan is the same.
                if (self && self->planColumns()) self->rebuildRows();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Plans the columns for the stored rows and returns whether anything changed. The header is
// adjusted here, but the rows are left to the caller, who must rebuild them on true because their
// widths were fixed when they were built. The 32 in the fallback is the panel's margin of 16 on
// both sides.
bool MultiFirmwaresUpdateContent::planColumns() {
    // The room inside the table's frame; before the first layout, the panel's own width.
    const int room = viewport_->width() > 0 ? viewport_->width() : width() - 32;
    const MultiFirmwareTableColumns next =
        MultiFirmwareTableColumns::plan(MultiFirmwareTableColumns::measure(viewModel_.rows), room);
    if (next == columns_) return false;
    columns_ = next;
    applyColumnsToHeader();
    return true;
}

void MultiFirmwaresUpdateContent::applyColumnsToHeader() {
    // In the order in which the constructor made the header cells.
    const int widths[] = {columns_.device, columns_.firmware, columns_.status};
    for (int i = 0; i < headerCells_.size(); ++i) {
        QWidget* cell = headerCells_.at(i);
        cell->setMinimumWidth(widths[i]);
        // The right margin follows the plan (20 or 12), as it does for the row cells; the minimum
        // widths already include it.
        cell->layout()->setContentsMargins(0, 0, columns_.rightRoom, 0);
    }
    // With the status under the device's name the rows have no third cell. A hidden widget takes
    // no room in the layout, so the other two titles spread out as their columns do.
    headerCells_.at(2)->setVisible(columns_.statusBesideDevice);
}

// Replaces the row widgets with new ones made from viewModel_ and columns_, so both must be up to
// date before the call. Old rows are detached and deleted later, for the same reason as in
// applyViewModel(): one of their controls may still be running.
void MultiFirmwaresUpdateContent::rebuildRows() {
    for (const QPointer<QWidget>& row : rowWidgets_) {
        if (!row) continue;
        tableRows_->removeWidget(row);
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    rowWidgets_.clear();
    for (const auto& row : viewModel_.rows) {
        QWidget* widget = buildRow(row);
        tableRows_->addWidget(widget);
        // A child added to a parent that is already visible stays hidden until it is shown.
        widget->show();
        rowWidgets_ << widget;
    }
}

// Builds one camera's row from its view model and the present column plan. A row is not updated
// afterwards: a change in either means a new row, so the callbacks can hold values copied here.
// Its cells have to follow the header's order and flex numbers.
QWidget* MultiFirmwaresUpdateContent::buildRow(const MultiFirmwareCameraRowViewModel& vm) {
    QPointer<MultiFirmwaresUpdateContent> self(this);
    auto* row = new MfTableRow(true, table_);
    row->setObjectName(QStringLiteral("multiFirmwareRow:") + vm.devicePath);
    auto* layout = mfRowLayout(row);

    // Selection.
    const QString path = vm.devicePath;
    const bool selected = vm.selected;
    // The tap asks for the opposite of the value the row was built with; after a change of
    // selection a new row carries the new value. The call is queued because that change replaces
    // this row, and with it the check box whose handler is running.
    auto* box = new MultiFirmwareThemedCheckbox([self, path, selected] {
        if (!self) return;
        QMetaObject::invokeMethod(
            self,
            [self, path, selected] {
                if (self) self->notifier_->setRowSelected(path, !selected);
            },
            Qt::QueuedConnection);
    });
    box->setObjectName(QStringLiteral("multiFirmwareRowCheckbox:") + vm.devicePath);
    box->setValue(vm.selected ? MultiFirmwareSelectionValue::checked
                              : MultiFirmwareSelectionValue::unchecked);
    box->setEnabled(vm.checkboxEnabled);
    box->setSemantics(QStringLiteral("Select camera ") + vm.deviceName);
    mfSelectionCell(layout, box);

    // Device.
    const MultiFirmwareTableColumns& columns = columns_;
    auto* device = new QWidget();
    auto* deviceRow = new QHBoxLayout(device);
    deviceRow->setContentsMargins(0, 0, 0, 0);
    deviceRow->setSpacing(MultiFirmwareTableColumns::kIconGap);
    // The interface icon with its hover tooltip: large beside the names, or a mark beside the path.
    const auto interfaceIcon = [&vm, &columns](QWidget* parent) -> QWidget* {
        // Gives null for a camera without an interface icon, so both callers test the result
        // before adding it.
        if (!vm.interfaceIconName) return nullptr;
        const int side = columns.iconSide;
        QWidget* icon = SvgHelper::loadSvg(*vm.interfaceIconName, QColor(Qt::white), side, side);
        icon->setFixedSize(side, side);
        CustomHoverTooltipParams tip;
        tip.message = vm.interfaceLabel + QStringLiteral(" interface");
        tip.child = icon;
        tip.placement = CustomHoverTooltipPlacement::belowStart;
        tip.waitDurationMs = 0;
        auto* tooltip = new CustomHoverTooltip(tip, parent);
        tooltip->setObjectName(QStringLiteral("multiFirmwareInterfaceIcon"));
        tooltip->setAccessibleName(tip.message);
        return tooltip;
    };
    if (columns.statusBesideDevice) {
        // The icon and the gap after it are the part plan() adds to the device column in the wide
        // form. A row without an icon leaves that room to its name.
        if (QWidget* icon = interfaceIcon(device)) deviceRow->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto* names = new QWidget(device);
    names->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* nameColumn = new QVBoxLayout(names);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(2);
    // This stretch and the one at the end of the column share the spare height, which centres the
    // names beside the taller firmware cell.
    nameColumn->addStretch(1);
    // A name or path too long for the column keeps both ends and shows whole as a tooltip.
    auto* name = mfLabel(vm.deviceName, MultiFirmwareTableColumns::nameFont(), Qt::white, names);
    name->setObjectName(QStringLiteral("multiFirmwareRowName"));
    name->setElideMode(Qt::ElideMiddle);
    nameColumn->addWidget(name);
    auto* pathLabel =
        mfLabel(vm.devicePath, MultiFirmwareTableColumns::pathFont(), withOpacity(Qt::white, 0.72), names);
    pathLabel->setObjectName(QStringLiteral("multiFirmwareRowPath"));
    pathLabel->setElideMode(Qt::ElideMiddle);
    // Null in the wide form, where the icon was already placed beside the names, so that it
    // appears once in either arrangement.
    QWidget* icon = columns.statusBesideDevice ? nullptr : interfaceIcon(names);
    if (icon) {
        auto* pathRow = new QHBoxLayout();
        pathRow->setSpacing(4);
        pathRow->addWidget(icon, 0, Qt::AlignVCenter);
        pathRow->addWidget(pathLabel, 1);
        nameColumn->addLayout(pathRow);
    } else {
        nameColumn->addWidget(pathLabel);
    }
    if (!columns.statusBesideDevice) {
        nameColumn->addSpacing(4);
        nameColumn->addWidget(buildStatus(vm, names));
    }
    nameColumn->addStretch(1);
    deviceRow->addWidget(names, 1);
    mfFlexCell(layout, device, 34, columns.device, columns.rightRoom);

    // Firmware targets.
    auto* firmware = new QWidget();
    auto* targetColumn = new QVBoxLayout(firmware);
    targetColumn->setContentsMargins(0, 0, 0, 0);
    targetColumn->setSpacing(4);
    for (const MultiFirmwareTargetViewModel& target : vm.targets) {
        auto* line = new QWidget(firmware);
        const QString slotName =
            target.slot == MultiFirmwareTargetSlot::uvc ? QStringLiteral("uvc") : QStringLiteral("sensor");
        line->setObjectName(QStringLiteral("multiFirmwareTarget:") + vm.devicePath + QLatin1Char(':') +
                            slotName);
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 0, 0, 0);
        lineRow->setSpacing(0);
        auto* slot = new MfElidedLabel(target.slotLabel, 12, true, withOpacity(Qt::white, 0.72), line);
        // The same fixed width in both lines makes the cards of the two slots start at the same
        // place; plan() counts it in the firmware column.
        slot->setFixedWidth(MultiFirmwareTableColumns::kSlotLabel);
        lineRow->addWidget(slot);
        // The line ends here for an unsupported slot, without card, arrow or drop-down. measure()
        // skips such slots as well, so the two have to agree.
        if (!target.supported) {
            auto* na = new MfElidedLabel(QStringLiteral("N/A"), 13, false, Qt::white, line);
            na->setObjectName(QStringLiteral("multiFirmwareTargetUnsupported"));
            lineRow->addWidget(na, 1);
            targetColumn->addWidget(line);
            continue;
        }
        auto* card = new MfCurrentVersionCard(target.currentVersion, line);
        card->setMinimumWidth(columns.currentCard);
        // The card has stretch 2 against the target's 3: of 250 pixels for both, they get 100 and
        // 150 unless a planned minimum asks for more.
        lineRow->addWidget(card, 2);
        auto* arrow = new MfArrow(target.pendingTask, line);
        arrow->setFixedWidth(columns.arrow);
        lineRow->addWidget(arrow);
        QWidget* cell = nullptr;
        // While busy, the choice and the task's status are plain labels, so the target cannot be
        // changed from here. measure() counts the needs of both forms, so the columns keep their
        // widths when one replaces the other.
        if (target.busy) {
            cell = new QWidget(line);
            auto* busyColumn = new QVBoxLayout(cell);
            busyColumn->setContentsMargins(0, 0, 0, 0);
            busyColumn->setSpacing(0);
            auto* chosen =
                mfLabel(target.selectedLabel, MultiFirmwareTableColumns::busyTargetFont(), Qt::white, cell);
            chosen->setObjectName(QStringLiteral("multiFirmwareTargetBusyLabel"));
            busyColumn->addWidget(chosen);
            busyColumn->addWidget(mfLabel(target.taskStatusLabel, MultiFirmwareTableColumns::taskStatusFont(),
                                          withOpacity(Qt::white, 0.72), cell));
        } else {
            DropdownConfig config;
            config.items = target.optionLabels;
            config.selectedIndex = target.selectedIndex;
            config.hintText = target.hintText;
            config.isDisabled = target.locked;
            config.fieldFontSize = MultiFirmwareTableColumns::kTargetFontSize;
            // Copied, since the target is a reference into the view model passed in, which may be
            // gone by the time the user picks a version.
            const MultiFirmwareTargetSlot slotId = target.slot;
            auto* dropdown = new ThemedDropdown(
                config,
                [self, path, slotId](int index) {
                    if (!self) return;
                    // Queued like the check box: the new target changes the state, which may
                    // replace this row while the drop-down is still in its own handler.
                    QMetaObject::invokeMethod(
                        self,
                        [self, path, slotId, index] {
                            if (self) self->notifier_->selectTargetSlot(path, index, slotId);
                        },
                        Qt::QueuedConnection);
                },
                line);
            dropdown->setObjectName(QStringLiteral("multiFirmwareTargetDropdown"));
            dropdown->setFixedHeight(39);
            dropdown->setAccessibleName(target.semanticLabel);
            cell = dropdown;
        }
        // Set for the labels and the drop-down alike, so the target starts and ends at the same
        // place in both forms. The fixed vertical policy keeps the cell from growing with the row.
        cell->setMinimumWidth(columns.targetCell);
        cell->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        lineRow->addWidget(cell, 3);
        targetColumn->addWidget(line);
    }
    mfFlexCell(layout, firmware, 34, columns.firmware, columns.rightRoom);

    // In the compact form the status was already added under the path, so a cell here would show
    // it twice and take width that the plan does not count.
    if (columns.statusBesideDevice) {
        auto* status = new QWidget();
        auto* statusColumn = new QVBoxLayout(status);
        statusColumn->setContentsMargins(0, 0, 0, 0);
        statusColumn->addStretch(1);
        statusColumn->addWidget(buildStatus(vm, status));
        statusColumn->addStretch(1);
        mfFlexCell(layout, status, 26, columns.status, columns.rightRoom);
    }
    return row;
}

// The status text over its progress bar; under a narrow name it wraps onto further lines: a status
// may carry a reason and what to do about it (a bridge reset that failed after the flash).
QWidget* MultiFirmwaresUpdateContent::buildStatus(const MultiFirmwareCameraRowViewModel& vm,
                                                  QWidget* parent) {
    // Used for both places of the status, its own column and the room under the path; the parent
    // passed in decides which. Text and bar share one tone.
    auto* status = new QWidget(parent);
    auto* statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(4);
    const QColor tone = multiFirmwareStatusToneColor(vm.statusTone);
    auto* statusLabel = mfLabel(vm.statusLabel, MultiFirmwareTableColumns::statusFont(), tone, status);
    statusLabel->setObjectName(QStringLiteral("multiFirmwareRowStatus"));
    // A limit of six lines leaves room for a long reason without letting one camera stretch the
    // table without end.
    statusLabel->setMaximumLines(6);
    statusColumn->addWidget(statusLabel);
    auto* bar = new MultiFirmwareProgressBar(5, status);
    bar->setObjectName(QStringLiteral("multiFirmwareRowBar"));
    // The bar's track takes its colour from the panel's theme, because the parent passed in may
    // not have been placed in the table yet.
    bar->setValue(vm.progressFraction, tone, mfTheme(this).secondaryColor);
    statusColumn->addWidget(bar);
    return status;
}

}  // namespace zv

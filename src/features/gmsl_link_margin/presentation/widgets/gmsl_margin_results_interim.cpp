// Interim results: the page list and a plain results dialog, so the batch dialog can hand over
// before the charted results dialog is in this branch. The charted dialog's own sources replace
// this file.
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "features/gmsl_link_margin/presentation/notifiers/gmsl_margin_batch_state.h"
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_result_page_view_model.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_results_dialog.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/themed_text_button.h"

namespace zv {

// The label falls back in steps: the trimmed device name, else a number made from the row index,
// and then the simulated suffix goes on whichever was chosen.
GmslMarginResultPageViewModel GmslMarginResultPageViewModel::fromRow(const GmslMarginCameraRow& row) {
    GmslMarginResultPageViewModel page;
    page.devicePath = row.devicePath;
    const QString name = row.deviceName.trimmed();
    // The row index counts from 0 and the label from 1, so a blank or whitespace-only name at
    // index 0 shows as "Camera 1".
    page.label = name.isEmpty() ? QStringLiteral("Camera ") + QString::number(row.index + 1) : name;
    // The empty result only stands in when a caller passes a row without one;
    // gmslMarginResultPagesFromState filters such rows out first.
    page.result = row.result.value_or(GmslMarginResult{});
    page.isSimulated = row.isSimulatedResult;
    if (page.isSimulated) page.label += gmsl_margin_row_texts::kSimulatedSuffix;
    return page;
}

// Pages keep the row order but skip rows without a result, so a page index can differ from its row
// index. With rows A (no result), B and C, and C active, C becomes page 1.
GmslMarginResultPages gmslMarginResultPagesFromState(const GmslMarginBatchState& state) {
    GmslMarginResultPages out;
    for (const auto& row : state.rows) {
        if (row.result) out.pages.push_back(GmslMarginResultPageViewModel::fromRow(row));
    }
    // With no active device the initial index keeps its default.
    if (!state.activeResultDevicePath) return out;
    for (size_t i = 0; i < out.pages.size(); ++i) {
        // Matched by device path because skipped rows shift the positions. The first match wins;
        // if the active row has no result, nothing matches and the default index stays.
        if (out.pages[i].devicePath == *state.activeResultDevicePath) {
            out.initialIndex = static_cast<int>(i);
            break;
        }
    }
    return out;
}

namespace {

class GmslInterimResultsPanel : public QWidget {
public:
    // Builds the whole content once, one text line per page. The initial index only picks the line
    // drawn in the highlight colour; an index outside the list highlights none.
    GmslInterimResultsPanel(std::vector<GmslMarginResultPageViewModel> pages, int initialIndex)
        : pages_(std::move(pages)) {
        setObjectName(QStringLiteral("gmslMarginResultsDialog"));
        // Lets the area outside the rounded corners drawn in paintEvent show what lies behind the
        // panel.
        setAttribute(Qt::WA_TranslucentBackground);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 16, 24, 16);
        column->setSpacing(12);
        auto* title = new QLabel(QStringLiteral("GMSL Link Margin Results"), this);
        title->setStyleSheet(QStringLiteral("color: #224E73; font-size: 24px; font-weight: bold;"));
        column->addWidget(title, 0, Qt::AlignHCenter);
        for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
            const auto& page = pages_[static_cast<size_t>(i)];
            const auto mark = [](bool passes) { return passes ? QStringLiteral("PASS") : QStringLiteral("FAIL"); };
            // SER takes the reverse margin and DES the forward one, as in "Camera 1: SER 40 mV
            // PASS, DES 12 mV FAIL".
            auto* line = new QLabel(
                page.label + QStringLiteral(": SER ") + QString::number(page.result.reversePassMargin()) +
                    QStringLiteral(" mV ") + mark(page.result.reversePasses()) + QStringLiteral(", DES ") +
                    QString::number(page.result.forwardPassMargin()) + QStringLiteral(" mV ") +
                    mark(page.result.forwardPasses()),
                this);
            // The label holds a device name, and QLabel would otherwise render text that looks
            // like markup as rich text.
            line->setTextFormat(Qt::PlainText);
            line->setStyleSheet(i == initialIndex ? QStringLiteral("color: #F56323; font-size: 15px;")
                                                  : QStringLiteral("color: #224E73; font-size: 15px;"));
            column->addWidget(line);
        }
        ThemedTextButtonParams ok;
        ok.text = QStringLiteral("OK");
        ok.width = 200;
        ok.height = 45;
        ok.fontSize = 15;
        // The callback may outlive the panel; the guarded pointer then turns null and the press
        // does nothing.
        QPointer<QWidget> self(this);
        ok.onPressed = [self] {
            // Only an open route is popped, so a press after the route has closed cannot pop it
            // again.
            if (auto* route = self ? NavigatorRoute::of(self) : nullptr; route && route->isOpen()) {
                route->navigator()->pop(route);
            }
        };
        auto* button = new ThemedTextButton(ok, this);
        button->setObjectName(QStringLiteral("gmslResultsOkButton"));
        column->addWidget(button, 0, Qt::AlignRight);
    }
    // The width is fixed, while the height follows the layout and so grows with the number of
    // result lines.
    QSize sizeHint() const override { return {760, layout()->sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(0xF5, 0x63, 0x23), 3.5));
        // The 3.5 wide pen is centred on the outline, so an inset of half that, 1.75, keeps the
        // whole stroke inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1.75, 1.75, -1.75, -1.75), 12, 12);
    }

private:
    std::vector<GmslMarginResultPageViewModel> pages_;
};

// Drops the route's result so that callers get a plain task. The route task is taken by value,
// which keeps it alive in the coroutine while it is awaited.
QCoro::Task<void> gmslInterimResultsClosed(QCoro::Task<QVariant> route) { co_await std::move(route); }

// An already finished task for the case without a navigator, since showGmslMarginResultsDialog is
// no coroutine and must return one.
QCoro::Task<void> gmslInterimResultsNotShown() { co_return; }

}  // namespace

// The navigator lookup and the push happen during the call itself, before the caller awaits
// anything. The returned task ends when the pushed route's task does.
QCoro::Task<void> showGmslMarginResultsDialog(ProviderContainer&, QWidget* context,
                                              std::vector<GmslMarginResultPageViewModel> pages, int initialIndex) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return gmslInterimResultsNotShown();
    RouteOptions options;
    // A press outside leaves the results open; Escape or the OK button closes them.
    options.dismissOnPressOutside = false;
    options.dismissOnEscape = true;
    auto* panel = new GmslInterimResultsPanel(std::move(pages), initialIndex);
    return gmslInterimResultsClosed(navigator->push(panel, options));
}

}  // namespace zv

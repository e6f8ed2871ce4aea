/*
 * Shows the activity log as a toolbar with a count and a clear button above either a scrolling
 * list of tiles or an empty-state frame. The constructor builds the fixed parts once and
 * subscribes to the log. Each change of the log then leads to rebuild(), which reads the entries
 * again and replaces every tile. The clear button only empties the log; the display follows
 * through the same subscription. A tile is built from one entry and is not updated afterwards.
 */
#include "features/activity_log/presentation/widgets/activity_log_content.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/activity_log/presentation/widgets/line_height_text.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/kit_glyph_view.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {
// One line cut with an ellipsis when the space is short.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = contentsRect();
        // Only the painted text is shortened; text() still returns the full string.
        style()->drawItemText(&p, r, Qt::AlignLeft | Qt::AlignVCenter, palette(), true,
                              fontMetrics().elidedText(text(), Qt::ElideRight, r.width()), foregroundRole());
    }
};

QString rgba(QColor c, double opacity) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(int(opacity * 255 + 0.5));
}

QLabel* textLine(const QString& text, const QString& css, QWidget* parent, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    // Logged text may contain markup characters; plain text shows them literally instead of
    // letting QLabel guess at rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("QLabel { background: transparent; border: none; %1 }").arg(css));
    return l;
}

const QColor kText(0xB5, 0xCC, 0xD8);
}  // namespace

ActivityLogEntryTile::ActivityLogEntryTile(const UserEventLogEntry& entry, QWidget* parent)
    : QFrame(parent), entry_(entry) {
    setObjectName(QStringLiteral("activityLogEntryTile"));
    const QColor severity = userEventLogSeverityColor(entry.severity);
    // The selector uses the object name set above, so the border applies to the tile and does not
    // spread to the labels inside it.
    setStyleSheet(QStringLiteral("#activityLogEntryTile { border: 1px solid %1; background: transparent; }")
                      .arg(rgba(severity, 0.72)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(new KitGlyphView(userEventLogSeverityIcon(entry.severity), severity, 16, this), 0,
                   Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    auto* time =
        textLine(entry.timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss")),
                 QStringLiteral("color: %1; font-family: Inter; font-size: 11px;").arg(rgba(kText, 0.68)),
                 this, "activityLogEntryTime");
    // Undoes the wrapping that textLine() turns on, so the time stays on one line.
    time->setWordWrap(false);
    auto* source = new ElidedLabel(entry.source, this);
    source->setObjectName(QStringLiteral("activityLogEntrySource"));
    source->setTextFormat(Qt::PlainText);
    source->setStyleSheet(
        QStringLiteral("QLabel { background: transparent; border: none; color: %1; font-family: Inter; "
                       "font-size: 11px; font-weight: 700; }")
            .arg(severity.name()));
    source->setMinimumWidth(0);
    // With Ignored, the length of the source name does not affect the row's width. The label takes
    // what the time leaves over and cuts its text to fit, so a long name cannot widen the tile.
    source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(time);
    first->addWidget(source, 1);
    column->addLayout(first);

    const QString body = QStringLiteral("color: %1; font-family: Inter; font-size: 15px;").arg(kText.name());
    title_ =
        textLine(entry.title, body + QStringLiteral(" font-weight: 700;"), this, "activityLogEntryTitle");
    column->addWidget(title_);
    message_ = new LineHeightText(entry.message, TextStyle{15, 500, kText}.font(), kText, kLineHeight, this);
    message_->setObjectName(QStringLiteral("activityLogEntryMessage"));
    column->addWidget(message_);
    time_ = time;
    // An entry without details gets no widget at all; textLines() checks details_ for that reason.
    if (entry.details) {
        QColor faded = kText;
        faded.setAlphaF(0.78f);
        details_ =
            new LineHeightText(*entry.details, TextStyle{12, 400, faded}.font(), faded, kLineHeight, this);
        details_->setObjectName(QStringLiteral("activityLogEntryDetails"));
        column->addWidget(details_);
    }
    row->addLayout(column, 1);
}

// The width comes from the layout, but the height is fixed so that the number of entries does not
// change the size the panel asks for.
QSize ActivityLogContent::sizeHint() const { return {QWidget::sizeHint().width(), kHeight}; }

QStringList ActivityLogEntryTile::textLines() const {
    // Time and source share the first string, as they share a row: "12:30:05 camera", then title,
    // message and any details. The source comes from the entry, so it is complete even where the
    // label is cut.
    QStringList out{time_->text() + QLatin1Char(' ') + entry_.source, title_->text(), message_->text()};
    if (details_) out.append(details_->text());
    return out;
}

ActivityLogContent::ActivityLogContent(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), log_(container.read(userEventLogProvider)) {
    setObjectName(QStringLiteral("activityLogContent"));
    setAccessibleName(QStringLiteral("Activity log"));
    // At least kHeight; where its column has room to spare (two columns on a large window), the
    // panel gives it all of it and the list fills it.
    setMinimumHeight(kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    toolbar->addWidget(new KitGlyphView(QStringLiteral("receipt_long"), KitColors::accentOrange, 20, this));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("activityLogCount"));
    count_->setTextFormat(Qt::PlainText);
    TextStyle countStyle = AppTheme::contentStyle;
    countStyle.weight = 600;
    // The font sets size and weight, while the colour has to go through the style sheet below.
    count_->setFont(countStyle.font());
    count_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(countStyle.color.name()));
    toolbar->addWidget(count_, 1);
    clear_ = ButtonFactory::createSmallThemedTextButton({}, QStringLiteral("Clear"), false, this);
    clear_->setObjectName(QStringLiteral("activityLogClearButton"));
    clear_->setAccessibleName(QStringLiteral("Clear activity log"));
    toolbar->addWidget(clear_);
    column->addLayout(toolbar);

    empty_ = new QFrame(this);
    empty_->setObjectName(QStringLiteral("activityLogEmptyState"));
    empty_->setStyleSheet(
        QStringLiteral("#activityLogEmptyState { border: 1px solid %1; background: transparent; }")
            .arg(rgba(QColor(0x70, 0x7C, 0x8E), 0.45)));
    auto* emptyLayout = new QVBoxLayout(empty_);
    auto* emptyText =
        textLine(QStringLiteral("No recent activity yet."),
                 QStringLiteral("color: %1; font-family: Inter; font-size: 15px;").arg(rgba(kText, 0.72)),
                 empty_, "activityLogEmptyText");
    emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyText);
    // The empty frame and the list have the same stretch; as only one is visible at a time, it
    // takes all the room below the toolbar.
    column->addWidget(empty_, 1);

    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("activityLogEntryList"));
    list_->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so long texts wrap; with the horizontal bar off,
    // there would be no bar to reach anything wider.
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the width left for the tiles does not jump when the list grows past the
    // visible height.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollBar:vertical { width: 6px; background: transparent; }"
                       "QScrollBar::handle:vertical { background: rgba(255,255,255,120); border-radius: 3px; "
                       "min-height: 20px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"));
    // Created without a parent because setWidget() below takes ownership of it.
    listBody_ = new QWidget;
    listBody_->setObjectName(QStringLiteral("activityLogEntryListBody"));
    listBody_->setStyleSheet(QStringLiteral("#activityLogEntryListBody { background: transparent; }"));
    listLayout_ = new QVBoxLayout(listBody_);
    // The right margin keeps the tiles clear of the scroll bar.
    listLayout_->setContentsMargins(0, 0, 8, 0);
    listLayout_->setSpacing(8);
    list_->setWidget(listBody_);
    list_->viewport()->setAutoFillBackground(false);
    column->addWidget(list_, 1);

    // The old and new states are ignored, since rebuild() reads the log itself.
    log_.listen(this, [this](const UserEventLogState&, const UserEventLogState&) { rebuild(); });
    bindTheme(this, [this](const ThemeColors&) { update(); });
    // Shows entries recorded before this widget existed. It has to come last, because rebuild()
    // uses the count, button, frame and list created above.
    rebuild();
}

QString ActivityLogContent::countText(int count) {
    // Only exactly 1 is singular: "0 activity updates", "1 activity update", "2 activity updates".
    return QString::number(count) + QStringLiteral(" activity update") +
           (count == 1 ? QString() : QStringLiteral("s"));
}

// isHidden() reflects the explicit setVisible() call, so the answer is right even before the
// window is shown, when isVisible() would be false for both parts.
bool ActivityLogContent::isShowingEmptyState() const { return !empty_->isHidden(); }

QList<ActivityLogEntryTile*> ActivityLogContent::tiles() const {
    // Looks at direct children only, which is where rebuild() puts the tiles; they come in the
    // order created, newest first.
    return listBody_->findChildren<ActivityLogEntryTile*>(Qt::FindDirectChildrenOnly);
}

void ActivityLogContent::rebuild() {
    const auto& entries = log_.entries();
    count_->setText(countText(int(entries.size())));

    // Works on a copy of the button's parameters, so everything but the press handler is carried
    // over. An empty log gets an empty handler, as there is nothing to clear.
    ThemedTextButtonParams p = clear_->params();
    if (entries.isEmpty()) {
        p.onPressed = {};
    } else {
        p.onPressed = [this] { log_.clear(); };
    }
    clear_->setParams(std::move(p));
    clear_->setAccessibleName(QStringLiteral("Clear activity log"));

    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        // Taking an item out of the layout does not delete its widget, which still belongs to
        // listBody_. Deleting it at once, not later, keeps tiles() from returning old tiles beside
        // the new ones. The stretch at the end has no widget, hence the check.
        if (QWidget* w = item->widget()) delete w;
        delete item;
    }
    for (const auto& e : entries) listLayout_->addWidget(new ActivityLogEntryTile(e, listBody_));
    // Takes up the spare height so that a few tiles stay at the top at their own size. It is
    // removed with the tiles on the next rebuild, so it has to be added each time.
    listLayout_->addStretch();

    // These two calls use opposite conditions, so exactly one of the two parts is shown.
    empty_->setVisible(entries.isEmpty());
    list_->setVisible(!entries.isEmpty());
}

}  // namespace zv

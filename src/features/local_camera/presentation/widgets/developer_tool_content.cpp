/*
 * Builds a panel where the user types I2C commands, sends them to a shared controller and reads
 * the outcome on a coloured card. Run or Ctrl+Enter passes the trimmed text to the controller, and
 * the outcome comes back only as a state change, which the listener turns into new button settings
 * and a rebuilt result area. The widget keeps no copy of the results: copying and theme changes
 * read the controller's state again. The constructor creates the fixed child widgets before it
 * connects the listener and the theme, because both callbacks write to those children.
 */
#include "features/local_camera/presentation/widgets/developer_tool_content.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/local_camera/presentation/providers/i2c_controller.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/kit_glyph_view.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {

// These two stay the same under any theme; only the success card takes its fill from the theme.
const QColor kErrorRed(0xD9, 0x53, 0x4F);
const QColor kWarningAmber(0xC7, 0x7C, 0x02);

// Style sheet text for a colour with its own opacity; any alpha already in the colour is ignored.
// The alpha is written on the 0 to 255 scale and rounded by adding a half: 0.18 gives 45.9 + 0.5,
// cut to 46.
QString rgba(const QColor& c, double opacity) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(int(opacity * 255 + 0.5));
}

QFont monospace(int pixelSize) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The hint steers font matching towards another fixed-width family if the system one cannot be
    // used.
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}

// Plain text is forced because a QLabel otherwise guesses the format, and controller output that
// looks like markup would be rendered instead of shown as it is.
QLabel* plainLabel(const QString& text, QWidget* parent, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A result card: icon and label on top, the selectable monospaced text below.
QFrame* makeCard(const char* name, const QString& glyph, const QString& label, const QString& text,
                 const QColor& color, double fillOpacity, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QString::fromLatin1(name));
    // The object name selector keeps the fill and border on the card itself, so the child labels
    // do not pick them up. An opacity above 0.5 counts as a filled card and gets a clearly lighter
    // border (factor 220); factor 100 leaves the colour unchanged for tinted cards.
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                            .arg(card->objectName(), rgba(color, fillOpacity),
                                 color.lighter(fillOpacity > 0.5 ? 220 : 100).name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    // On a filled card the icon is white; on a tinted one it takes the card's colour, lightened.
    top->addWidget(
        new KitGlyphView(glyph, fillOpacity > 0.5 ? QColor(Qt::white) : color.lighter(160), 18, card));
    auto* title = plainLabel(label, card, "developerToolResultLabel");
    // This is a copy, so the heavier weight does not reach the shared style.
    TextStyle style = AppTheme::contentWhite;
    style.weight = 700;
    title->setFont(style.font());
    title->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; border: none; }"));
    top->addWidget(title, 1);
    column->addLayout(top);
    auto* body = plainLabel(text, card, "developerToolResultText");
    body->setFont(monospace(13));
    // Long lines have to wrap, since the surrounding scroll area never shows a horizontal bar.
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->setCursor(Qt::IBeamCursor);
    body->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; border: none; }"));
    column->addWidget(body);
    return card;
}

}  // namespace

// Returns the failed lines first and the total second. A line counts as failed only if it holds
// the exact marker, including the spaces, capitals and semicolon; three lines with one marker give
// {1, 3}. The split keeps blank lines, so they add to the total, and an empty text gives {0, 1}.
std::pair<int, int> DeveloperToolContent::failedLineCount(const QString& result) {
    const QStringList lines = result.split(QLatin1Char('\n'));
    int failed = 0;
    for (const QString& line : lines) {
        if (line.contains(QLatin1String(" -> FALSE;"))) ++failed;
    }
    return {failed, int(lines.size())};
}

// The label shows this as plain text in a fixed-width font, so the line breaks and two-space
// indents written here are the whole layout.
QString DeveloperToolContent::usageText() {
    return QStringLiteral(
        "I2C Command Usage:\n"
        "\n"
        "GenI2CRead: GR, (slvaddr), (reglen), (regaddr), (datalen)\n"
        "  Example: GR, 0x48, 1, 0x00, 2\n"
        "\n"
        "GenI2CWrite: GW, (slvaddr), (reglen), (regaddr), (datalen), (data)\n"
        "  Example: GW, 0x48, 1, 0x00, 2, 0x10, 0x20\n"
        "\n"
        "SensorRegisterRead: SR, (sid), (addr)\n"
        "  Example: SR, 1, 0x1000\n"
        "\n"
        "SensorRegisterWrite: SW, (sid), (addr), (data)\n"
        "  Example: SW, 1, 0x1000, 0x1234\n"
        "\n"
        "AP1302I2CRead: AR, (regaddr)\n"
        "  Example: AR, 0x1000\n"
        "\n"
        "AP1302I2CWrite: AW, (regaddr), (data)\n"
        "  Example: AW, 0x1000, 0x1234\n"
        "\n"
        "Multi-line Commands:\n"
        "- Each line = one command\n"
        "- Commands execute from top to bottom\n"
        "- Empty lines are ignored\n"
        "- Example:\n"
        "  SR, 1, 0x3100\n"
        "  SW, 1, 0x3100, 0x1234\n"
        "  AR, 0x1000\n");
}

// Serves as placeholder text only: it shows while the field is empty and is not part of what run()
// reads, so these sample commands cannot be executed by pressing Run.
QString DeveloperToolContent::hintText() {
    return QStringLiteral(
        "Enter I2C commands (one per line):\n"
        "\n"
        "SR, 1, 0x3100\n"
        "SW, 1, 0x3100, 0x1234\n"
        "AR, 0x1000\n"
        "\n"
        "Each line = one command, executed from top to bottom");
}

DeveloperToolContent::DeveloperToolContent(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), controller_(container.readShared(i2cControllerProvider)) {
    setObjectName(QStringLiteral("developerToolContent"));
    setAccessibleName(QStringLiteral("Developer Tool"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Labels made here are also recorded in headings_, which is how applyTheme finds them; a
    // heading created another way must be appended by hand or it stays unstyled.
    auto heading = [this](const QString& text, const char* name) {
        auto* l = plainLabel(text, this, name);
        headings_.append(l);
        return l;
    };

    // Usage help.
    usageBox_ = new QFrame(this);
    usageBox_->setObjectName(QStringLiteral("developerToolUsageBox"));
    auto* usageColumn = new QVBoxLayout(usageBox_);
    usageColumn->setContentsMargins(12, 10, 12, 10);
    usageColumn->setSpacing(6);
    auto* usageTop = new QHBoxLayout;
    usageTop->setSpacing(8);
    usageTop->addWidget(
        new KitGlyphView(QStringLiteral("info_outline"), KitColors::accentOrange, 18, usageBox_));
    auto* usageHeading =
        plainLabel(QStringLiteral("I2C Command Usage"), usageBox_, "developerToolUsageHeading");
    // Appended by hand because this label's parent is the usage box, while the lambda above
    // parents its labels to the panel.
    headings_.append(usageHeading);
    usageTop->addWidget(usageHeading, 1);
    usageColumn->addLayout(usageTop);
    usage_ = plainLabel(usageText(), usageBox_, "developerToolUsageText");
    usage_->setFont(monospace(12));
    usage_->setWordWrap(true);
    usage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    usageColumn->addWidget(usage_);
    column->addWidget(usageBox_);

    // Command input.
    column->addWidget(heading(QStringLiteral("Command Input"), "developerToolInputHeading"));
    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("developerToolCommandField"));
    field_->setAccessibleName(QStringLiteral("I2C commands"));
    field_->setPlaceholderText(hintText());
    field_->setFont(monospace(13));
    // Tab moves the focus on to the next control instead of typing a tab character, so the
    // keyboard can leave the field.
    field_->setTabChangesFocus(true);
    // Without wrapping, one visible row is exactly one command line.
    field_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Lets eventFilter see key presses before the editor acts on them, which the Ctrl+Enter
    // shortcut depends on.
    field_->installEventFilter(this);
    // Five lines of text; the hint's last lines scroll out of view like typed ones would.
    const int lineHeight = QFontMetrics(field_->font()).lineSpacing();
    // Document margins, the style sheet's padding (4) and border (1) on both sides.
    field_->setFixedHeight(lineHeight * 5 + 2 * int(field_->document()->documentMargin()) + 2 * (4 + 1) + 6);
    inputRow->addWidget(field_, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    ButtonThemedTextOptions runOptions;
    runOptions.leadingIcon = QStringLiteral("play_arrow");
    runOptions.width = 120;
    runOptions.height = 36;
    // The label, icon and handler given here are only the starting values; applyState replaces
    // them whenever the controller's state changes. The width and height are left as set here.
    run_ = ButtonFactory::createThemedTextButton([this] { run(); }, QStringLiteral("Run"), runOptions, this);
    run_->setObjectName(QStringLiteral("developerToolRunButton"));
    ButtonThemedTextOptions clearOptions;
    clearOptions.leadingIcon = QStringLiteral("clear");
    clearOptions.width = 120;
    clearOptions.height = 36;
    // Empties the command field only; the results have their own button.
    clear_ = ButtonFactory::createThemedTextButton([this] { field_->clear(); }, QStringLiteral("Clear"),
                                                   clearOptions, this);
    clear_->setObjectName(QStringLiteral("developerToolClearButton"));
    buttons->addWidget(run_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    inputRow->addLayout(buttons);
    column->addLayout(inputRow);

    // Results.
    auto* resultHeader = new QHBoxLayout;
    resultHeader->setSpacing(8);
    resultHeader->addWidget(heading(QStringLiteral("Execution Results"), "developerToolResultsHeading"), 1);
    ButtonThemedTextOptions copyOptions;
    copyOptions.leadingIcon = QStringLiteral("content_copy");
    copyOptions.height = 32;
    copy_ = ButtonFactory::createThemedTextButton([this] { copyResults(); }, QStringLiteral("Copy"),
                                                  copyOptions, this);
    copy_->setObjectName(QStringLiteral("developerToolCopyButton"));
    ButtonThemedTextOptions clearResultsOptions;
    clearResultsOptions.height = 32;
    // Nothing is removed here directly. The controller drops its result, and the cards and buttons
    // follow when the listener receives the new state.
    clearResults_ = ButtonFactory::createThemedTextButton(
        [this] { controller_->clearResult(); }, QStringLiteral("Clear Results"), clearResultsOptions, this);
    clearResults_->setObjectName(QStringLiteral("developerToolClearResultsButton"));
    resultHeader->addWidget(copy_);
    resultHeader->addWidget(clearResults_);
    column->addLayout(resultHeader);

    resultArea_ = new QScrollArea(this);
    resultArea_->setObjectName(QStringLiteral("developerToolResultArea"));
    // The fixed height keeps long output from growing the panel; the excess scrolls inside.
    resultArea_->setFixedHeight(kResultAreaHeight);
    resultArea_->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so wrapped card text reflows when the panel is
    // resized.
    resultArea_->setWidgetResizable(true);
    resultArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultArea_->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollBar:vertical { width: 6px; background: transparent; }"
                       "QScrollBar::handle:vertical { background: rgba(255,255,255,120); border-radius: 3px; "
                       "min-height: 20px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"));
    // Created without a parent because setWidget below hands its ownership to the scroll area.
    resultBody_ = new QWidget;
    resultBody_->setObjectName(QStringLiteral("developerToolResultBody"));
    resultBody_->setStyleSheet(QStringLiteral("#developerToolResultBody { background: transparent; }"));
    resultLayout_ = new QVBoxLayout(resultBody_);
    resultLayout_->setContentsMargins(0, 0, 8, 0);
    // The body already has its layout at this point, as QScrollArea expects of a widget it is
    // given.
    resultArea_->setWidget(resultBody_);
    resultArea_->viewport()->setAutoFillBackground(false);
    column->addWidget(resultArea_);

    // The previous state is ignored because the view is derived wholly from the new one.
    controller_->listen(
        this, [this](const I2CControllerState&, const I2CControllerState& next) { applyState(next); });
    bindTheme(this, [this](const ThemeColors& colors) { applyTheme(colors); });
    // A shared controller may already hold a result or a running command when the panel is built,
    // so the current state is applied once without waiting for a change.
    applyState(controller_->state());
}

// Both the button and the Ctrl+Enter shortcut end up here. The shortcut does not go through the
// button's handler, so clearing that handler does not stop it; the isExecuting check is what
// refuses a second run. Text made only of whitespace is trimmed to nothing and is not sent.
void DeveloperToolContent::run() {
    if (controller_->state().isExecuting) return;
    const QString text = field_->toPlainText().trimmed();
    if (text.isEmpty()) return;
    // The run reports through the controller's state; the task finishes on its own.
    controller_->executeCommand(text);
}

void DeveloperToolContent::copyResults() {
    const auto& s = controller_->state();
    // The error takes precedence over the result, in the same order as rebuildResult, so the
    // copied text matches the card on screen apart from the added prefix.
    const QString text = !s.lastError.isEmpty() ? QStringLiteral("Error: ") + s.lastError : s.lastResult;
    // Leaving early keeps the clipboard's present content and avoids a success message for
    // nothing.
    if (text.isEmpty()) return;
    QGuiApplication::clipboard()->setText(text);
    SnackbarService::showSuccess(this, QStringLiteral("Results copied to clipboard"));
}

bool DeveloperToolContent::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Testing the modifier as a bit lets Ctrl+Shift+Enter count as well, while plain Enter
        // still falls through and starts a new line.
        if (enter && (key->modifiers() & Qt::ControlModifier)) {
            run();
            // The key is consumed even when run() declines to start, so the shortcut does not
            // reach the editor.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the buttons and the result area in line with one controller state. It can be called
// repeatedly with the same state.
void DeveloperToolContent::applyState(const I2CControllerState& state) {
    // Starting from the button's current parameters preserves its size. It also means values from
    // the last call are still present, so text, icon and handler must be set in both branches; a
    // field left out of one would keep the other branch's value.
    ThemedTextButtonParams p = run_->params();
    if (state.isExecuting) {
        p.text = QStringLiteral("Executing...");
        p.leadingIcon.clear();
        // The handler is empty during a run and is restored by the other branch once the
        // controller stops executing.
        p.onPressed = {};
    } else {
        p.text = QStringLiteral("Run");
        p.leadingIcon = QStringLiteral("play_arrow");
        p.onPressed = [this] { run(); };
    }
    run_->setParams(std::move(p));

    // Copy and Clear Results appear only when there is something for them to act on.
    const bool shown = !state.lastResult.isEmpty() || !state.lastError.isEmpty();
    copy_->setVisible(shown);
    clearResults_->setVisible(shown);
    rebuildResult(state);
}

// Throws away the present view and builds one of four: the error card, the success card, the
// warning card or the placeholder. An error wins over a result if the state holds both.
void DeveloperToolContent::rebuildResult(const I2CControllerState& state) {
    // takeAt only detaches the layout item, and the widget would remain a visible child of the
    // body, so both are deleted. The trailing stretch has no widget. From here until one of the
    // branches below assigns it, resultView_ must not be used, as the view it pointed to is gone.
    while (QLayoutItem* item = resultLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) delete w;
        delete item;
    }
    const ThemeColors& colors = ThemeProvider::of(this)->currentTheme();
    if (!state.lastError.isEmpty()) {
        // At 0.18 the card falls under makeCard's 0.5 limit and gets the tinted look; the 0.9
        // cards below get the filled one.
        resultView_ = makeCard("developerToolErrorCard", QStringLiteral("error_outline"),
                               QStringLiteral("Error"), state.lastError, kErrorRed, 0.18, resultBody_);
    } else if (!state.lastResult.isEmpty()) {
        const auto [failed, total] = failedLineCount(state.lastResult);
        // Success means that no line carries the failure marker, not that a positive marker was
        // found.
        if (failed == 0) {
            resultView_ =
                makeCard("developerToolSuccessCard", QStringLiteral("check_circle"),
                         QStringLiteral("Success"), state.lastResult, colors.primaryColor, 0.9, resultBody_);
        } else {
            // With two lines and one marker the title reads "1 of 2 commands failed"; a total of
            // one switches to the singular.
            resultView_ =
                makeCard("developerToolWarningCard", QStringLiteral("warning"),
                         QStringLiteral("%1 of %2 %3 failed")
                             .arg(failed)
                             .arg(total)
                             .arg(total == 1 ? QStringLiteral("command") : QStringLiteral("commands")),
                         state.lastResult, kWarningAmber, 0.9, resultBody_);
        }
    } else {
        auto* placeholder = new QFrame(resultBody_);
        placeholder->setObjectName(QStringLiteral("developerToolPlaceholder"));
        placeholder->setStyleSheet(
            QStringLiteral("#developerToolPlaceholder { border: 1px dashed %1; border-radius: 8px; "
                           "background: transparent; }")
                .arg(rgba(QColor(0x70, 0x7C, 0x8E), 0.6)));
        auto* l = new QVBoxLayout(placeholder);
        l->setContentsMargins(12, 24, 12, 24);
        l->setSpacing(8);
        const QColor muted(0xB5, 0xCC, 0xD8);
        // This stretch and the one at the end share the spare height, which centres the icon and
        // texts vertically.
        l->addStretch(1);
        l->addWidget(new KitGlyphView(QStringLiteral("code"), muted, 36, placeholder), 0, Qt::AlignHCenter);
        auto* first = plainLabel(QStringLiteral("No commands executed yet"), placeholder,
                                 "developerToolPlaceholderTitle");
        TextStyle titleStyle = AppTheme::contentStyle;
        titleStyle.weight = 600;
        first->setFont(titleStyle.font());
        first->setStyleSheet(QStringLiteral("QLabel { color: %1; border: none; }").arg(muted.name()));
        first->setAlignment(Qt::AlignCenter);
        auto* second = plainLabel(QStringLiteral("Enter an I2C command above and click Run"), placeholder,
                                  "developerToolPlaceholderHint");
        TextStyle hintStyle = AppTheme::contentStyle;
        hintStyle.size = 13;
        second->setFont(hintStyle.font());
        second->setStyleSheet(QStringLiteral("QLabel { color: %1; border: none; }").arg(rgba(muted, 0.7)));
        second->setAlignment(Qt::AlignCenter);
        l->addWidget(first);
        l->addWidget(second);
        l->addStretch(1);
        // Slightly less than the fixed height of the scroll area, so the box nearly fills it
        // without needing to scroll.
        placeholder->setMinimumHeight(kResultAreaHeight - 8);
        resultView_ = placeholder;
    }
    resultLayout_->addWidget(resultView_);
    // Takes up the spare height below, so a short card stays at the top at its natural size.
    resultLayout_->addStretch(1);
}

// Rewrites the style sheets that contain theme colours. The colours are baked into the strings, so
// a theme change has to come through here to be seen.
void DeveloperToolContent::applyTheme(const ThemeColors& colors) {
    usageBox_->setStyleSheet(QStringLiteral("#developerToolUsageBox { background: %1; border: 1px solid %2; "
                                            "border-radius: 8px; }")
                                 .arg(rgba(colors.overlayColor, 0.35), rgba(colors.accentColor, 0.55)));
    usage_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; border: none; }")
                              .arg(rgba(colors.textColor, 0.85)));
    TextStyle headingStyle = AppTheme::contentStyle;
    headingStyle.weight = 700;
    for (QLabel* h : headings_) {
        h->setFont(headingStyle.font());
        h->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; border: none; }")
                             .arg(colors.textColor.name()));
    }
    // The 4px padding and 1px border are counted in the field's fixed height in the constructor,
    // so a change to either must be made in both places. The focus border is also 1px, which keeps
    // the text from shifting on focus.
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                         "border-radius: 6px; padding: 4px; selection-background-color: %4; }"
                                         "QPlainTextEdit:focus { border: 1px solid %5; }")
                              .arg(rgba(colors.overlayColor, 0.45), colors.textColor.name(),
                                   rgba(colors.buttonColor, 0.9), colors.buttonHoverColor.name(),
                                   KitColors::accentOrange.name()));
    QPalette pal = field_->palette();
    // The hint gets its own half-transparent colour through the palette, to set it apart from
    // typed text, which takes the theme's text colour.
    pal.setColor(QPalette::PlaceholderText, QColor(0xB5, 0xCC, 0xD8, 140));
    field_->setPalette(pal);
    // The cards fix their colours when they are created, so they are built again from the
    // unchanged controller state.
    rebuildResult(controller_->state());
}

}  // namespace zv

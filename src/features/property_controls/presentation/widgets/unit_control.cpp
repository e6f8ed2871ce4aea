/*
 * Shows live readings on one line and lets the user pick a time unit. The chooser keeps no unit of
 * its own: a pick goes to the notifier, and its change comes back through the listener, which
 * fills the dropdown again. Each read-out turns its inputs into text with textFor and hands that
 * to setReadout, which sets font, colour, text and tooltip. Painting and resizing then cut the
 * text to the current width, while text() keeps the whole.
 */
#include "features/property_controls/presentation/widgets/unit_control.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>

#include "core/di/provider_container.h"
#include "features/property_controls/presentation/providers/time_unit_notifier.h"
#include "features/property_controls/presentation/theme/control_mode_theme.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

TextStyle readoutStyle(bool error) {
    return error ? ControlModeTheme::realtimeValueStyle().withColor(ControlModeTheme::error)
                 : ControlModeTheme::realtimeValueStyle();
}

}  // namespace

// QLabel would ask for the width of its whole text and keep the row from shrinking. Asking for no
// more than the ellipsis lets the layout squeeze the read-out; the height stays the label's own.
QSize LiveReadout::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 2,
            QLabel::minimumSizeHint().height()};
}

QString LiveReadout::shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, width()); }

void LiveReadout::setReadout(const QString& text, bool error) {
    const TextStyle style = readoutStyle(error);
    // Plain text keeps markup characters in a message literal, so the measured text is also the
    // painted one.
    setTextFormat(Qt::PlainText);
    setFont(style.font());
    setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    setText(text);
    // Comes last because the cut is measured with the new font and the new text.
    updateToolTip();
}

void LiveReadout::paintEvent(QPaintEvent* event) {
    // Text that fits is left to QLabel. Otherwise the cut text is drawn here with the label's own
    // font, colour and alignment, because setting it with setText would lose the whole text.
    if (fontMetrics().horizontalAdvance(text()) <= width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(rect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void LiveReadout::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // A new width can cut the text or make it fit again, so the tooltip has to follow.
    updateToolTip();
}

// An empty tooltip shows nothing, so one appears only while the text is cut.
void LiveReadout::updateToolTip() { setToolTip(shownText() == text() ? QString() : text()); }

// The notifier is held by reference and must outlive this widget. The dropdown starts with an
// empty configuration and is filled by applyConfig at the end.
UnitControl::UnitControl(ProviderContainer& container, const QString& unitKey, int width, bool disabled,
                         QWidget* parent)
    : QWidget(parent),
      notifier_(container.read(timeUnitNotifierProvider, unitKey)),
      width_(width),
      disabled_(disabled),
      dropdown_(new ThemedDropdown(
          DropdownConfig{}, [this](int index) { notifier_.setUnitByIndex(index); }, this)) {
    setObjectName(QStringLiteral("unitControl"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dropdown_);
    // The units passed in are ignored: applyConfig reads the notifier's current state, so the
    // constructor, the listener and setDisabledChooser share one path.
    notifier_.listen(this, [this](TimeUnit, TimeUnit) { applyConfig(); });
    applyConfig();
}

void UnitControl::setDisabledChooser(bool disabled) {
    disabled_ = disabled;
    applyConfig();
}

void UnitControl::applyConfig() {
    DropdownConfig config;
    config.items = TimeUnits::symbols();
    // The index must count in the order of symbols(), since a pick comes back as such an index
    // through setUnitByIndex.
    config.selectedIndex = TimeUnits::index(notifier_.state());
    config.hintText = QStringLiteral("Unit");
    config.isDisabled = disabled_;
    config.width = width_;
    dropdown_->setConfig(config);
}

UnitValueDisplay::UnitValueDisplay(std::optional<int> value, TimeUnit unit,
                                   const std::optional<QString>& errorMessage, QWidget* parent)
    : LiveReadout(parent) {
    setObjectName(QStringLiteral("exposureReadout"));
    setContent(value, unit, errorMessage);
}

void UnitValueDisplay::setContent(std::optional<int> value, TimeUnit unit,
                                  const std::optional<QString>& errorMessage) {
    // The presence of a message decides the colour, so an empty message still gives a red "Error:
    // ".
    setReadout(textFor(value, unit, errorMessage), errorMessage.has_value());
}

QString UnitValueDisplay::textFor(std::optional<int> value, TimeUnit unit,
                                  const std::optional<QString>& errorMessage) {
    if (errorMessage) return QStringLiteral("Error: ") + *errorMessage;
    // An error wins over a value. Only a missing value gives the dashes; 0 is shown as a number.
    if (!value) return QStringLiteral("--");
    // Divides as double to keep the fraction: 1500 with a divisor of 1000 gives 1.5. The shortest
    // format below adds no trailing zeros, so 2000 gives "2".
    const double shown = static_cast<double>(*value) / TimeUnits::divisor(unit);
    return QString::number(shown, 'f', QLocale::FloatingPointShortest) + QLatin1Char(' ') +
           TimeUnits::symbol(unit);
}

SimpleValueDisplay::SimpleValueDisplay(std::optional<int> value, const std::optional<QString>& errorMessage,
                                       QWidget* parent)
    : LiveReadout(parent) {
    setObjectName(QStringLiteral("gainReadout"));
    setContent(value, errorMessage);
}

void SimpleValueDisplay::setContent(std::optional<int> value, const std::optional<QString>& errorMessage) {
    setReadout(textFor(value, errorMessage), errorMessage.has_value());
}

// Same order as the exposure text: error first, then dashes, then the number, here without unit or
// scaling.
QString SimpleValueDisplay::textFor(std::optional<int> value, const std::optional<QString>& errorMessage) {
    if (errorMessage) return QStringLiteral("Error: ") + *errorMessage;
    if (!value) return QStringLiteral("--");
    return QString::number(*value);
}

}  // namespace zv

#include "features/property_controls/presentation/widgets/unit_control.h"

#include <QHBoxLayout>
#include <QLocale>

#include "core/di/provider_container.h"
#include "features/property_controls/presentation/providers/time_unit_notifier.h"
#include "features/property_controls/presentation/theme/control_mode_theme.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv {

namespace {

void styleReadout(QLabel* label, bool error) {
    const TextStyle style = error ? ControlModeTheme::realtimeValueStyle().withColor(ControlModeTheme::error)
                                  : ControlModeTheme::realtimeValueStyle();
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
}

}  // namespace

UnitControl::UnitControl(ProviderContainer& container, const QString& unitKey, int width, bool disabled,
                         QWidget* parent)
    : QWidget(parent),
      notifier_(container.readShared(timeUnitNotifierProvider, unitKey)),
      width_(width),
      disabled_(disabled),
      dropdown_(new ThemedDropdown(
          DropdownConfig{}, [this](int index) { notifier_->setUnitByIndex(index); }, this)) {
    setObjectName(QStringLiteral("unitControl"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dropdown_);
    notifier_->listen(this, [this](TimeUnit, TimeUnit) { applyConfig(); });
    applyConfig();
}

void UnitControl::setDisabledChooser(bool disabled) {
    disabled_ = disabled;
    applyConfig();
}

void UnitControl::applyConfig() {
    DropdownConfig config;
    config.items = TimeUnits::symbols();
    config.selectedIndex = TimeUnits::index(notifier_->state());
    config.hintText = QStringLiteral("Unit");
    config.isDisabled = disabled_;
    config.width = width_;
    dropdown_->setConfig(config);
}

UnitValueDisplay::UnitValueDisplay(std::optional<int> value, TimeUnit unit,
                                   const std::optional<QString>& errorMessage, QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("exposureReadout"));
    setContent(value, unit, errorMessage);
}

void UnitValueDisplay::setContent(std::optional<int> value, TimeUnit unit,
                                  const std::optional<QString>& errorMessage) {
    styleReadout(this, errorMessage.has_value());
    setText(textFor(value, unit, errorMessage));
}

QString UnitValueDisplay::textFor(std::optional<int> value, TimeUnit unit,
                                  const std::optional<QString>& errorMessage) {
    if (errorMessage) return QStringLiteral("Error: ") + *errorMessage;
    if (!value) return QStringLiteral("--");
    const double shown = static_cast<double>(*value) / TimeUnits::divisor(unit);
    return QString::number(shown, 'f', QLocale::FloatingPointShortest) + QLatin1Char(' ') +
           TimeUnits::symbol(unit);
}

SimpleValueDisplay::SimpleValueDisplay(std::optional<int> value, const std::optional<QString>& errorMessage,
                                       QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("gainReadout"));
    setContent(value, errorMessage);
}

void SimpleValueDisplay::setContent(std::optional<int> value, const std::optional<QString>& errorMessage) {
    styleReadout(this, errorMessage.has_value());
    setText(textFor(value, errorMessage));
}

QString SimpleValueDisplay::textFor(std::optional<int> value, const std::optional<QString>& errorMessage) {
    if (errorMessage) return QStringLiteral("Error: ") + *errorMessage;
    if (!value) return QStringLiteral("--");
    return QString::number(*value);
}

}  // namespace zv

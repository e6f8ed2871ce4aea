/*
 * Builds the label-and-value rows of the driver dialogs, and the availability summary that puts a
 * message under one such row. The constructors create the labels once; later changes go through
 * setValue and set, which rewrite text and style sheet on the same widgets. The summary derives
 * one tone from its flag and gives it to both the row and the message, so the two agree. The row's
 * label follows the theme through bindTheme, while value and message colours are fixed ones that a
 * theme change leaves alone.
 */
#include "features/camera_driver/presentation/widgets/driver_installation_info_row.h"

#include <QBoxLayout>
#include <QLabel>

#include "features/camera_driver/presentation/widgets/driver_installation_dialog_frame.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

namespace {

// QColor::name() yields #rrggbb without alpha, so a translucent colour would come out opaque.
// DriverDialogColors::passed becomes "color: #3fa252; background: transparent;".
QString driverInfoColorSheet(const QColor& color) {
    return QStringLiteral("color: %1; background: transparent;").arg(color.name());
}

}  // namespace

DriverInstallationInfoRow::DriverInstallationInfoRow(const QString& label, const QString& value,
                                                     int labelWidth, std::optional<QColor> valueColor,
                                                     QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    label_ = new QLabel(label, this);
    label_->setObjectName(QStringLiteral("driverInfoRowLabel"));
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(driverDialogFont(15, 600));
    // Rows stacked with the same labelWidth line up their values; a longer label wraps instead of
    // pushing its value aside.
    label_->setFixedWidth(labelWidth);
    label_->setWordWrap(true);
    row->addWidget(label_, 0, Qt::AlignTop);
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("driverInfoRowValue"));
    value_->setTextFormat(Qt::PlainText);
    value_->setFont(driverDialogFont(15, 400));
    value_->setWordWrap(true);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value_, 1, Qt::AlignTop);
    bindTheme(this, [this](const ThemeColors& theme) {
        label_->setStyleSheet(driverInfoColorSheet(theme.primaryColor));
    });
    // Comes last because setValue reads label_ and writes value_, so both must exist.
    setValue(value, valueColor);
}

void DriverInstallationInfoRow::setValue(const QString& value, std::optional<QColor> valueColor) {
    // No colour means grey again, not the colour shown before: a value set in red and then set
    // without a colour turns grey.
    valueColor_ = valueColor.value_or(DriverDialogColors::plainValue);
    value_->setText(value);
    value_->setStyleSheet(driverInfoColorSheet(valueColor_));
    // Gives a screen reader the pair as one phrase, such as "Install availability: Ready". It is
    // rebuilt with each value so that it does not go stale.
    setAccessibleName(label_->text() + QStringLiteral(": ") + value);
}

DriverInstallationAvailabilitySummary::DriverInstallationAvailabilitySummary(const QString& status,
                                                                             const QString& message,
                                                                             bool available, int labelWidth,
                                                                             QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    row_ = new DriverInstallationInfoRow(QStringLiteral("Install availability"), status, labelWidth,
                                         std::nullopt, this);
    // Replaces the row's general object name, so this value can be told apart from those of other
    // rows.
    row_->valueView()->setObjectName(QStringLiteral("onlineDriverAvailabilityStatus"));
    column->addWidget(row_);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("onlineDriverAvailabilityMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setFont(driverDialogFont(15, 400));
    column->addWidget(message_);
    set(status, message, available);
}

void DriverInstallationAvailabilitySummary::set(const QString& status, const QString& message,
                                                bool available) {
    available_ = available;
    // One tone for both parts; the row's own grey default is not used once set has run.
    const QColor tone = available ? DriverDialogColors::passed : DriverDialogColors::failed;
    row_->setValue(status, tone);
    message_->setText(message);
    message_->setStyleSheet(driverInfoColorSheet(tone));
}

}  // namespace zv

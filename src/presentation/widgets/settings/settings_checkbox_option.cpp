/*
 * Builds the row from a KitCheckBox and a label, and keeps the shown value in value_ and in the
 * box alike. The callback is handed on to the box, so a tap leaves value_ as it was until the
 * owner calls setValue.
 */
#include "presentation/widgets/settings/settings_checkbox_option.h"

#include <QHBoxLayout>
#include <QLabel>

#include "presentation/widgets/common/kit_marks.h"

namespace zv {

SettingsCheckboxOption::SettingsCheckboxOption(bool value, std::function<void(bool)> onChanged,
                                               const QString& label, QWidget* parent)
    : QWidget(parent), value_(value) {
    setObjectName(QStringLiteral("settingsCheckboxOption"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 0, 0);
    row->setSpacing(8);
    box_ = new KitCheckBox(std::move(onChanged), this);
    box_->setChecked(value);
    box_->setAccessibleName(label);
    row->addWidget(box_);
    label_ = new QLabel(label, this);
    label_->setObjectName(QStringLiteral("settingsCheckboxLabel"));
    // Without a fixed format QLabel guesses, and a label that looks like HTML would be shown as
    // rich text.
    label_->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    label_->setFont(f);
    label_->setStyleSheet(QStringLiteral("color: #224E73; background: transparent;"));
    row->addWidget(label_, 1);
}

void SettingsCheckboxOption::setValue(bool value) {
    value_ = value;
    box_->setChecked(value);
}

}  // namespace zv

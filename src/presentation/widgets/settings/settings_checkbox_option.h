#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QLabel;

namespace zv {

class KitCheckBox;

// A labelled check box row of a settings dialog. Shows value; a tap reports the new value and
// the owner passes it back with setValue.
class SettingsCheckboxOption : public QWidget {
    Q_OBJECT
public:
    SettingsCheckboxOption(bool value, std::function<void(bool)> onChanged, const QString& label,
                           QWidget* parent = nullptr);

    bool value() const { return value_; }
    void setValue(bool value);
    KitCheckBox* checkBox() const { return box_; }
    QLabel* label() const { return label_; }

private:
    bool value_;
    KitCheckBox* box_ = nullptr;
    QLabel* label_ = nullptr;
};

}  // namespace zv

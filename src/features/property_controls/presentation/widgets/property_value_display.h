#pragma once

#include <QWidget>

#include "features/property_controls/presentation/widgets/value_display_config.h"

class QLineEdit;

namespace zv {

// The integer box: shows the configuration's text, lets the user type a whole number and sends it
// clamped to the range on Enter or when the box loses the focus. While the user edits, new
// configurations do not replace the typed text.
class PropertyValueDisplay : public QWidget {
    Q_OBJECT
public:
    explicit PropertyValueDisplay(ValueDisplayConfig config, PropertyValueCallback onValue = {},
                                  QWidget* parent = nullptr);
    ~PropertyValueDisplay() override;

    void setConfig(ValueDisplayConfig config);
    const ValueDisplayConfig& config() const { return config_; }

    QString text() const;
    bool isEditing() const { return editing_; }
    QLineEdit* field() const { return field_; }
    QColor displayColor() const { return valueDisplayColor(config_.color, config_.isEnabled); }

signals:
    // A typed entry that was not taken as typed (characters left out, clamped, refused) says so;
    // an empty text takes the last word back.
    void entryNotice(const QString& text, bool refused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void commit();
    void applyLook();
    void startEditing();

    ValueDisplayConfig config_;
    PropertyValueCallback onValue_;
    QLineEdit* field_;
    bool editing_ = false;
    // What the filter left out of this edit.
    QString rejected_;
};

}  // namespace zv

#pragma once

#include <optional>

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace zv {

// A label in a box of fixed width and its value beside it, wrapping; the value grey unless coloured.
class DriverInstallationInfoRow : public QWidget {
    Q_OBJECT
public:
    DriverInstallationInfoRow(const QString& label, const QString& value, int labelWidth,
                              std::optional<QColor> valueColor = std::nullopt, QWidget* parent = nullptr);

    void setValue(const QString& value, std::optional<QColor> valueColor = std::nullopt);
    QLabel* labelView() const { return label_; }
    QLabel* valueView() const { return value_; }
    QColor valueColor() const { return valueColor_; }

private:
    QLabel* label_ = nullptr;
    QLabel* value_ = nullptr;
    QColor valueColor_;
};

// "Install availability" with the status, and the message below; green when available, red otherwise.
class DriverInstallationAvailabilitySummary : public QWidget {
    Q_OBJECT
public:
    DriverInstallationAvailabilitySummary(const QString& status, const QString& message, bool available,
                                          int labelWidth = 170, QWidget* parent = nullptr);

    void set(const QString& status, const QString& message, bool available);
    DriverInstallationInfoRow* row() const { return row_; }
    QLabel* messageView() const { return message_; }
    bool isAvailable() const { return available_; }

private:
    DriverInstallationInfoRow* row_ = nullptr;
    QLabel* message_ = nullptr;
    bool available_ = false;
};

}  // namespace zv

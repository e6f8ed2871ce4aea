#pragma once

#include <optional>

#include <QLabel>
#include <QWidget>

#include "features/property_controls/presentation/models/time_unit.h"

namespace zv {

class ProviderContainer;
class ThemedDropdown;
class TimeUnitNotifier;

// The unit chooser of an exposure-time display: follows and sets the time-unit notifier of its key.
class UnitControl : public QWidget {
    Q_OBJECT
public:
    UnitControl(ProviderContainer& container, const QString& unitKey, int width, bool disabled,
                QWidget* parent = nullptr);
    void setDisabledChooser(bool disabled);
    ThemedDropdown* dropdown() const { return dropdown_; }

private:
    void applyConfig();

    TimeUnitNotifier& notifier_;
    int width_;
    bool disabled_;
    ThemedDropdown* dropdown_;
};

// A live read-out on one line that gives way when its row is short: its text is cut with an
// ellipsis, the whole text in its tooltip, rather than running past the panel's edge (an error
// text is long).
class LiveReadout : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    // What the read-out shows in its width; text() stays the whole text.
    QString shownText() const;
    void setReadout(const QString& text, bool error);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();
};

// The live exposure read-out: "Error: <message>" in red, "--" without a value, else the value in
// the unit ("1.5 ms", "1500 µs").
class UnitValueDisplay : public LiveReadout {
    Q_OBJECT
public:
    UnitValueDisplay(std::optional<int> value, TimeUnit unit, const std::optional<QString>& errorMessage,
                     QWidget* parent = nullptr);
    void setContent(std::optional<int> value, TimeUnit unit, const std::optional<QString>& errorMessage);
    static QString textFor(std::optional<int> value, TimeUnit unit,
                           const std::optional<QString>& errorMessage);
};

// The live gain read-out: "Error: <message>" in red, "--", or the whole number.
class SimpleValueDisplay : public LiveReadout {
    Q_OBJECT
public:
    SimpleValueDisplay(std::optional<int> value, const std::optional<QString>& errorMessage,
                       QWidget* parent = nullptr);
    void setContent(std::optional<int> value, const std::optional<QString>& errorMessage);
    static QString textFor(std::optional<int> value, const std::optional<QString>& errorMessage);
};

}  // namespace zv

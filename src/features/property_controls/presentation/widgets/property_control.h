#pragma once

#include <QWidget>

#include "features/property_controls/presentation/utils/control_timer.h"
#include "features/property_controls/presentation/widgets/property_control_config.h"

class QHBoxLayout;
class QLabel;

namespace zv {

class ProviderContainer;

struct CallbackAdapter {
    // Passes (id, value) on to onRange when one is given; else does nothing.
    static PropertyValueCallback adaptToRangeCallback(PropertyIdentifier id, PropertyRangeCallback onRange);
    static PropertyRangeCallback noOpRangeCallback();
};

// The control part of a row; takes new configurations of its own kind in place, so that an entry
// box being edited keeps its text.
class ControlBody : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // False when kind is of another kind: the row builds a new body.
    virtual bool update(const PropertyControlKind& kind) = 0;

signals:
    // Passed on from the body's entry boxes; an empty text takes the last word back.
    void entryNotice(const QString& text, bool refused);
};

struct ControlWidgetBuilder {
    static ControlBody* build(ProviderContainer& container, const PropertyControlKind& kind,
                              PropertyValueCallback onValue, PropertyRangeCallback onRange,
                              ControlTimerFactory timerFactory = makeQtControlTimer);
};

// One labelled row of the camera controls, aligned to its end: the label box, then the control.
// Under the row, for a few seconds, a short note when a typed value was clamped or refused, by the
// box or by the camera.
class PropertyControl : public QWidget {
    Q_OBJECT
public:
    PropertyControl(ProviderContainer& container, PropertyControlConfig config, PropertyValueCallback onValue,
                    PropertyRangeCallback onRange = {}, ControlTimerFactory timerFactory = makeQtControlTimer,
                    QWidget* parent = nullptr);

    void setConfig(PropertyControlConfig config);
    const PropertyControlConfig& config() const { return config_; }
    QLabel* label() const { return label_; }
    ControlBody* body() const { return body_; }
    // Hidden while there is nothing to say.
    QLabel* note() const { return note_; }
    // Says under the row, as a refused entry is told, why the camera did not take a value.
    void showRefusal(const QString& note) { showNote(note, true); }

    static constexpr int kNoteMs = 6000;

private:
    void applyRow();
    void applyBodyStretch();
    void adoptBody(ControlBody* body);
    void showNote(const QString& text, bool refused);

    ProviderContainer& container_;
    PropertyControlConfig config_;
    PropertyValueCallback onValue_;
    PropertyRangeCallback onRange_;
    ControlTimerFactory timerFactory_;
    QLabel* label_;
    QHBoxLayout* row_ = nullptr;
    ControlBody* body_ = nullptr;
    QLabel* note_ = nullptr;
    std::unique_ptr<ControlTimer> noteTimer_;
};

}  // namespace zv

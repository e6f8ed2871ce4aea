#pragma once

#include <QWidget>

#include "features/property_controls/presentation/utils/control_timer.h"
#include "features/property_controls/presentation/widgets/property_control_config.h"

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
};

struct ControlWidgetBuilder {
    static ControlBody* build(ProviderContainer& container, const PropertyControlKind& kind,
                              PropertyValueCallback onValue, PropertyRangeCallback onRange,
                              ControlTimerFactory timerFactory = makeQtControlTimer);
};

// One labelled row of the camera controls, aligned to its end: the label box, then the control.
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

private:
    void applyRow();
    void applyBodyStretch();

    ProviderContainer& container_;
    PropertyControlConfig config_;
    PropertyValueCallback onValue_;
    PropertyRangeCallback onRange_;
    ControlTimerFactory timerFactory_;
    QLabel* label_;
    ControlBody* body_ = nullptr;
};

}  // namespace zv

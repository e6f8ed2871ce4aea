#pragma once

#include <functional>
#include <optional>
#include <variant>

#include <QList>
#include <QString>
#include <QStringList>

#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/presentation/models/time_unit.h"
#include "features/property_controls/presentation/widgets/value_display_config.h"
#include "presentation/widgets/buttons/switch_button.h"
#include "presentation/widgets/dropdowns/dropdown_config.h"

namespace zv {

// Receives the property a range-slider end writes and its new value.
using PropertyRangeCallback = std::function<void(PropertyIdentifier id, int value)>;

struct SliderConfig {
    double min = 0;
    double max = 0;
    double value = 0;
    double step = 1;
    std::optional<int> defaultValue{};
    // Reacts to input.
    bool isEnabled = true;
    // Drawn in the disabled colours.
    bool isDisabledStyle = false;

    friend bool operator==(const SliderConfig&, const SliderConfig&) = default;
};

struct RangeValue {
    double start = 0;
    double end = 0;

    // "RangeValue(10.0, 20.0)"
    QString toString() const;
    friend bool operator==(const RangeValue&, const RangeValue&) = default;
};

struct RangeSliderConfig {
    double min = 0;
    double max = 0;
    RangeValue values{};
    // The own range of the lower and of the upper property.
    double minLowerBound = 0;
    double minUpperBound = 0;
    double maxLowerBound = 0;
    double maxUpperBound = 0;
    double step = 1;
    bool isEnabled = true;
    bool isDisabledStyle = false;
    PropertyIdentifier minPropertyId{IspPropertyId::exposureMinTime};
    PropertyIdentifier maxPropertyId{IspPropertyId::exposureMaxTime};

    friend bool operator==(const RangeSliderConfig&, const RangeSliderConfig&) = default;
};

struct ToggleButtonConfig {
    QStringList labels{};
    std::optional<int> selectedIndex{};
    bool isEnabled = true;
    // Width of each option; 120 when absent.
    std::optional<double> minWidth{};
    std::optional<double> fontSize{};

    friend bool operator==(const ToggleButtonConfig&, const ToggleButtonConfig&) = default;
};

struct SliderPropertyConfig {
    SliderConfig slider{};
    ValueDisplayConfig valueDisplay{};
    bool showRangeLabels = false;
    friend bool operator==(const SliderPropertyConfig&, const SliderPropertyConfig&) = default;
};

struct RangeSliderPropertyConfig {
    RangeSliderConfig rangeSlider{};
    ValueDisplayConfig minValueDisplay{};
    ValueDisplayConfig maxValueDisplay{};
    friend bool operator==(const RangeSliderPropertyConfig&, const RangeSliderPropertyConfig&) = default;
};

struct SwitchPropertyConfig {
    SwitchButtonConfig switchConfig{};
    int enabledValue = 1;
    int disabledValue = 0;
    friend bool operator==(const SwitchPropertyConfig&, const SwitchPropertyConfig&) = default;
};

struct TogglePropertyConfig {
    ToggleButtonConfig toggle{};
    // The property value of each option, in option order.
    QList<int> values{};
    friend bool operator==(const TogglePropertyConfig&, const TogglePropertyConfig&) = default;
};

struct DropdownPropertyConfig {
    DropdownConfig dropdown{};
    friend bool operator==(const DropdownPropertyConfig&, const DropdownPropertyConfig&) = default;
};

struct UnitAdjustPropertyConfig {
    // The key of the time-unit notifier.
    QString unitKey{};
    AdjustableValueDisplayConfig adjust{};
    friend bool operator==(const UnitAdjustPropertyConfig&, const UnitAdjustPropertyConfig&) = default;
};

struct RealtimePropertyConfig {
    std::optional<int> exposureValue{};
    std::optional<int> gainValue{};
    TimeUnit unit = TimeUnit::microseconds;
    std::optional<QString> errorMessage{};
    QString unitKey{};
    friend bool operator==(const RealtimePropertyConfig&, const RealtimePropertyConfig&) = default;
};

using PropertyControlKind =
    std::variant<SliderPropertyConfig, RangeSliderPropertyConfig, SwitchPropertyConfig, TogglePropertyConfig,
                 DropdownPropertyConfig, UnitAdjustPropertyConfig, RealtimePropertyConfig>;

// One labelled row of the camera controls: the common fields and the control's own.
struct PropertyControlConfig {
    QString displayName{};
    // The whole row at 60 % opacity.
    bool isDimmed = false;
    // The label in the disabled colour.
    bool isLabelDisabled = false;
    bool showLabel = true;
    // 95 when absent.
    std::optional<double> labelWidth{};
    PropertyControlKind kind{};

    friend bool operator==(const PropertyControlConfig&, const PropertyControlConfig&) = default;
};

}  // namespace zv

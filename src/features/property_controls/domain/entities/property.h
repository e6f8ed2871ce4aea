#pragma once

#include <optional>

#include <QString>

#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/domain/entities/property_mode.h"

namespace zv {

// One camera property as read. A freshly read property is complete; the placeholder of a
// hardware-controlled property holds only its id and the manual mode.
struct Property {
    PropertyIdentifier id;
    std::optional<int> value{};
    std::optional<int> min{};
    std::optional<int> max{};
    std::optional<int> step{};
    std::optional<int> defaultValue{};
    std::optional<PropertyMode> mode{};

    // The fields copyWith may replace; id, min and step stay.
    struct Changes {
        std::optional<int> value{};
        std::optional<int> max{};
        std::optional<int> defaultValue{};
        std::optional<PropertyMode> mode{};
    };
    Property copyWith(const Changes& changes) const;

    bool isComplete() const { return value && min && max && step && defaultValue; }
    // Manual, with a value inside its range.
    bool isEditable() const;

    // "Property(id: IspPropertyId.gamma, value: 5, range: [0-10:1], default: 4, mode: PropertyMode.manual)"
    QString toString() const;

    friend bool operator==(const Property&, const Property&) = default;
};

// The current value and mode of one property as a strategy reads it.
struct PropertyValue {
    int value = 0;
    std::optional<PropertyMode> mode{};

    // "PropertyValue(value: 5, mode: PropertyMode.auto)"
    QString toString() const;

    friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

struct PropertyRange {
    int min = 0;
    int max = 0;
    int step = 0;
    int defaultValue = 0;

    // "PropertyRange(min: 0, max: 255, step: 1, default: 128)"
    QString toString() const;

    friend bool operator==(const PropertyRange&, const PropertyRange&) = default;
};

}  // namespace zv

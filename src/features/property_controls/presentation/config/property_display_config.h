#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QMap>
#include <QString>

#include "features/property_controls/domain/entities/property_id_pair.h"
#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/presentation/config/property_section_item.h"

namespace zv {

// The label of a range slider and the mode property that switches it on and off.
struct RangeSliderLabelConfig {
    QString label;
    PropertyIdentifier modeProperty;

    friend bool operator==(const RangeSliderLabelConfig&, const RangeSliderLabelConfig&) = default;
};

// The values of a mode property at which the range sliders it governs are inactive and active.
struct RangeSliderModeValues {
    int inactiveValue;
    int activeValue;

    friend bool operator==(const RangeSliderModeValues&, const RangeSliderModeValues&) = default;
};

// What the panel shows for each property: names, value labels and range sliders. The program's
// tables are standardTables(); a config over other tables lets the control checks run against them.
class PropertyDisplayConfig {
public:
    struct Tables {
        // Members without a row show their member name.
        std::vector<std::pair<UvcPropertyId, QString>> uvcDisplayNames;
        std::vector<std::pair<IspPropertyId, QString>> ispDisplayNames;
        std::vector<std::pair<RealtimePropertyId, QString>> realtimeDisplayNames;
        std::vector<std::pair<PropertyIdentifier, QMap<int, QString>>> valueLabels;
        std::vector<std::pair<RangePropertyPair, RangeSliderLabelConfig>> rangeSliders;
        std::vector<std::pair<PropertyIdentifier, RangeSliderModeValues>> rangeSliderModeValues;
    };

    static const Tables& standardTables();
    static const PropertyDisplayConfig& standard();

    explicit PropertyDisplayConfig(Tables tables);

    // The identifier's name in its table; its member name without a row; "Unknown" for an item
    // that is no identifier.
    QString getDisplayName(const PropertySectionItem& item) const;
    // Value → label; empty for properties that are not enumerated.
    QMap<int, QString> getValueLabelMap(const PropertyIdentifier& id) const;
    std::optional<RangeSliderLabelConfig> getRangeSliderConfig(const RangePropertyPair& pair) const;
    std::optional<RangeSliderModeValues> getRangeSliderModeValues(
        const PropertyIdentifier& modeProperty) const;

    const Tables& tables() const { return tables_; }

private:
    Tables tables_;
};

}  // namespace zv

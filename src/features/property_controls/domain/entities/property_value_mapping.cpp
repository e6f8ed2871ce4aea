/*
 * Holds the table of enumerated properties with their valid values and display order, and hands
 * out one immutable mapping object per row. The factory copies the rows into mappings once, and
 * lookups then scan them by identifier. The standard factory is created from the standard table on
 * first use.
 */
#include "features/property_controls/domain/entities/property_value_mapping.h"

namespace zv {

PropertyValueMapping::PropertyValueMapping(PropertyValueMappingDefinition definition)
    : definition_(std::move(definition)) {}

const std::vector<int>& PropertyValueMapping::getDisplayOrder() const {
    // An empty displayOrder falls back to validValues: flipMode is offered as 0, 1, 2, 3, whereas
    // the ISP exposureMode is offered as 1, 2, 0.
    return definition_.displayOrder.empty() ? definition_.validValues : definition_.displayOrder;
}

const std::vector<PropertyValueMappingDefinition>& PropertyValueMappingFactory::standardDefinitions() {
    // For the two UVC mode members the values are the property modes (manual 0, auto 1).
    static const std::vector<PropertyValueMappingDefinition> table{
        {IspPropertyId::exposureMode, QStringLiteral("IspExposureModeMapping"), {0, 1, 2}, {1, 2, 0}},
        {UvcPropertyId::exposureMode, QStringLiteral("UvcExposureModeMapping"), {0, 1}, {1, 0}},
        {IspPropertyId::whiteBalanceMode, QStringLiteral("IspWhiteBalanceModeMapping"), {0, 1}, {1, 0}},
        {UvcPropertyId::whiteBalanceMode, QStringLiteral("UvcWhiteBalanceModeMapping"), {0, 1}, {1, 0}},
        {IspPropertyId::specialEffectMode, QStringLiteral("SpecialEffectModeMapping"), {0, 1, 2, 3, 4}},
        {IspPropertyId::flickMode, QStringLiteral("FlickerModeMapping"), {0, 1, 2, 3}},
        // The camera enables eHDR with 0.
        {IspPropertyId::ehdrMode, QStringLiteral("EhdrModeMapping"), {0, 1}, {}, SwitchSemantics{1, 0}},
        {IspPropertyId::flipMode, QStringLiteral("FlipModeMapping"), {0, 1, 2, 3}},
    };
    return table;
}

const PropertyValueMappingFactory& PropertyValueMappingFactory::standard() {
    static const PropertyValueMappingFactory factory(standardDefinitions());
    return factory;
}

PropertyValueMappingFactory::PropertyValueMappingFactory(
    const std::vector<PropertyValueMappingDefinition>& definitions) {
    mappings_.reserve(definitions.size());
    // Each mapping sits behind its own unique_ptr, so the pointers getMapping gives out stay the
    // same for as long as the factory lives.
    for (const auto& d : definitions)
        mappings_.emplace_back(d.id, std::make_unique<const PropertyValueMapping>(d));
}

const PropertyValueMapping* PropertyValueMappingFactory::getMapping(const PropertyIdentifier& id) const {
    // The first match wins, so a second row with the same id would never be returned.
    for (const auto& [key, mapping] : mappings_) {
        if (key == id) return mapping.get();
    }
    return nullptr;
}

}  // namespace zv

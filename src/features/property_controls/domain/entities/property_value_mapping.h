#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

// The two values of a property shown as a switch.
struct SwitchSemantics {
    int offValue;
    int onValue;

    friend bool operator==(const SwitchSemantics&, const SwitchSemantics&) = default;
};

// One row of the value-mapping table.
struct PropertyValueMappingDefinition {
    PropertyIdentifier id;
    // "IspExposureModeMapping"
    QString name;
    std::vector<int> validValues;
    // Empty: the valid values in their order.
    std::vector<int> displayOrder{};
    std::optional<SwitchSemantics> switchSemantics{};
};

// The valid values of an enumerated property, the order the controls offer them in and, for a
// two-state property shown as a switch, which value is off and which on.
class PropertyValueMapping {
public:
    explicit PropertyValueMapping(PropertyValueMappingDefinition definition);

    const QString& name() const { return definition_.name; }
    const std::vector<int>& getValidValues() const { return definition_.validValues; }
    const std::vector<int>& getDisplayOrder() const;
    const std::optional<SwitchSemantics>& getSwitchSemantics() const { return definition_.switchSemantics; }

private:
    PropertyValueMappingDefinition definition_;
};

// Hands out the one mapping object of each enumerated property.
class PropertyValueMappingFactory {
public:
    // The program's table.
    static const std::vector<PropertyValueMappingDefinition>& standardDefinitions();
    // The program's factory, built at first use; its mappings live for the run.
    static const PropertyValueMappingFactory& standard();

    explicit PropertyValueMappingFactory(const std::vector<PropertyValueMappingDefinition>& definitions);

    // The mapping of id, or nullptr for a property that is not enumerated. The same object on
    // every call.
    const PropertyValueMapping* getMapping(const PropertyIdentifier& id) const;

private:
    std::vector<std::pair<PropertyIdentifier, std::unique_ptr<const PropertyValueMapping>>> mappings_;
};

}  // namespace zv

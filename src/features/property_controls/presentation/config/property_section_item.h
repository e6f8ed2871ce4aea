#pragma once

#include <variant>

#include <QString>

#include "features/property_controls/domain/entities/property_id_pair.h"
#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

// One entry of a panel section: a property identifier or a pair of them. Default-constructed it
// is neither (only a broken table holds one; building its control refuses it).
class PropertySectionItem {
public:
    PropertySectionItem() = default;
    PropertySectionItem(PropertyIdentifier id) : value_(id) {}
    PropertySectionItem(UvcPropertyId id) : value_(PropertyIdentifier(id)) {}
    PropertySectionItem(IspPropertyId id) : value_(PropertyIdentifier(id)) {}
    PropertySectionItem(RealtimePropertyId id) : value_(PropertyIdentifier(id)) {}
    PropertySectionItem(RangePropertyPair pair) : value_(pair) {}
    PropertySectionItem(RealtimePropertyPair pair) : value_(pair) {}

    const PropertyIdentifier* identifier() const { return std::get_if<PropertyIdentifier>(&value_); }
    const RangePropertyPair* rangePair() const { return std::get_if<RangePropertyPair>(&value_); }
    const RealtimePropertyPair* realtimePair() const { return std::get_if<RealtimePropertyPair>(&value_); }

    // The item's type as messages name it: "UvcPropertyId", "RangePropertyPair", "Null".
    QString typeName() const;

    friend bool operator==(const PropertySectionItem&, const PropertySectionItem&) = default;

private:
    std::variant<std::monostate, PropertyIdentifier, RangePropertyPair, RealtimePropertyPair> value_;
};

}  // namespace zv

/*
 * Names the kind of value a section item holds, for use in messages, with "Null" for an empty
 * item.
 */
#include "features/property_controls/presentation/config/property_section_item.h"

namespace zv {

QString PropertySectionItem::typeName() const {
    if (const auto* id = identifier()) return id->enumerationName();
    if (rangePair()) return QStringLiteral("RangePropertyPair");
    if (realtimePair()) return QStringLiteral("RealtimePropertyPair");
    return QStringLiteral("Null");
}

}  // namespace zv

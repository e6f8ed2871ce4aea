/*
 * Renders both pair kinds as text; the realtime members are bare enum values, so they are wrapped
 * in PropertyIdentifier to gain toString.
 */
#include "features/property_controls/domain/entities/property_id_pair.h"

namespace zv {

QString RangePropertyPair::toString() const {
    return QStringLiteral("RangePropertyPair(min: %1, max: %2)").arg(min.toString(), max.toString());
}

QString RealtimePropertyPair::toString() const {
    return QStringLiteral("RealtimePropertyPair(unit: %1, raw: %2)")
        .arg(PropertyIdentifier(unit).toString(), PropertyIdentifier(raw).toString());
}

}  // namespace zv

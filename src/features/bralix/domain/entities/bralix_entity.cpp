/*
 * Derives the display text, altered copies and equality from the single field struct a camera
 * record holds. A copy passes through changedFields, which merges the changes into a copy of
 * fields_, so the source record stays as it was.
 */
#include "features/bralix/domain/entities/bralix_entity.h"

#include <typeinfo>

namespace zv {

QString BralixEntity::displayName() const {
    return fields_.deviceName + QStringLiteral(" (") + fields_.ip + QLatin1Char(')');
}

bool BralixEntity::equalsIdentity(const CameraIdentity& other) const {
    // The pointer form of the cast gives null for an identity of another kind, which then counts
    // as unequal instead of throwing.
    const auto* camera = dynamic_cast<const BralixEntity*>(&other);
    return camera && *this == *camera;
}

BralixEntityFields BralixEntity::changedFields(const BralixEntityChanges& c) const {
    BralixEntityFields f = fields_;
    if (c.deviceName) f.deviceName = *c.deviceName;
    if (c.initialized) f.initialized = *c.initialized;
    if (c.isConnected) f.isConnected = *c.isConnected;
    if (c.isStreaming) f.isStreaming = *c.isStreaming;
    if (c.selectedCodec) f.selectedCodec = c.selectedCodec;
    if (c.selectedStreamFormat) f.selectedStreamFormat = c.selectedStreamFormat;
    if (c.streamStatus) f.streamStatus = c.streamStatus;
    return f;
}

BralixEntity BralixEntity::copyWith(const BralixEntityChanges& changes) const {
    return BralixEntity(changedFields(changes));
}

bool operator==(const BralixEntity& a, const BralixEntity& b) {
    return typeid(a) == typeid(b) && a.fields_ == b.fields_;
}

}  // namespace zv

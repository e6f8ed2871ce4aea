/*
 * Words the target of an update request for its events: a non-blank artifact version comes first,
 * then the local file, then a general phrase.
 */
#include "features/firmware_management/domain/events/firmware_management_events.h"

namespace zv {

QString FirmwareManagementEvent::targetLabelOf(const FirmwareUpdateRequest& request) {
    if (request.artifact && !request.artifact->version.trimmed().isEmpty()) {
        return QStringLiteral("version ") + request.artifact->version.trimmed();
    }
    if (request.localFile) return QStringLiteral("the selected local file");
    return QStringLiteral("the selected firmware");
}

}  // namespace zv

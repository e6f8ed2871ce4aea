/*
 * Gives firmware update requests and events a short text form. The event text is found by trying
 * the variant's alternatives in turn.
 */
#include "features/firmware_management/domain/entities/firmware_update.h"

namespace zv {

QString FirmwareUpdateRequest::sourceDescription() const {
    // The local file wins if both sources are set.
    if (localFile) return QStringLiteral("local:") + *localFile;
    return QStringLiteral("artifact:") + (artifact ? artifact->artifactName : QStringLiteral("unknown"));
}

QString describeFirmwareUpdateEvent(const FirmwareUpdateEvent& event) {
    if (const auto* p = std::get_if<FirmwareUpdatePreparingEvent>(&event))
        return QStringLiteral("Preparing(") + p->message + QLatin1Char(')');
    if (const auto* d = std::get_if<FirmwareUpdateDownloadingEvent>(&event))
        return QStringLiteral("Downloading(%1/%2)").arg(d->received).arg(d->total);
    if (const auto* u = std::get_if<FirmwareUpdatingEvent>(&event))
        return QStringLiteral("Updating(%1)").arg(u->progress);
    // The other three alternatives have returned by now. A new one added to the variant needs its
    // own branch above, or std::get throws std::bad_variant_access here.
    const auto& c = std::get<FirmwareUpdateCompletedEvent>(event);
    if (!c.uvcResetFailure.isEmpty())
        return QStringLiteral("Completed(UVC reset failed: ") + c.uvcResetFailure + QLatin1Char(')');
    return QStringLiteral("Completed");
}

}  // namespace zv

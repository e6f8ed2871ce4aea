/*
 * Maps a board family to fixed strings: path segments, a label for display and a text form. Each
 * function tests for nvidia alone, so a further enumerator would get the Raspberry Pi strings
 * until it has its own branch.
 */
#include "features/camera_driver/domain/entities/online_driver_family.h"

namespace zv {

QString onlineDriverFamilyCatalogPathSegment(OnlineDriverFamily family) {
    return family == OnlineDriverFamily::nvidia ? QStringLiteral("nvidia") : QStringLiteral("raspberry-pi");
}

// Gives the same two strings as the catalog segment; a change to one does not reach the other.
QString onlineDriverFamilyResolutionPathSegment(OnlineDriverFamily family) {
    return family == OnlineDriverFamily::nvidia ? QStringLiteral("nvidia") : QStringLiteral("raspberry-pi");
}

QString onlineDriverFamilyDisplayLabel(OnlineDriverFamily family) {
    return family == OnlineDriverFamily::nvidia ? QStringLiteral("NVIDIA Jetson")
                                                : QStringLiteral("Raspberry Pi");
}

QString onlineDriverFamilyText(OnlineDriverFamily family) {
    return family == OnlineDriverFamily::nvidia ? QStringLiteral("OnlineDriverFamily.nvidia")
                                                : QStringLiteral("OnlineDriverFamily.raspberryPi");
}

}  // namespace zv

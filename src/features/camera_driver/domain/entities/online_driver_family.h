#pragma once

#include <QString>

namespace zv {

// The board families the driver registry knows, in the registry's order.
enum class OnlineDriverFamily { nvidia, raspberryPi };

// Path segment of the family's catalog ("nvidia", "raspberry-pi"); also the first part of an
// installer log's file name.
QString onlineDriverFamilyCatalogPathSegment(OnlineDriverFamily family);
QString onlineDriverFamilyResolutionPathSegment(OnlineDriverFamily family);
// "NVIDIA Jetson", "Raspberry Pi".
QString onlineDriverFamilyDisplayLabel(OnlineDriverFamily family);
// "OnlineDriverFamily.nvidia", "OnlineDriverFamily.raspberryPi".
QString onlineDriverFamilyText(OnlineDriverFamily family);

}  // namespace zv

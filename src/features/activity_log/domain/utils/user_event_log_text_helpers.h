#pragma once

#include <optional>

#include <QString>

namespace zv {

// A one-line failure reason for an activity-log entry: first line, without a leading
// "Exception:", "StateError:" or "ArgumentError:", at most 160 characters. Nothing usable
// gives "See app log for details.".
QString compactUserEventReason(const std::optional<QString>& reason);

// A program identifier in words: usbFirmwareUpdate gives "Usb firmware update".
QString humanizeUserEventIdentifier(const QString& identifier);

}  // namespace zv

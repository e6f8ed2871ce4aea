#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace zv {

// Takes discovery texts ("<name> (<device path>)") apart. Malformed texts never fail.
class CameraUtils {
public:
    // The trailing parenthesised path when it is a device node ("/dev/...") or a USB device
    // interface path ("\\?\usb#..."); none otherwise.
    static std::optional<QString> extractDevicePath(const QString& text);
    // The text before the trailing parenthesised part, trimmed; the trimmed text when there is none.
    static QString extractCameraName(const QString& text);
    // The name up to its last "-C" or "-M" marker ("HZA-AR0144-C-52716" -> "HZA-AR0144-C").
    static QString extractProductName(const QString& name);
    // Position of the first text whose device path is exactly devicePath.
    static std::optional<int> findCameraIndexByDevicePath(const QString& devicePath,
                                                          const QStringList& texts);
};

}  // namespace zv

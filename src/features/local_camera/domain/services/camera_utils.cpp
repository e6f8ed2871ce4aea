/*
 * Picks the device path, camera name and product name out of discovery texts with three patterns,
 * each compiled once on first use. Text that does not match yields nullopt or the trimmed input,
 * not an error.
 */
#include "features/local_camera/domain/services/camera_utils.h"

#include <QRegularExpression>

namespace zv {

namespace {

// \z: only at the very end of the text, not before a final line feed.
const QRegularExpression& devicePathPattern() {
    static const QRegularExpression re(QStringLiteral("\\(([^)]+)\\)\\z"));
    return re;
}

const QRegularExpression& cameraNamePattern() {
    // The lazy group grows until the rest is one final parenthesised part, so "Cam (HD)
    // (/dev/video0)" gives "Cam (HD)".
    static const QRegularExpression re(QStringLiteral("^(.+?)\\s*\\([^)]+\\)\\z"));
    return re;
}

const QRegularExpression& productMarkerPattern() {
    // The lookahead leaves the following hyphen unconsumed, so in "X-C-M" both markers are found.
    static const QRegularExpression re(QStringLiteral("-(?:C|M)(?=-|\\z)"));
    return re;
}

}  // namespace

std::optional<QString> CameraUtils::extractDevicePath(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QRegularExpressionMatch match = devicePathPattern().match(text);
    if (!match.hasMatch()) return std::nullopt;
    QString path = match.captured(1).trimmed();
    if (!path.isEmpty() &&
        (path.startsWith(QStringLiteral("/dev/")) || path.startsWith(QStringLiteral("\\\\?\\usb#")))) {
        return path;
    }
    return std::nullopt;
}

QString CameraUtils::extractCameraName(const QString& text) {
    if (text.isEmpty()) return text;
    const QRegularExpressionMatch match = cameraNamePattern().match(text);
    if (!match.hasMatch()) return text.trimmed();
    return match.captured(1).trimmed();
}

QString CameraUtils::extractProductName(const QString& name) {
    const QString trimmed = name.trimmed();
    // Ends up as the end of the last marker; -1 means there was none.
    qsizetype cut = -1;
    auto it = productMarkerPattern().globalMatch(trimmed);
    while (it.hasNext()) cut = it.next().capturedEnd();
    return cut < 0 ? trimmed : trimmed.left(cut);
}

std::optional<int> CameraUtils::findCameraIndexByDevicePath(const QString& devicePath,
                                                            const QStringList& texts) {
    if (devicePath.isEmpty()) return std::nullopt;
    for (int i = 0; i < texts.size(); ++i) {
        // A text without a device path yields nullopt, which never equals the path sought.
        if (extractDevicePath(texts[i]) == devicePath) return i;
    }
    return std::nullopt;
}

}  // namespace zv

#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "zantrisdk/zn_types.h"

namespace zv {

// The pixel format the user prefers for a camera's first stream (declaration order matters).
enum class PreferredStreamFormat { yuy2, uyvy, nv12, mjpg };

const std::vector<PreferredStreamFormat>& preferredStreamFormatMembers();
// The stored and listed text: "YUY2", "UYVY", "NV12", "MJPEG".
QString preferredStreamFormatDisplayName(PreferredStreamFormat format);
ZnImageFormat preferredStreamFormatImageFormat(PreferredStreamFormat format);
// Exact, case-sensitive match on the display name.
std::optional<PreferredStreamFormat> preferredStreamFormatFromDisplayName(const QString& text);
// "PreferredStreamFormat.mjpg"
QString preferredStreamFormatText(PreferredStreamFormat format);

}  // namespace zv

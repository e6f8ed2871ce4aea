#pragma once

#include <optional>

#include <QList>

#include "features/local_camera/domain/entities/local_camera_format_entity.h"
#include "features/local_camera/domain/entities/preferred_stream_format.h"

namespace zv {

// Order in which entries compete for "best": supported first, then the higher frame rate, then
// the lower format index. Stable.
QList<LocalCameraFormatEntity> rankLocalCameraFormats(QList<LocalCameraFormatEntity> formats);

// Picks the format a camera starts streaming with.
class LocalCameraFormatSelector {
public:
    // The preferred pixel format (else the first supported entry's, else the first entry's), at the
    // resolution of its first entry, at that resolution's highest frame rate. None for no formats.
    std::optional<int> selectInitialFormatIndex(const QList<LocalCameraFormatEntity>& formats,
                                                PreferredStreamFormat preferred) const;
};

}  // namespace zv

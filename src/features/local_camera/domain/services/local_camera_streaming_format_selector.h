#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "features/local_camera/domain/entities/local_camera_format_entity.h"

namespace zv {

// Narrows pixel format, resolution and frame rate down to one format entry. Format texts are
// formatDisplayName values, resolution texts resolutionString values. Never fails: none or empty.
class LocalCameraStreamingFormatSelector {
public:
    // Supported pixel formats, each once, in ascending text order.
    QStringList availableFormats(const QList<LocalCameraFormatEntity>& formats) const;
    // Supported resolutions of a format, smallest first.
    QStringList resolutionsForFormat(const QString& format,
                                     const QList<LocalCameraFormatEntity>& formats) const;
    // Supported frame rates of a format and resolution, each once, highest first.
    QList<int> frameratesForFormatAndResolution(const QString& format,
                                                const QList<LocalCameraFormatEntity>& formats,
                                                const QString& resolution) const;
    // Keeps the current resolution when the new format has it; else the format's best entry.
    std::optional<int> selectByFormat(const QString& format, const QList<LocalCameraFormatEntity>& formats,
                                      const QString& currentResolution) const;
    std::optional<int> selectByResolution(const QString& format,
                                          const QList<LocalCameraFormatEntity>& formats,
                                          const QString& resolution) const;
    std::optional<int> selectByFramerate(const QString& format, const QString& resolution,
                                         const QList<LocalCameraFormatEntity>& formats, int framerate) const;
};

}  // namespace zv

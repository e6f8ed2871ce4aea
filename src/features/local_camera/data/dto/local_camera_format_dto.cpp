/*
 * Turns the SDK's untyped format maps into format entities, each numbered by its place in the
 * list. loadLocalCameraFormats awaits the list, and every map then passes through fromMap and
 * toEntity. One map that ZnFormat::fromMap rejects throws out of the whole conversion, so a caller
 * gets all formats or none.
 */
#include "features/local_camera/data/dto/local_camera_format_dto.h"

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"

namespace zv {

LocalCameraFormatDto LocalCameraFormatDto::fromMap(const EncodableMap& map, int index) {
    return LocalCameraFormatDto{index, ZnFormat::fromMap(map)};
}

LocalCameraFormatEntity LocalCameraFormatDto::toEntity() const {
    // Values are matched by position, so their order has to follow the entity's own.
    return LocalCameraFormatEntity{index,         format.mediatypeIdx, format.width,
                                   format.height, format.framerate,    format.format};
}

QList<LocalCameraFormatEntity> localCameraFormatsFromMaps(const QList<EncodableMap>& maps) {
    QList<LocalCameraFormatEntity> formats;
    formats.reserve(maps.size());
    // No map is skipped: the third always gets index 2, and dropping one would shift the later
    // indices away from the SDK's list.
    for (int i = 0; i < maps.size(); ++i)
        formats.append(LocalCameraFormatDto::fromMap(maps[i], i).toEntity());
    return formats;
}

QCoro::Task<QList<LocalCameraFormatEntity>> loadLocalCameraFormats(QuorbelDeviceDatasource& gateway,
                                                                   ZnCameraHandle handle) {
    const QList<EncodableMap> maps = co_await gateway.getFormatList(handle);
    co_return localCameraFormatsFromMaps(maps);
}

}  // namespace zv

#pragma once

#include <QList>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/local_camera_format_entity.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class QuorbelDeviceDatasource;

// One SDK format record with its position in the format list.
struct LocalCameraFormatDto {
    int index = 0;
    ZnFormat format;

    // Throws FormatException for a value of the wrong type, as ZnFormat::fromMap does.
    static LocalCameraFormatDto fromMap(const EncodableMap& map, int index);
    LocalCameraFormatEntity toEntity() const;

    friend bool operator==(const LocalCameraFormatDto&, const LocalCameraFormatDto&) = default;
};

// The camera's format list as entities, in the SDK's length and order.
QList<LocalCameraFormatEntity> localCameraFormatsFromMaps(const QList<EncodableMap>& maps);
QCoro::Task<QList<LocalCameraFormatEntity>> loadLocalCameraFormats(QuorbelDeviceDatasource& gateway,
                                                                   ZnCameraHandle handle);

}  // namespace zv

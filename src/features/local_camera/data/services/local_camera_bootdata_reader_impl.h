#pragma once

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/domain/services/local_camera_bootdata_reader.h"

namespace zv {

class LocalCameraBootdataReaderImpl final : public LocalCameraBootdataReader {
public:
    explicit LocalCameraBootdataReaderImpl(QuorbelDeviceDatasource& gateway) : gateway_(gateway) {}

    QCoro::Task<LocalCameraBootdataSnapshot> load(LocalCameraSession session) override;

private:
    QuorbelDeviceDatasource& gateway_;
};

// A copy of version 3 boot data with its "lensId" entry as text; unchanged without that entry.
EncodableMap formatBootdataV3(const EncodableMap& raw);

}  // namespace zv

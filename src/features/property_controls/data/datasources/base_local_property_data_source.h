#pragma once

#include <functional>

#include <QMap>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/property_controls/data/dto/sdk_property_range_dto.h"
#include "features/property_controls/data/dto/sdk_property_value_dto.h"

namespace zv {

class QuorbelDeviceDatasource;
class SdkResultHandler;

// What both local data sources share: the SDK gateway and the handler every call goes through, both
// borrowed from the container, which outlives every call.
// The gateway is called inside the handled coroutine, so that even a failure at the call itself
// becomes a property error.
class BaseLocalPropertyDataSource {
protected:
    using MapCall = std::function<QCoro::Task<QMap<QString, int>>()>;
    using IntCall = std::function<QCoro::Task<int>()>;
    using VoidCall = std::function<QCoro::Task<void>()>;

    BaseLocalPropertyDataSource(QuorbelDeviceDatasource& gateway, const SdkResultHandler& handler);

    QCoro::Task<SdkPropertyValueDto> readValue(MapCall call, QString operation) const;
    QCoro::Task<SdkPropertyRangeDto> readRange(MapCall call, QString operation) const;
    QCoro::Task<int> readInt(IntCall call, QString operation) const;
    QCoro::Task<void> write(VoidCall call, QString operation) const;

    QuorbelDeviceDatasource& gateway_;
    const SdkResultHandler& handler_;
};

}  // namespace zv

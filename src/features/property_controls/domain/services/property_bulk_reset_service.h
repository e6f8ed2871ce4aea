#pragma once

#include <qcoro/qcorofwd.h>

#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

// Puts every ISP property of a camera back to its default in one call.
class PropertyBulkResetService {
public:
    virtual ~PropertyBulkResetService() = default;
    // Completes once the camera accepted the reset; fails with a property error.
    virtual QCoro::Task<void> resetIspProperties(PropertyOperationTarget target) = 0;
};

}  // namespace zv

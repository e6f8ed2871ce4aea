#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace zv {

class LocalCameraSdkInfoService {
public:
    virtual ~LocalCameraSdkInfoService() = default;
    // The native camera SDK's version; "Unknown" when the SDK answers nothing.
    virtual QCoro::Task<QString> getSdkVersion() = 0;
};

}  // namespace zv

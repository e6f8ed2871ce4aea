#pragma once

#include <qcoro/qcorotask.h>

#include "features/gmsl_link_margin/domain/entities/gmsl_margin_result.h"
#include "zantrisdk/zantrisdk_platform_interface.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class ZantriSDK;

// The SDK's link-margin algorithm on one opened camera.
class GmslMarginDatasource {
public:
    virtual ~GmslMarginDatasource() = default;
    // Waits for the SDK's completion; progress values are handed on as reported.
    virtual QCoro::Task<GmslMarginResult> runGmslMarginAlgo(ZnCameraHandle handle, int runCount,
                                                            ZnProgressCallback onProgress) = 0;
};

class GmslMarginDatasourceImpl final : public GmslMarginDatasource {
public:
    explicit GmslMarginDatasourceImpl(ZantriSDK& sdk) : sdk_(sdk) {}
    QCoro::Task<GmslMarginResult> runGmslMarginAlgo(ZnCameraHandle handle, int runCount,
                                                    ZnProgressCallback onProgress) override;

private:
    ZantriSDK& sdk_;
};

// Reads the SDK's completion map: result 0 gives the margins; any other result, or none (-1),
// fails with "Failed to run GMSL link margin test. (code: <n>)".
GmslMarginResult gmslMarginResultFromCompletion(const EncodableMap& completion);

}  // namespace zv

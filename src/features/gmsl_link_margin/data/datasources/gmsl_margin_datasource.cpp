/*
 * Runs the SDK's link-margin test and turns its completion map into a GmslMarginResult, or throws
 * GmslMarginFailure when the map does not report success.
 */
#include "features/gmsl_link_margin/data/datasources/gmsl_margin_datasource.h"

#include "features/gmsl_link_margin/data/dto/gmsl_margin_result_dto.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_failures.h"
#include "zantrisdk/zantrisdk.h"

namespace zv {

GmslMarginResult gmslMarginResultFromCompletion(const EncodableMap& completion) {
    // A missing or non-numeric result becomes -1 and so takes the failure path.
    const int result = gmslMarginNumber(completion, "result").value_or(-1);
    if (result != 0) {
        throw GmslMarginFailure(QStringLiteral("Failed to run GMSL link margin test. (code: ") +
                                QString::number(result) + QLatin1Char(')'));
    }
    return GmslMarginResultDto::fromMap(completion).toEntity();
}

QCoro::Task<GmslMarginResult> GmslMarginDatasourceImpl::runGmslMarginAlgo(ZnCameraHandle handle, int runCount,
                                                                          ZnProgressCallback onProgress) {
    auto run = sdk_.runGmslMarginAlgo(handle, runCount, std::move(onProgress));
    const EncodableMap completion = co_await std::move(run);
    // A failure thrown here is kept in the task and surfaces where the caller awaits it.
    co_return gmslMarginResultFromCompletion(completion);
}

}  // namespace zv

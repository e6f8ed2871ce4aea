/*
 * Turns a deferred gateway call into a task that the result handler can watch over. Each protected
 * method first wraps the call in a small coroutine, which invokes it, awaits the answer and
 * converts it where needed, then hands that task to the handler with a text naming the operation.
 * Exceptions thrown along the way are stored in the task and reach the handler when it awaits it.
 */
#include "features/property_controls/data/datasources/base_local_property_data_source.h"

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/property_controls/data/services/sdk_result_handler.h"

namespace zv {

namespace {

template <class Dto>
QCoro::Task<std::optional<Dto>> record(std::function<QCoro::Task<QMap<QString, int>>()> call) {
    auto started = call();
    const QMap<QString, int> answer = co_await std::move(started);
    co_return Dto::fromSdkResponse(answer);
}

// An int needs no parsing; the optional gives it the same task shape as record() and holds a value
// whenever the call succeeds.
QCoro::Task<std::optional<int>> integer(std::function<QCoro::Task<int>()> call) {
    auto started = call();
    const int answer = co_await std::move(started);
    co_return answer;
}

QCoro::Task<> command(std::function<QCoro::Task<void>()> call) {
    auto started = call();
    co_await std::move(started);
}

}  // namespace

BaseLocalPropertyDataSource::BaseLocalPropertyDataSource(QuorbelDeviceDatasource& gateway,
                                                         const SdkResultHandler& handler)
    : gateway_(gateway), handler_(handler) {}

QCoro::Task<SdkPropertyValueDto> BaseLocalPropertyDataSource::readValue(MapCall call,
                                                                        QString operation) const {
    auto read = record<SdkPropertyValueDto>(std::move(call));
    return handler_.handleCallWithData<SdkPropertyValueDto>(std::move(read), std::move(operation));
}

QCoro::Task<SdkPropertyRangeDto> BaseLocalPropertyDataSource::readRange(MapCall call,
                                                                        QString operation) const {
    auto read = record<SdkPropertyRangeDto>(std::move(call));
    return handler_.handleCallWithData<SdkPropertyRangeDto>(std::move(read), std::move(operation));
}

QCoro::Task<int> BaseLocalPropertyDataSource::readInt(IntCall call, QString operation) const {
    auto read = integer(std::move(call));
    return handler_.handleCallWithData<int>(std::move(read), std::move(operation));
}

QCoro::Task<void> BaseLocalPropertyDataSource::write(VoidCall call, QString operation) const {
    auto written = command(std::move(call));
    return handler_.handleCallVoid(std::move(written), std::move(operation));
}

}  // namespace zv

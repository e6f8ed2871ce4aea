/*
 * Fills one config object from four repository reads, each awaited before the next is sent. The
 * system status is read outside any try, so its failure ends the coroutine before the other three
 * requests go out. Each later read has a try of its own that catches BralixException alone; any
 * other exception type still reaches the caller.
 */
#include "features/bralix/domain/usecases/select_bralix_device_usecase.h"

#include <qcoro/qcorotask.h>

#include "core/utils/app_logger.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_repository.h"

namespace zv {

namespace {

const QString kSelectDeviceTag = QStringLiteral("SelectBralixDeviceUseCase");

void warnOptional(const char* what, const BralixException& e) {
    // C++ exceptions carry no stack; the cause's text is the nearest account of where it began.
    devLogWarning(QStringLiteral("Failed to load optional Bralix ") + QLatin1String(what), kSelectDeviceTag,
                  LogData{{QStringLiteral("error"), e.message()},
                          {QStringLiteral("stackTrace"), e.causeText().value_or(QString())}});
}

}  // namespace

SelectBralixDeviceUseCase::SelectBralixDeviceUseCase(BralixRepository& repository)
    : repository_(repository) {}

QCoro::Task<BralixDeviceConfig> SelectBralixDeviceUseCase::operator()(QString ip, int port) const {
    BralixRepository* const repository = &repository_;
    BralixDeviceConfig config;

    auto system = repository->getSystemStatus(ip, port);
    config.systemStatus = co_await std::move(system);

    // Separate blocks keep one failure from skipping the reads after it: if formats and stream
    // status fail but codecs answer, the config holds system status and codecs, and two warnings
    // are logged.
    try {
        auto formats = repository->getStreamFormats(ip, port);
        config.streamFormats = co_await std::move(formats);
    } catch (const BralixException& e) {
        warnOptional("stream formats", e);
    }
    try {
        auto codecs = repository->getCodecs(ip, port);
        config.codecs = co_await std::move(codecs);
    } catch (const BralixException& e) {
        warnOptional("codecs", e);
    }
    try {
        auto status = repository->getStreamStatus(ip, port);
        config.streamStatus = co_await std::move(status);
    } catch (const BralixException& e) {
        warnOptional("stream status", e);
    }
    co_return config;
}

}  // namespace zv

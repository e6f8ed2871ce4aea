/*
 * Puts a limit on the silence between two flash reports and words the failure that ends such a
 * wait. The limit applies to each gap, not to the whole flash.
 */
#include "features/firmware_management/domain/services/firmware_flash_step_limit.h"

#include "core/async/stream_gap_limit.h"

namespace zv {

QString flashLimitText(int limitMs) {
    if (limitMs < 1000) return QString::number(limitMs) + QStringLiteral(" ms");
    // Four significant digits without trailing zeros: 1250 gives "1.25 s".
    return QString::number(limitMs / 1000.0, 'g', 4) + QStringLiteral(" s");
}

FirmwareFlashTimeoutFailure::FirmwareFlashTimeoutFailure(int limitMs)
    : Failure(QStringLiteral("The camera reported no flash progress for %1; the update was given up.")
                  .arg(flashLimitText(limitMs))),
      limitMs_(limitMs) {}

EventStream<int> limitFlashSteps(EventStream<int> flash, int limitMs) {
    return limitStreamGaps<int>(std::move(flash), limitMs, [limitMs] {
        return std::make_exception_ptr(FirmwareFlashTimeoutFailure(limitMs));
    });
}

}  // namespace zv

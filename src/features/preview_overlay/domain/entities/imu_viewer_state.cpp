/*
 * Builds the next history from a copy, so the caller's list is untouched; a thirteenth sample
 * pushes out the first.
 */
#include "features/preview_overlay/domain/entities/imu_viewer_state.h"

namespace zv {

QList<ImuData> appendImuHistory(const QList<ImuData>& history, const ImuData& sample) {
    QList<ImuData> next = history;
    if (next.size() >= ImuViewerState::kHistoryLimit) next.removeFirst();
    next.append(sample);
    return next;
}

}  // namespace zv

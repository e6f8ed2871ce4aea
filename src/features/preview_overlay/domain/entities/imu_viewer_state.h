#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "features/preview_overlay/domain/entities/imu_data.h"

namespace zv {

struct ImuViewerState {
    static constexpr int kHistoryLimit = 12;
    static constexpr double kInitialModelScale = 1.4;

    ImuViewerMode mode = ImuViewerMode::live;
    // The sample as the model shows it (offset and converted).
    ImuData currentData = ImuData::zero();
    // The last sample exactly as read.
    ImuData rawImuData = ImuData::zero();
    ImuData origin = ImuData::zero();
    double modelScale = kInitialModelScale;
    bool isSupported = false;
    bool isActive = false;
    bool isDataPanelVisible = false;
    // Oldest first, at most kHistoryLimit each.
    QList<ImuData> dataHistory{};
    QList<ImuData> rawDataHistory{};
    std::optional<QString> errorMessage{};

    friend bool operator==(const ImuViewerState&, const ImuViewerState&) = default;
};

// A copy of history with sample added at the end; the oldest entry goes when the list already
// held the limit.
QList<ImuData> appendImuHistory(const QList<ImuData>& history, const ImuData& sample);

}  // namespace zv

#pragma once

#include <array>
#include <chrono>
#include <optional>

#include <QDateTime>
#include <QString>

namespace zv {

// In this order; each maps to the plug-in's algorithm of the same position.
enum class FocusAlgorithm { tenengrad, brenner, laplacian };
inline constexpr std::array<FocusAlgorithm, 3> kAllFocusAlgorithms{
    FocusAlgorithm::tenengrad, FocusAlgorithm::brenner, FocusAlgorithm::laplacian};
// "Tenengrad", "Brenner", "Laplacian"
QString label(FocusAlgorithm algorithm);
// "TEN", "BRN", "LAP"
QString shortLabel(FocusAlgorithm algorithm);

enum class FocusRoiMode { center, fullFrame };
inline constexpr std::array<FocusRoiMode, 2> kAllFocusRoiModes{FocusRoiMode::center, FocusRoiMode::fullFrame};
// "Center", "Full frame"
QString label(FocusRoiMode mode);

// A region of the frame as fractions of its width and height.
struct FocusRoiRect {
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;

    // centre: the middle 40 % of each side; full frame: everything.
    static FocusRoiRect forMode(FocusRoiMode mode);
    friend bool operator==(const FocusRoiRect&, const FocusRoiRect&) = default;
};

enum class FocusMetricTrend { unknown, rising, stable, falling };

struct FocusMetricResult {
    FocusAlgorithm algorithm = FocusAlgorithm::tenengrad;
    FocusRoiMode roiMode = FocusRoiMode::center;
    // The plug-in's score.
    double rawScore = 0;
    // Of the peak, 0 ... 100.
    double percent = 0;
    // The best score of the series.
    double peak = 0;
    FocusMetricTrend trend = FocusMetricTrend::unknown;
    std::chrono::microseconds computeTime{0};
    QDateTime measuredAt{};

    friend bool operator==(const FocusMetricResult&, const FocusMetricResult&) = default;
};

struct FocusMonitorState {
    bool enabled = false;
    FocusAlgorithm algorithm = FocusAlgorithm::tenengrad;
    FocusRoiMode roiMode = FocusRoiMode::center;
    std::optional<FocusMetricResult> latestResult{};
    std::optional<QString> errorMessage{};

    friend bool operator==(const FocusMonitorState&, const FocusMonitorState&) = default;
};

}  // namespace zv

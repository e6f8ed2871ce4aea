#pragma once

#include <chrono>
#include <cstdint>

#include "features/focus_assist/domain/entities/focus_assist_entities.h"
#include "sharpgauge/sharpgauge.h"

namespace zv {

struct SharpgaugeRawEvaluation {
    double score = 0;  // not negative
    std::chrono::microseconds computeTime{0};
};

// Sharpness of one frame through the sharpgauge plug-in. Holds nothing its call depends on.
class SharpgaugePluginService {
public:
    explicit SharpgaugePluginService(SharpgaugePlugin plugin = SharpgaugePlugin()) : plugin_(plugin) {}

    // Runs on the calling thread while the caller keeps the buffer. Throws SharpgaugePluginException
    // for the plug-in's failure codes.
    SharpgaugeRawEvaluation evaluatePointer(FocusAlgorithm algorithm, const std::uint8_t* frame, int size,
                                            int width, int height, int pixelFormat, FocusRoiMode roiMode);

private:
    SharpgaugePlugin plugin_;
};

}  // namespace zv

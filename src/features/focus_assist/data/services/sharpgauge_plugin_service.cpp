/*
 * Adapts focus assist's own types to the sharpgauge plug-in and its result back again.
 * evaluatePointer translates the algorithm and region, makes one synchronous call and lets the
 * plug-in's exceptions pass to the caller.
 */
#include "features/focus_assist/data/services/sharpgauge_plugin_service.h"

namespace zv {

namespace {

SharpgaugeAlgorithm pluginAlgorithm(FocusAlgorithm algorithm) {
    switch (algorithm) {
        case FocusAlgorithm::tenengrad:
            return SharpgaugeAlgorithm::tenengrad;
        case FocusAlgorithm::brenner:
            return SharpgaugeAlgorithm::brenner;
        case FocusAlgorithm::laplacian:
            return SharpgaugeAlgorithm::laplacian;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new algorithm is not mapped.
    return SharpgaugeAlgorithm::tenengrad;
}

}  // namespace

SharpgaugeRawEvaluation SharpgaugePluginService::evaluatePointer(FocusAlgorithm algorithm,
                                                                 const std::uint8_t* frame, int size,
                                                                 int width, int height, int pixelFormat,
                                                                 FocusRoiMode roiMode) {
    // The region travels as fractions, so no pixel sizes are computed here.
    const FocusRoiRect roi = FocusRoiRect::forMode(roiMode);
    const SharpgaugeEvaluation result =
        plugin_.evaluateFrame(pluginAlgorithm(algorithm), frame, size, width, height, pixelFormat,
                              SharpgaugeRoi{roi.x, roi.y, roi.width, roi.height});
    return {result.score, result.elapsed};
}

}  // namespace zv

// Focus evaluation: a sharpness score of a region of one camera frame. The frame is only read
// during the call.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "camera_frame_convert.h"
#include "embedder/plugin_api.h"
#include "embedder/plugin_registrar.h"
#include "focus_measures.h"
#include "media_frames/pixel_formats.h"

namespace {

// Failures are negative because the measures themselves never go below zero, so one double can
// carry either a score or an error.
constexpr double kInvalidFrame = -1;
constexpr double kUnsupportedFormat = -2;
constexpr double kInvalidRegion = -3;
constexpr double kUnsupportedAlgorithm = -4;
constexpr double kUndecodableMjpg = -5;

constexpr int kTenengrad = 0;
constexpr int kBrenner = 1;
constexpr int kLaplacian = 2;

// The measures look one pixel (Brenner: two) beyond the centre.
constexpr int kMinRegionSide = 3;

// NaN and infinities fail here, which keeps them out of the conversions to int below.
bool fraction(double v) { return std::isfinite(v) && v >= 0.0 && v <= 1.0; }

// The region in pixels, or nothing when the fractions do not describe one inside the frame.
bool resolveRegion(int width, int height, double fx, double fy, double fw, double fh,
                   sharpgauge::Region& out) {
    if (!fraction(fx) || !fraction(fy) || !fraction(fw) || !fraction(fh)) return false;
    if (fw <= 0.0 || fh <= 0.0) return false;
    // Tolerate rounding just past the far edge, nothing more.
    if (fx + fw > 1.0 + 1e-9 || fy + fh > 1.0 + 1e-9) return false;
    // The region grows outwards to whole pixels. With a width of 101, a start of 0.5 and a width
    // fraction of 0.25, left is floor(50.5) = 50 and right is ceil(75.75) = 76, so 26 columns are
    // measured.
    const int left = static_cast<int>(std::floor(fx * width));
    const int top = static_cast<int>(std::floor(fy * height));
    // The tolerance above can round up to one pixel beyond the frame: at a width of 640, a sum
    // just over 1 gives 641, and the minimum brings it back to 640.
    const int right = std::min(width, static_cast<int>(std::ceil((fx + fw) * width)));
    const int bottom = std::min(height, static_cast<int>(std::ceil((fy + fh) * height)));
    out = {left, top, right - left, bottom - top};
    return out.width >= kMinRegionSide && out.height >= kMinRegionSide;
}

// Has no channel or state; the work is done by the exported function below, and the class gives
// the registrar something to hold.
class SharpgaugePlugin : public zv::embedder::Plugin {};

}  // namespace

// samplingStep: every how many rows and columns a pixel is measured (the application passes 2).
extern "C" __attribute__((visibility("default"))) double evaluateCameraFocus(
    const std::uint8_t* frame, std::int32_t size, std::int32_t width, std::int32_t height,
    std::int32_t pixelFormat, std::int32_t algorithm, double roiX, double roiY, double roiWidth,
    double roiHeight, std::int32_t samplingStep) {
    // A step below 1 must be refused, since the loops of the measures would not advance with it.
    if (frame == nullptr || size <= 0 || width <= 0 || height <= 0 || samplingStep < 1) return kInvalidFrame;
    if (!zv::media::isKnownFormat(pixelFormat)) return kUnsupportedFormat;
    // The size of a compressed frame says nothing about its dimensions, so MJPG is judged by the
    // decoder instead. Raw frames may be longer than needed, but not shorter.
    if (pixelFormat != zv::media::pixel::mjpg &&
        static_cast<std::size_t>(size) < zv::media::rawFrameSize(pixelFormat, width, height)) {
        return kInvalidFrame;
    }
    sharpgauge::Region region;
    // Region and algorithm are checked before the conversion, so a bad request does not cost a
    // decode.
    if (!resolveRegion(width, height, roiX, roiY, roiWidth, roiHeight, region)) return kInvalidRegion;
    if (algorithm != kTenengrad && algorithm != kBrenner && algorithm != kLaplacian)
        return kUnsupportedAlgorithm;

    std::vector<std::uint8_t> luma;
    // The whole frame is converted even for a small region, so the region's coordinates apply to
    // the result unchanged.
    switch (zv::media::toLuma(frame, static_cast<std::size_t>(size), width, height, pixelFormat, luma)) {
        case zv::media::ConvertStatus::ok:
            break;
        case zv::media::ConvertStatus::unsupportedFormat:
            return kUnsupportedFormat;
        case zv::media::ConvertStatus::decodeFailed:
            return kUndecodableMjpg;
        case zv::media::ConvertStatus::invalidArguments:
            return kInvalidFrame;
    }
    switch (algorithm) {
        case kTenengrad:
            // The luma rows are packed at one byte per pixel, which makes the width the stride.
            return sharpgauge::tenengrad(luma.data(), width, region, samplingStep);
        case kBrenner:
            return sharpgauge::brenner(luma.data(), width, region, samplingStep);
        // Only the Laplacian is left here, as other codes were turned away above.
        default:
            return sharpgauge::laplacianVariance(luma.data(), width, region, samplingStep);
    }
}

ZV_PLUGIN_DEFINE_ABI();

extern "C" __attribute__((visibility("default"))) void SharpgaugePluginRegisterWithRegistrar(
    ZvPluginRegistrarRef handle) {
    auto* registrar = zv::embedder::PluginRegistrarManager::GetInstance()->GetRegistrar(handle);
    registrar->AddPlugin(std::make_unique<SharpgaugePlugin>());
}

/*
 * Works out the aspect ratio of a slot's preview and the largest size of that ratio that fits a
 * box.
 */
#include "features/simulation/grid/presentation/utils/simulation_preview_geometry.h"

#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

namespace {

// None unless both sides are positive, which also rules out a division by zero.
std::optional<double> ratioOf(double width, double height) {
    if (width > 0 && height > 0) return width / height;
    return std::nullopt;
}

}  // namespace

// Tries the software frame's size, then the camera's selected format, then the configured profile.
// A source without a usable size passes the choice on to the next.
double resolveSimulationPreviewAspectRatio(const SimulationSlotEntity& slot,
                                           std::optional<QSizeF> softwareFrameSize) {
    if (softwareFrameSize) {
        if (const auto r = ratioOf(softwareFrameSize->width(), softwareFrameSize->height())) return *r;
    }
    // May be null; both casts then give null and the profile decides.
    const CameraIdentity* camera = slot.camera().get();
    if (const auto* local = dynamic_cast<const PreparedLocalCamera*>(camera)) {
        if (const auto format = local->selectedFormat()) {
            if (const auto r = ratioOf(format->width, format->height)) return *r;
        }
    }
    if (const auto* bralix = dynamic_cast<const BralixEntity*>(camera)) {
        if (const auto& format = bralix->selectedStreamFormat()) {
            if (const auto r = ratioOf(format->width, format->height)) return *r;
        }
    }
    if (const SimulationSlotConfig* config = slot.config(); config && config->profile) {
        const CameraProfile& p = config->profile->cameraProfile;
        if (const auto r = ratioOf(static_cast<double>(p.width), static_cast<double>(p.height))) return *r;
    }
    // With no usable size anywhere, the preview is square.
    return 1.0;
}

QSizeF calculateSimulationFittedSize(const QSizeF& box, double aspectRatio) {
    const double w = box.width();
    const double h = box.height();
    if (w <= 0 || h <= 0 || aspectRatio <= 0) return {0, 0};
    // A ratio wider than the box fills the width, otherwise the height: in a 400 by 300 box, ratio
    // 2 gives 400 by 200 and ratio 1 gives 300 by 300.
    if (aspectRatio > w / h) return {w, w / aspectRatio};
    return {aspectRatio * h, h};
}

}  // namespace zv

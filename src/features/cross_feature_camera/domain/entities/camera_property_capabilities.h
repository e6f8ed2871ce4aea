#pragma once

namespace zv {

// What a property-control target offers.
struct CameraPropertyCapabilities {
    // The UVC property family can be used (a local camera that is not MIPI CSI-2).
    bool supportsUvc = false;
    // The eHDR ISP properties are offered.
    bool supportsEhdr = false;

    friend bool operator==(const CameraPropertyCapabilities&, const CameraPropertyCapabilities&) = default;
};

}  // namespace zv

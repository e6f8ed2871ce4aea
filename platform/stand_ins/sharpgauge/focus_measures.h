#pragma once

#include <cstdint>

namespace sharpgauge {

// A rectangle of a luma image, in pixels.
struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Mean squared Sobel gradient magnitude over the region's interior.
double tenengrad(const std::uint8_t* luma, int stride, Region region, int step);
// Mean squared difference between pixels two columns apart.
double brenner(const std::uint8_t* luma, int stride, Region region, int step);
// Variance of the 4-neighbour Laplacian over the region's interior.
double laplacianVariance(const std::uint8_t* luma, int stride, Region region, int step);

}  // namespace sharpgauge

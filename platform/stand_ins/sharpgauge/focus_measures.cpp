/*
 * Scores how sharp a region of an 8-bit luma image is, in three independent ways that share no
 * state. Each walks the region in steps of the given size and sums squared responses to local
 * brightness changes, so a flat area scores 0 and strong edges score high. Steps thin out only the
 * measured centres; the neighbours compared are always the directly surrounding pixels.
 */
#include "focus_measures.h"

namespace sharpgauge {

// Every measure is a mean over the sampled pixels, so scores stay comparable between regions of
// different size. The callers guarantee a region of at least 3 x 3 pixels.

double tenengrad(const std::uint8_t* luma, int stride, Region r, int step) {
    double sum = 0;
    long long count = 0;
    for (int y = r.y + 1; y < r.y + r.height - 1; y += step) {
        // The row offset is computed in 64 bits so that large images cannot overflow int.
        const std::uint8_t* up = luma + static_cast<long long>(y - 1) * stride;
        const std::uint8_t* mid = up + stride;
        const std::uint8_t* down = mid + stride;
        for (int x = r.x + 1; x < r.x + r.width - 1; x += step) {
            // At a vertical edge with 0 on the left and 255 on the right, gx is 4 * 255 = 1020 and
            // gy is 0.
            const int gx =
                (up[x + 1] + 2 * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
            const int gy = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
            sum += static_cast<double>(gx) * gx + static_cast<double>(gy) * gy;
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

double brenner(const std::uint8_t* luma, int stride, Region r, int step) {
    double sum = 0;
    long long count = 0;
    for (int y = r.y; y < r.y + r.height; y += step) {
        const std::uint8_t* row = luma + static_cast<long long>(y) * stride;
        // Only pixels of the same row are compared, so purely horizontal edges add nothing.
        for (int x = r.x; x + 2 < r.x + r.width; x += step) {
            const int d = row[x + 2] - row[x];
            sum += static_cast<double>(d) * d;
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

double laplacianVariance(const std::uint8_t* luma, int stride, Region r, int step) {
    double sum = 0;
    double sumSquares = 0;
    long long count = 0;
    for (int y = r.y + 1; y < r.y + r.height - 1; y += step) {
        const std::uint8_t* up = luma + static_cast<long long>(y - 1) * stride;
        const std::uint8_t* mid = up + stride;
        const std::uint8_t* down = mid + stride;
        for (int x = r.x + 1; x < r.x + r.width - 1; x += step) {
            // Zero on flat areas and even ramps; a pixel of 100 among four of 110 gives 440 - 400
            // = 40.
            const double l = static_cast<double>(up[x] + down[x] + mid[x - 1] + mid[x + 1] - 4 * mid[x]);
            sum += l;
            sumSquares += l * l;
            ++count;
        }
    }
    if (count == 0) return 0.0;
    const double mean = sum / static_cast<double>(count);
    const double variance = sumSquares / static_cast<double>(count) - mean * mean;
    // Rounding can push the difference slightly below zero.
    return variance > 0 ? variance : 0.0;
}

}  // namespace sharpgauge

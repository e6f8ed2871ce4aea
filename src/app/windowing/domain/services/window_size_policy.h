#pragma once

#include <QSizeF>

namespace zv {

// Keeps the window at least 1188 x 720 and never wider than 1.65 times its height. A window
// that is too wide is made taller, never narrower.
struct WindowSizePolicy {
    static constexpr double minWidth = 1188;
    static constexpr double minHeight = 720;
    static constexpr double maxAspectRatio = 1.65;

    static QSizeF constrain(const QSizeF& size) {
        const double width = size.width() > minWidth ? size.width() : minWidth;
        double height = size.height() > minHeight ? size.height() : minHeight;
        if (width / height > maxAspectRatio) height = width / maxAspectRatio;
        return {width, height};
    }
};

}  // namespace zv

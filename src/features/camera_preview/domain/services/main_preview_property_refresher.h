#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

namespace zv {

// Reads the camera controls' values again once the main preview streams: a camera may change
// them when its stream starts. The application links it to the property controls; unlinked it
// reads nothing.
class MainPreviewPropertyRefresher {
public:
    using Refresh = std::function<QCoro::Task<void>()>;

    explicit MainPreviewPropertyRefresher(Refresh refresh = {}) : refresh_(std::move(refresh)) {}

    // Fails with the read's failure.
    QCoro::Task<void> refresh() const;

private:
    Refresh refresh_;
};

}  // namespace zv

#pragma once

#include <optional>

#include <QString>

namespace zv {

// The stream status as last read from the camera.
struct BralixStreamStatus {
    bool running = false;
    std::optional<int> width{};
    std::optional<int> height{};
    std::optional<int> framerate{};
    std::optional<QString> codec{};
    // Already pointing at the camera's address, never at the loopback host name.
    std::optional<QString> rtspUrl{};

    friend bool operator==(const BralixStreamStatus&, const BralixStreamStatus&) = default;
};

struct BralixSystemStatus {
    bool initialized = false;
    QString deviceName{};

    friend bool operator==(const BralixSystemStatus&, const BralixSystemStatus&) = default;
};

}  // namespace zv

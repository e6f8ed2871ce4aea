#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QString>

namespace zv {

// Receives a new value; the write it starts is never waited for.
using PropertyValueCallback = std::function<void(int value)>;

// The integer box beside a slider.
struct ValueDisplayConfig {
    // Normally the value as a whole number, or "Auto".
    QString text{};
    bool isEnabled = true;
    int min = 0;
    int max = 0;
    std::optional<QColor> color{};

    friend bool operator==(const ValueDisplayConfig&, const ValueDisplayConfig&) = default;
};

// The exposure-time editor; value, min, max and increment in the property's own unit.
struct AdjustableValueDisplayConfig {
    int value = 0;
    bool isEnabled = true;
    int min = 0;
    int max = 0;
    std::optional<QColor> color{};
    int increment = 1;
    // Digits after the point when the value is shown scaled by 10^decimals.
    std::optional<int> decimals{};

    friend bool operator==(const AdjustableValueDisplayConfig&,
                           const AdjustableValueDisplayConfig&) = default;
};

// color, else the enabled tint or the disabled white.
QColor valueDisplayColor(const std::optional<QColor>& color, bool isEnabled);

// The characters of typed that an entry filter dropped to give kept.
QString leftOut(const QString& typed, const QString& kept);

}  // namespace zv

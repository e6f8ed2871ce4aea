#pragma once

#include <QString>

namespace zv {

// One stream format a Bralix camera offers.
struct BralixStreamFormat {
    // The camera's name of the pixel or encoding format.
    QString format{};
    int width = 0;
    int height = 0;
    int framerate = 0;

    // "1920 x 1080"
    QString resolutionString() const {
        return QString::number(width) + QStringLiteral(" x ") + QString::number(height);
    }

    friend bool operator==(const BralixStreamFormat&, const BralixStreamFormat&) = default;
};

}  // namespace zv

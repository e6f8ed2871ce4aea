#pragma once

#include <QString>

namespace zv {

struct BralixCodec {
    // The value sent back in the codec update and the stream start.
    QString name{};
    QString description{};
    bool available = false;

    friend bool operator==(const BralixCodec&, const BralixCodec&) = default;
};

}  // namespace zv

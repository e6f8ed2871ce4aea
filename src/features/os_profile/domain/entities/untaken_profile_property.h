#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

// A value of an activated profile that the camera does not hold: it holds another one (it refused
// or changed the value, or holds it outside the range it reports), it has no control for the
// property, the value could not be read back, or it was never read, as the camera had stopped
// answering an earlier read.
struct UntakenProfileProperty {
    enum class Kind { heldOther, noSuchControl, readBackFailed, notRead };

    PropertyIdentifier id;
    qint64 asked = 0;
    // What the camera holds; heldOther only.
    qint64 held = 0;
    // As the camera reports it; none when it could not be read, and for the UVC mode members, whose
    // value is the auto flag.
    std::optional<PropertyRange> range{};
    Kind kind = Kind::heldOther;
    // Why the value could not be read; readBackFailed only.
    QString failure{};

    static UntakenProfileProperty noSuchControl(PropertyIdentifier id, qint64 asked) {
        return {id, asked, 0, std::nullopt, Kind::noSuchControl, {}};
    }
    static UntakenProfileProperty readBackFailed(PropertyIdentifier id, qint64 asked, QString failure) {
        return {id, asked, 0, std::nullopt, Kind::readBackFailed, std::move(failure)};
    }
    static UntakenProfileProperty notRead(PropertyIdentifier id, qint64 asked) {
        return {id, asked, 0, std::nullopt, Kind::notRead, {}};
    }

    // The asked value lies inside the range but between two of its steps, which a camera cannot hold.
    bool askedBetweenSteps() const {
        if (kind != Kind::heldOther || !range || range->step <= 1) return false;
        if (asked < range->min || asked > range->max) return false;
        return (asked - range->min) % range->step != 0;
    }

    friend bool operator==(const UntakenProfileProperty&, const UntakenProfileProperty&) = default;
};

using UntakenProfileProperties = std::vector<UntakenProfileProperty>;

}  // namespace zv

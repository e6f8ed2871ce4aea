/*
 * Builds ProfileFailure objects with their message filled in, so callers supply only indexes,
 * field names or error text.
 */
#pragma once

#include <QString>
#include <QStringList>

#include "core/errors/failures.h"

namespace zv {

// The store's and activation's failures, with their messages.
class ProfileError {
public:
    // "Invalid profile index: 5 (valid range: 0-2)"
    static ProfileFailure invalidIndex(qint64 index, qint64 count) {
        // count is the number of profiles, not the last index, so the upper bound shown is one
        // less.
        return ProfileFailure(QStringLiteral("Invalid profile index: %1 (valid range: 0-%2)")
                                  .arg(QString::number(index), QString::number(count - 1)));
    }
    static ProfileFailure notActivatable(qint64 index) {
        return ProfileFailure(QStringLiteral("Profile at index %1 cannot be activated (incomplete settings)")
                                  .arg(QString::number(index)));
    }
    static ProfileFailure missingRequiredFields(qint64 index, const QStringList& missing) {
        return ProfileFailure(QStringLiteral("Profile at index %1 is missing required fields: %2")
                                  .arg(QString::number(index), missing.join(QStringLiteral(", "))));
    }
    static ProfileFailure unexpectedError(const QString& operationLabel, const QString& errorText) {
        // Joined with + instead of arg, so a sequence such as %1 inside errorText stays as it is.
        return ProfileFailure(QStringLiteral("Unexpected error during ") + operationLabel +
                              QStringLiteral(": ") + errorText);
    }
};

}  // namespace zv

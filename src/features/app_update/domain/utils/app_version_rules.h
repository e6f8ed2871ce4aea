#pragma once

#include <optional>

#include <QString>

namespace zv {

// Three dot-separated decimal numbers, optionally followed by "_beta_" and at least one more
// character.
bool matchesAppVersionRule(const QString& version);

// The part before the first "_beta_" (the whole text when there is none).
QString versionWithoutBetaPart(const QString& version);

// Compares two versions by their numbers after dropping the beta parts; the shorter one counts as
// padded with zeros, so "26.8.1" equals "26.08.1.0". Each part must be one or more ASCII digits (no
// sign, no exponent); when any part of either is not, there is no answer. Parts compare as digit
// strings (the longer after leading zeros is the larger, then digit by digit), so a part of any
// length is the number it writes. Negative, zero or positive as candidate is older, equal or newer.
std::optional<int> compareAppVersions(const QString& candidate, const QString& reference);

bool isAppVersionNewer(const QString& candidate, const QString& reference);
bool isAppVersionNewerOrEqual(const QString& candidate, const QString& reference);

}  // namespace zv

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
// padded with zeros, so "26.8.1" equals "26.08.1.0". Each part must be 1 to 9 ASCII digits (no
// sign, no exponent, nothing that could overflow); when any part of either is not, there is no
// answer. Negative, zero or positive as candidate is older, equal or newer.
std::optional<int> compareAppVersions(const QString& candidate, const QString& reference);

bool isAppVersionNewer(const QString& candidate, const QString& reference);
bool isAppVersionNewerOrEqual(const QString& candidate, const QString& reference);

}  // namespace zv

#pragma once

#include <optional>

#include <QString>

namespace zv {

// Parsing and formatting of the numeric entry boxes. Exact decimal arithmetic: a typed number of
// any length is scaled and rounded digit by digit, and one beyond every machine integer is just a
// number beyond the range, clamped like any other.
struct ValueEntryText {
    // The leading part of text matching "^-?\d*" (decimals false) or "^-?\d*\.?\d*".
    static QString filter(const QString& text, bool allowDecimalPoint);

    // The trimmed text as a whole number clamped to [min, max]; none when empty, "auto" in any
    // case, or not a whole number.
    static std::optional<int> parseInteger(const QString& text, int min, int max);

    // The trimmed text x as round(x * 10^decimals), halves away from zero, clamped to [min, max];
    // none when empty, "auto", or not a number (one point allowed).
    static std::optional<int> parseScaled(const QString& text, std::optional<int> decimals, int min, int max);

    // value / 10^decimals with exactly decimals digits after the point; the whole number without.
    static QString formatScaled(int value, std::optional<int> decimals);

    // Halves away from zero.
    static int roundHalfAwayFromZero(double value);
};

}  // namespace zv

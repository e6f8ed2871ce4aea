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

    // What committing a box's text comes to: the value to send (none: refused) and, when the
    // entry is not taken as typed, a short sentence saying so. rejected holds the characters the
    // filter left out while the user typed; shownAgain is what a refused entry puts back.
    struct Verdict {
        std::optional<int> value;
        std::optional<QString> notice;
        bool refused() const { return !value; }
        bool operator==(const Verdict&) const = default;
    };
    // decimals absent: the integer box (whole numbers); present: the scaled editor.
    static Verdict judge(const QString& text, const QString& rejected, std::optional<int> decimals,
                         bool scaled, int min, int max, const QString& shownAgain);
    // Said while typing when the filter leaves characters out.
    static QString leftOutNotice(const QString& rejected, bool scaled);

    // Halves away from zero.
    static int roundHalfAwayFromZero(double value);
};

}  // namespace zv

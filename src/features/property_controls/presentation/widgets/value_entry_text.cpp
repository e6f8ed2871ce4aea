/*
 * Turns typed text into clamped integers and back, and words the notices that go with an entry.
 * filter trims the text while it is typed, and judge settles it on commit. judge parses through
 * parseInteger or parseScaled, which both end in scaleAndClamp, and parses a second time over the
 * whole int range to learn whether clamping changed the value. Nothing is kept between calls.
 */
#include "features/property_controls/presentation/widgets/value_entry_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QRegularExpression>

namespace zv {

namespace {

// Magnitudes past this many digits are beyond any int range.
constexpr int kMaxDigits = 18;

// Works on the digits as text, so no binary fraction can spoil the rounding. "12.345" with 2
// decimals joins "12" and "34" to 1234, and the next digit, 5, rounds it up to 1235. The sign is
// applied last, so -12.345 gives -1235. min must not be above max.
std::optional<int> scaleAndClamp(bool negative, const QString& intDigits, const QString& fracDigits,
                                 int decimals, int min, int max) {
    QString digits = intDigits + fracDigits.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    const bool roundUp = fracDigits.size() > decimals && fracDigits.at(decimals) >= QLatin1Char('5');
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    long long magnitude = 0;
    if (digits.size() > kMaxDigits) {
        magnitude = std::numeric_limits<long long>::max() / 2;
    } else {
        // The digits are empty for ".5" without decimals: 0 here, then 1 by rounding up.
        magnitude = digits.isEmpty() ? 0 : digits.toLongLong();
        if (roundUp) ++magnitude;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(signedValue, min, max));
}

bool isAuto(const QString& trimmed) {
    return trimmed.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Every part of the patterns is optional, so they match any text, if need be with nothing. The
// result ends at the first character that does not fit: "12a3" gives "12", and "1.2.3" gives
// "1.2".
QString ValueEntryText::filter(const QString& text, bool allowDecimalPoint) {
    static const QRegularExpression integer(QStringLiteral("^-?\\d*"));
    static const QRegularExpression decimal(QStringLiteral("^-?\\d*\\.?\\d*"));
    const auto match = (allowDecimalPoint ? decimal : integer).match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

std::optional<int> ValueEntryText::parseInteger(const QString& text, int min, int max) {
    // At least one digit is required, so a lone "-", which filter lets through, gives no value.
    static const QRegularExpression whole(QStringLiteral("^(-?)(\\d+)$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || isAuto(trimmed)) return std::nullopt;
    const auto match = whole.match(trimmed);
    if (!match.hasMatch()) return std::nullopt;
    return scaleAndClamp(!match.captured(1).isEmpty(), match.captured(2), {}, 0, min, max);
}

std::optional<int> ValueEntryText::parseScaled(const QString& text, std::optional<int> decimals, int min,
                                               int max) {
    static const QRegularExpression number(QStringLiteral("^(-?)(\\d*)(?:\\.(\\d*))?$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || isAuto(trimmed)) return std::nullopt;
    const auto match = number.match(trimmed);
    // The pattern also accepts "-" and ".", which hold no digit. "5." and ".5" do count as
    // numbers.
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty()))
        return std::nullopt;
    return scaleAndClamp(!match.captured(1).isEmpty(), match.captured(2), match.captured(3),
                         std::max(0, decimals.value_or(0)), min, max);
}

QString ValueEntryText::formatScaled(int value, std::optional<int> decimals) {
    if (!decimals || *decimals <= 0) return QString::number(value);
    // Fits a long long for up to 18 decimals.
    long long scale = 1;
    for (int i = 0; i < *decimals; ++i) scale *= 10;
    // Widened first, because the magnitude of the lowest int does not fit an int.
    const long long magnitude = std::llabs(static_cast<long long>(value));
    // The sign is written apart because the whole part may be 0: -5 with 2 decimals gives "-0.05",
    // with the 5 padded to two digits.
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / scale)
        .arg(magnitude % scale, *decimals, 10, QLatin1Char('0'));
}

ValueEntryText::Verdict ValueEntryText::judge(const QString& text, const QString& rejected,
                                              std::optional<int> decimals, bool scaled, int min, int max,
                                              const QString& shownAgain) {
    const auto parse = [&](int low, int high) {
        return scaled ? parseScaled(text, decimals, low, high) : parseInteger(text, low, high);
    };
    const std::optional<int> value = parse(min, max);
    const QString trimmed = text.trimmed();
    const QString kind = scaled ? QStringLiteral("a number") : QStringLiteral("a whole number");
    if (!value) {
        // Left as it was shown ("Auto", say): nothing was entered, nothing to say.
        if (rejected.isEmpty() && trimmed == shownAgain.trimmed()) return {std::nullopt, std::nullopt};
        // The left-out characters go after the kept ones, wherever they were typed.
        const QString typed = trimmed + rejected;
        if (typed.isEmpty())
            return {std::nullopt, QStringLiteral("No value entered; kept ") + shownAgain + u'.'};
        return {std::nullopt, u'"' + typed + QStringLiteral("\" is not ") + kind + QStringLiteral("; kept ") +
                                  shownAgain + u'.'};
    }
    // With a range of 0 to 100, "150" gives 100 above and 150 here, and that difference is what
    // calls for a notice.
    const std::optional<int> unclamped =
        parse(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // Rounding gives no notice, as both parses round alike.
    if (unclamped == value) return {value, std::nullopt};
    // The bounds are worded in the form the user types: 1500 with 3 decimals reads "1.500".
    const std::optional<int> shownDecimals = scaled ? decimals : std::nullopt;
    return {value, trimmed + QStringLiteral(" is out of range (") + formatScaled(min, shownDecimals) +
                       QStringLiteral(" to ") + formatScaled(max, shownDecimals) +
                       QStringLiteral("); set to ") + formatScaled(*value, shownDecimals) + u'.'};
}

QString ValueEntryText::leftOutNotice(const QString& rejected, bool scaled) {
    return (scaled ? QStringLiteral("Numbers only") : QStringLiteral("Whole numbers only")) +
           QStringLiteral("; \"") + rejected + QStringLiteral("\" left out.");
}

int ValueEntryText::roundHalfAwayFromZero(double value) {
    const double rounded = std::round(value);
    // Clamped before the cast, because converting a double outside int's range is undefined.
    return static_cast<int>(std::clamp(rounded, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace zv

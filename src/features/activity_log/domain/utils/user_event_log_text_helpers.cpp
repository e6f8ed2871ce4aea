/*
 * Turns raw failure reasons and program identifiers into short text for the activity log. The two
 * functions are independent and keep no state.
 */
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"

#include <QStringList>

namespace zv {

namespace {
const QString kFallback = QStringLiteral("See app log for details.");
constexpr int kMaxReason = 160;

// These three tests cover ASCII only; accented letters never start a new word.
bool isLower(QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }
bool isUpper(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
}  // namespace

QString compactUserEventReason(const std::optional<QString>& reason) {
    if (!reason || reason->trimmed().isEmpty()) return kFallback;
    QString line = reason->trimmed();
    const int lf = line.indexOf(QLatin1Char('\n'));
    if (lf >= 0) line = line.left(lf);
    // Text with CRLF line ends leaves a carriage return after the cut at the line feed.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    line = line.trimmed();
    for (const char* prefix : {"Exception:", "StateError:", "ArgumentError:"}) {
        const QString p = QString::fromLatin1(prefix);
        if (line.startsWith(p)) {
            int i = p.size();
            while (i < line.size() && line.at(i).isSpace()) ++i;
            line = line.mid(i);
            // Only one prefix is removed: "Exception: StateError: x" becomes "StateError: x".
            break;
        }
    }
    // A reason that was only a prefix says nothing; point to the log instead of showing blank.
    if (line.isEmpty()) return kFallback;
    // The dots count towards the limit: 200 characters become 157 plus 3, exactly 160.
    if (line.size() > kMaxReason) line = line.left(kMaxReason - 3) + QStringLiteral("...");
    return line;
}

QString humanizeUserEventIdentifier(const QString& identifier) {
    QString spaced;
    spaced.reserve(identifier.size() + 8);
    for (int i = 0; i < identifier.size(); ++i) {
        const QChar c = identifier.at(i);
        // Splits only after a lowercase letter or digit, so a run of capitals stays whole:
        // "USBPort" becomes "Usbport".
        if (i > 0 && isUpper(c) && (isLower(identifier.at(i - 1)) || isDigit(identifier.at(i - 1)))) {
            spaced.append(QLatin1Char(' '));
        }
        spaced.append(c);
    }
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    spaced.replace(QLatin1Char('-'), QLatin1Char(' '));
    spaced = spaced.trimmed();
    // An identifier made only of separators, such as "__", comes back unchanged rather than blank.
    if (spaced.isEmpty()) return identifier;
    return spaced.left(1).toUpper() + spaced.mid(1).toLower();
}

}  // namespace zv

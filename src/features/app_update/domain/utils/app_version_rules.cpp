#include "features/app_update/domain/utils/app_version_rules.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QStringView>

namespace zv {

namespace {

const QString kBetaMarker = QStringLiteral("_beta_");

// Each part as its decimal digits without leading zeros ("" for zero): any number of digits is a
// number, so a part past every integer type still compares as the larger one it is.
std::optional<QList<QStringView>> versionNumbers(const QString& version) {
    const QStringView base = QStringView(version).left(versionWithoutBetaPart(version).size());
    QList<QStringView> numbers;
    for (QStringView part : base.split(QLatin1Char('.'))) {
        if (part.isEmpty()) return std::nullopt;
        for (const QChar c : part) {
            // [0-9], not isDigit(): a Unicode digit is no version number.
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        }
        qsizetype zeros = 0;
        while (zeros < part.size() && part[zeros] == QLatin1Char('0')) ++zeros;
        numbers.append(part.mid(zeros));
    }
    return numbers;
}

// Two digit strings without leading zeros: the longer is the larger, else the first differing digit.
int compareNumbers(QStringView a, QStringView b) {
    if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
    const int order = a.compare(b);
    return order > 0 ? 1 : order < 0 ? -1 : 0;
}

}  // namespace

bool matchesAppVersionRule(const QString& version) {
    // [0-9], not \d: a Unicode digit is no version number.
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+(_beta_.+)?")));
    return rule.match(version).hasMatch();
}

QString versionWithoutBetaPart(const QString& version) {
    const qsizetype at = version.indexOf(kBetaMarker);
    return at < 0 ? version : version.left(at);
}

std::optional<int> compareAppVersions(const QString& candidate, const QString& reference) {
    auto a = versionNumbers(candidate);
    auto b = versionNumbers(reference);
    if (!a || !b) return std::nullopt;
    // The shorter one counts as padded with zeros (empty digit strings).
    while (a->size() < b->size()) a->append(QStringView());
    while (b->size() < a->size()) b->append(QStringView());
    for (qsizetype i = 0; i < a->size(); ++i) {
        if (const int order = compareNumbers((*a)[i], (*b)[i]); order != 0) return order;
    }
    return 0;
}

bool isAppVersionNewer(const QString& candidate, const QString& reference) {
    const auto order = compareAppVersions(candidate, reference);
    return order && *order > 0;
}

bool isAppVersionNewerOrEqual(const QString& candidate, const QString& reference) {
    const auto order = compareAppVersions(candidate, reference);
    return order && *order >= 0;
}

}  // namespace zv

#include "features/app_update/domain/utils/app_version_rules.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace zv {

namespace {

const QString kBetaMarker = QStringLiteral("_beta_");

std::optional<QList<int>> versionNumbers(const QString& version) {
    static const QRegularExpression part(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
    QList<int> numbers;
    for (const QString& text : versionWithoutBetaPart(version).split(QLatin1Char('.'))) {
        if (!part.match(text).hasMatch()) return std::nullopt;
        numbers.append(text.toInt());
    }
    return numbers;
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
    while (a->size() < b->size()) a->append(0);
    while (b->size() < a->size()) b->append(0);
    for (qsizetype i = 0; i < a->size(); ++i) {
        if ((*a)[i] != (*b)[i]) return (*a)[i] > (*b)[i] ? 1 : -1;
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

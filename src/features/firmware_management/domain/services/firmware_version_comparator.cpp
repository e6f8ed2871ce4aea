/*
 * Turns each text into a list of whole numbers and compares the two lists from the left, so the
 * first unequal pair decides.
 */
#include "features/firmware_management/domain/services/firmware_version_comparator.h"

#include <QList>

namespace zv {

namespace {

// A run too long for 64 bits is dropped, as if it were not there.
QList<qint64> digitRuns(const QString& text) {
    QList<qint64> runs;
    qsizetype i = 0;
    while (i < text.size()) {
        // isDigit() also accepts digits of other scripts; the 127 limit makes those separators.
        if (!text[i].isDigit() || text[i].unicode() > 127) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && text[j].isDigit() && text[j].unicode() <= 127) ++j;
        bool ok = false;
        const qint64 value = text.mid(i, j - i).toLongLong(&ok);
        if (ok) runs << value;
        i = j;
    }
    return runs;
}

}  // namespace

std::optional<int> FirmwareVersionComparator::compare(const QString& left, const QString& right) {
    const QList<qint64> a = digitRuns(left);
    const QList<qint64> b = digitRuns(right);
    // Also taken when a side's only runs overflowed.
    if (a.isEmpty() || b.isEmpty()) return std::nullopt;
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Missing runs count as 0: "1.2" equals "1.2.0", and "1.10" is above "1.9" because 10 > 9.
        const qint64 l = a.value(i, 0);
        const qint64 r = b.value(i, 0);
        if (l < r) return -1;
        if (l > r) return 1;
    }
    return 0;
}

}  // namespace zv

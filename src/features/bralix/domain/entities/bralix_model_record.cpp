#include "features/bralix/domain/entities/bralix_model_record.h"

namespace zv {

int BralixModelRecordOrdering::compareForUi(const BralixModelRecord& a, const BralixModelRecord& b) {
    if (a.source != b.source) return static_cast<int>(a.source) - static_cast<int>(b.source);
    // Plain code-unit order of the lower-cased names, not the locale's collation.
    const int byName = a.name.trimmed().toLower().compare(b.name.trimmed().toLower(), Qt::CaseSensitive);
    if (byName != 0) return byName;
    return a.id.compare(b.id, Qt::CaseSensitive);
}

}  // namespace zv

// The host's profile store (profiles.json), which any program of the user may have written. A store
// that cannot be read must end in FormatException naming the camera (and profile) that broke it. One
// that can is written back in normal form as the store writes it: that must read back with the same
// cameras, profile names and defaults (a profile that lacked a nested key may read as complete
// then), and writing it once more must change nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QByteArray>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/os_profile/data/datasources/profile_local_data_source_impl.h"

using Json = nlohmann::ordered_json;

namespace {

zv::ProfileStoreEntries writtenAndReadBack(const zv::ProfileStoreEntries& entries) {
    Json document = Json::object();
    for (const auto& [key, collection] : entries) document[key.toStdString()] = collection.toJson();
    return zv::ProfileLocalDataSourceImpl::readStore(QByteArray::fromStdString(document.dump(2)));
}

bool sameNames(const zv::ProfileStoreEntries& a, const zv::ProfileStoreEntries& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const QString& key = a[i].first;
        const zv::ProfileCollection x = a[i].second.toEntity(key);
        const zv::ProfileCollection y = b[i].second.toEntity(key);
        if (b[i].first != key || x.profileNames() != y.profileNames() ||
            x.defaultProfileIndex != y.defaultProfileIndex)
            return false;
    }
    return true;
}

bool same(const zv::ProfileStoreEntries& a, const zv::ProfileStoreEntries& b) {
    if (!sameNames(a, b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].second.toEntity(a[i].first) == b[i].second.toEntity(a[i].first))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    zv::ProfileStoreEntries entries;
    try {
        entries = zv::ProfileLocalDataSourceImpl::readStore(bytes);
    } catch (const zv::FormatException&) {
        return 0;
    }
    const zv::ProfileStoreEntries normal = writtenAndReadBack(entries);
    if (!sameNames(entries, normal)) __builtin_trap();
    if (!same(normal, writtenAndReadBack(normal))) __builtin_trap();
    return 0;
}

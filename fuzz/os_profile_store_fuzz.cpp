// The host's profile store (profiles.json), which any program of the user may have written. A store
// that cannot be read must end in FormatException naming the camera (and profile) that broke it; one
// that can, written back as the store writes it, must read back as the same collections.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QByteArray>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/os_profile/data/datasources/profile_local_data_source_impl.h"

using Json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    zv::ProfileStoreEntries entries;
    try {
        entries = zv::ProfileLocalDataSourceImpl::readStore(bytes);
    } catch (const zv::FormatException&) {
        return 0;
    }
    Json document = Json::object();
    for (const auto& [key, collection] : entries) document[key.toStdString()] = collection.toJson();
    const zv::ProfileStoreEntries again =
        zv::ProfileLocalDataSourceImpl::readStore(QByteArray::fromStdString(document.dump(2)));
    if (again.size() != entries.size()) __builtin_trap();
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString& key = entries[i].first;
        if (again[i].first != key || !(again[i].second.toEntity(key) == entries[i].second.toEntity(key)))
            __builtin_trap();
    }
    return 0;
}

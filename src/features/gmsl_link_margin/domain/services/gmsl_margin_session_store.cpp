/*
 * Keeps the opened cameras' bundles in a list that is searched by device path. set() replaces a
 * match in place, so each path has at most one entry.
 */
#include "features/gmsl_link_margin/domain/services/gmsl_margin_session_store.h"

namespace zv {

void GmslMarginSessionStore::set(GmslMarginSessionBundle bundle) {
    for (auto& stored : bundles_) {
        if (stored.descriptor.devicePath == bundle.descriptor.devicePath) {
            stored = std::move(bundle);
            return;
        }
    }
    bundles_.append(std::move(bundle));
}

// Removes the entry it returns, unlike get(), which hands out a copy and leaves the store
// unchanged.
std::optional<GmslMarginSessionBundle> GmslMarginSessionStore::take(const QString& devicePath) {
    for (qsizetype i = 0; i < bundles_.size(); ++i) {
        if (bundles_[i].descriptor.devicePath == devicePath) return bundles_.takeAt(i);
    }
    return std::nullopt;
}

std::optional<GmslMarginSessionBundle> GmslMarginSessionStore::get(const QString& devicePath) const {
    for (const auto& stored : bundles_) {
        if (stored.descriptor.devicePath == devicePath) return stored;
    }
    return std::nullopt;
}

// An empty result means the path is not stored; the handle's own value is not checked.
std::optional<ZnCameraHandle> GmslMarginSessionStore::getHandle(const QString& devicePath) const {
    const auto bundle = get(devicePath);
    if (!bundle) return std::nullopt;
    return bundle->session.handle;
}

}  // namespace zv

#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "zantrisdk/zn_types.h"

namespace zv {

// The cameras a batch tool holds open, by device path, in the order they were first stored. It
// only keeps bundles (which answer devicePath() and carry session.handle); opening and closing is
// the preparer's.
template <class Bundle>
class CameraBatchSessionStore {
public:
    // Replaces a bundle of the same device path in its place.
    void set(Bundle bundle) {
        for (auto& stored : bundles_) {
            if (stored.devicePath() == bundle.devicePath()) {
                stored = std::move(bundle);
                return;
            }
        }
        bundles_.append(std::move(bundle));
    }
    std::optional<Bundle> get(const QString& devicePath) const {
        for (const auto& stored : bundles_) {
            if (stored.devicePath() == devicePath) return stored;
        }
        return std::nullopt;
    }
    std::optional<Bundle> take(const QString& devicePath) {
        for (qsizetype i = 0; i < bundles_.size(); ++i) {
            if (bundles_[i].devicePath() == devicePath) return bundles_.takeAt(i);
        }
        return std::nullopt;
    }
    void clear() { bundles_.clear(); }
    std::optional<ZnCameraHandle> getHandle(const QString& devicePath) const {
        const auto bundle = get(devicePath);
        if (!bundle) return std::nullopt;
        return bundle->session.handle;
    }
    QList<Bundle> preparedRows() const { return bundles_; }

private:
    QList<Bundle> bundles_;
};

// A handle resolver over a batch tool's session store; Interface declares
// getActiveHandle(devicePath) const.
template <class Interface, class Store>
class CameraBatchSessionHandleResolver final : public Interface {
public:
    explicit CameraBatchSessionHandleResolver(const Store& store) : store_(store) {}
    std::optional<ZnCameraHandle> getActiveHandle(const QString& devicePath) const override {
        return store_.getHandle(devicePath);
    }

private:
    const Store& store_;
};

}  // namespace zv

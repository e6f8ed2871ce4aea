#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "features/gmsl_link_margin/domain/entities/gmsl_margin_camera_target.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// The cameras the tool holds open, by device path, in the order they were first stored. The only
// record of those cameras: a camera missing here is not open for the tool.
class GmslMarginSessionStore {
public:
    // Replaces a bundle of the same device path in its place.
    void set(GmslMarginSessionBundle bundle);
    std::optional<GmslMarginSessionBundle> take(const QString& devicePath);
    void clear() { bundles_.clear(); }
    QList<GmslMarginSessionBundle> preparedRows() const { return bundles_; }
    std::optional<GmslMarginSessionBundle> get(const QString& devicePath) const;
    std::optional<ZnCameraHandle> getHandle(const QString& devicePath) const;

private:
    QList<GmslMarginSessionBundle> bundles_;
};

// Finds the open handle of a prepared camera.
class GmslMarginCameraHandleResolver {
public:
    virtual ~GmslMarginCameraHandleResolver() = default;
    virtual std::optional<ZnCameraHandle> getActiveHandle(const QString& devicePath) const = 0;
};

class GmslMarginSessionHandleResolver final : public GmslMarginCameraHandleResolver {
public:
    explicit GmslMarginSessionHandleResolver(std::shared_ptr<const GmslMarginSessionStore> store)
        : store_(std::move(store)) {}
    std::optional<ZnCameraHandle> getActiveHandle(const QString& devicePath) const override {
        return store_->getHandle(devicePath);
    }

private:
    std::shared_ptr<const GmslMarginSessionStore> store_;
};

}  // namespace zv

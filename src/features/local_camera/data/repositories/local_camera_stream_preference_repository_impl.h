#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "features/local_camera/domain/repositories/local_camera_stream_preference_repository.h"

namespace zv {

class PreferenceStore;

class LocalCameraStreamPreferenceRepositoryImpl final : public LocalCameraStreamPreferenceRepository {
public:
    using StoreOpener = std::function<std::shared_ptr<PreferenceStore>()>;
    static inline const QString kPreferredStreamFormatKey = QStringLiteral("preferred_stream_format");

    // The store is opened on first use and kept.
    explicit LocalCameraStreamPreferenceRepositoryImpl(StoreOpener openStore);

    QCoro::Task<PreferredStreamFormat> load() override;
    QCoro::Task<> save(PreferredStreamFormat format) override;

private:
    PreferenceStore& store();

    StoreOpener openStore_;
    std::shared_ptr<PreferenceStore> store_;
};

}  // namespace zv

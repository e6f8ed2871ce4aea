#pragma once

#include <functional>

#include <QString>

#include "features/local_camera/domain/repositories/local_camera_stream_preference_repository.h"

namespace zv {

class PreferenceStore;

class LocalCameraStreamPreferenceRepositoryImpl final : public LocalCameraStreamPreferenceRepository {
public:
    using StoreOpener = std::function<PreferenceStore&()>;
    static inline const QString kPreferredStreamFormatKey = QStringLiteral("preferred_stream_format");

    // The store is opened on first use and kept; it lives for the whole run.
    explicit LocalCameraStreamPreferenceRepositoryImpl(StoreOpener openStore);

    QCoro::Task<PreferredStreamFormat> load() override;
    QCoro::Task<> save(PreferredStreamFormat format) override;

private:
    PreferenceStore& store();

    StoreOpener openStore_;
    PreferenceStore* store_ = nullptr;
};

}  // namespace zv

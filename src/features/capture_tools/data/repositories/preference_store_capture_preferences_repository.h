/*
 * Declares a capture preferences repository that reaches its store through a getter, so the store
 * need not exist when the repository is built.
 */
#pragma once

#include <functional>

#include "features/capture_tools/domain/repositories/capture_preferences_repository.h"

namespace zv {

class PreferenceStore;

// Keeps the choices under "saved_image_format" and "video_encode_type" as display names.
class PreferenceStoreCapturePreferencesRepository : public CapturePreferencesRepository {
public:
    // Saved settings are found by these keys; changing one makes existing entries invisible, and
    // loading falls back to the default.
    static constexpr const char* kImageFormatKey = "saved_image_format";
    static constexpr const char* kVideoEncodeTypeKey = "video_encode_type";

    using StoreGetter = std::function<PreferenceStore&()>;
    explicit PreferenceStoreCapturePreferencesRepository(StoreGetter store) : store_(std::move(store)) {}

    QCoro::Task<CapturePreferences> load() override;
    QCoro::Task<> save(CapturePreferences preferences) override;

private:
    StoreGetter store_;
};

}  // namespace zv

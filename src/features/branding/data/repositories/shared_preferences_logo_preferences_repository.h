#pragma once

#include <functional>

#include "features/branding/domain/repositories/logo_preferences_repository.h"

namespace zv {

class PreferenceStore;

// The logo choice under three keys of the preference store.
class SharedPreferencesLogoPreferencesRepository final : public LogoPreferencesRepository {
public:
    static constexpr const char* kModeKey = "logo_mode";
    static constexpr const char* kTextKey = "logo_custom_text";
    static constexpr const char* kSvgPathKey = "logo_custom_svg_path";

    // The store is opened on first use and kept.
    using StoreOpener = std::function<PreferenceStore&()>;
    explicit SharedPreferencesLogoPreferencesRepository(StoreOpener opener);

    QCoro::Task<LogoConfiguration> load() override;
    QCoro::Task<> save(LogoConfiguration configuration) override;

    LogoConfiguration loadNow();
    // Writes mode, text, path in that order; a failed write puts back what this call wrote before
    // it and throws.
    void saveNow(const LogoConfiguration& configuration);

private:
    PreferenceStore& store();

    StoreOpener opener_;
    PreferenceStore* store_ = nullptr;
};

}  // namespace zv

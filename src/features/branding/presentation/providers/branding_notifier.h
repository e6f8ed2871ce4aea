#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_notifier.h"
#include "features/branding/domain/entities/logo_configuration.h"

namespace zv {

class LogoFileValidator;
class LogoPreferencesRepository;

struct BrandingState {
    LogoConfiguration configuration;
    bool isSaving = false;
    std::optional<QString> errorMessage;

    // The configuration is never replaced by a copy.
    BrandingState copyWith(std::optional<bool> saving, std::optional<QString> error = std::nullopt,
                           bool clearError = false) const;
    bool operator==(const BrandingState&) const = default;
};

// Loading, then the stored choice, or the error of the load.
struct BrandingAsyncState {
    bool isLoading = true;
    std::optional<BrandingState> value;
    std::optional<QString> error;

    bool operator==(const BrandingAsyncState&) const = default;
};

// The logo choice of this run: loaded once, changed only by updateLogo.
class BrandingNotifier : public StateNotifier<BrandingAsyncState> {
public:
    static inline const QString kSaveFailed = QStringLiteral("Unable to save the logo configuration.");

    // Starts loading at once.
    BrandingNotifier(LogoPreferencesRepository& repository, const LogoFileValidator& validator);

    // True when the new configuration was valid and stored.
    QCoro::Task<bool> updateLogo(std::optional<QString> svgPath, std::optional<QString> customText,
                                 LogoMode mode);

    // Drops a message of an earlier attempt, so a dialog opened again or given new input starts
    // clean. The stored choice is untouched.
    void clearError();
    // Sets the message to what saving this file as the logo would answer, or drops it when the
    // file would do: a picked file is judged at once, not only at OK.
    void reviewSvgFile(const std::optional<QString>& svgPath);

    // What the header shows: the stored choice, or the default while loading or after a failure.
    LogoConfiguration shownConfiguration() const;

private:
    QCoro::Task<> build();
    std::optional<QString> validate(const std::optional<QString>& svgPath, const std::optional<QString>& text,
                                    LogoMode mode) const;

    LogoPreferencesRepository& repository_;
    const LogoFileValidator& validator_;
};

}  // namespace zv

/*
 * Holds the logo choice as observable state and is the gate through which a new one is stored.
 * Construction starts the load, which ends in either a value or an error. An update is validated,
 * marked as saving, written through the repository and only then published as the new
 * configuration. Until a value is loaded, updates and file reviews do nothing.
 */
#include "features/branding/presentation/providers/branding_notifier.h"

#include <QPointer>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/branding/data/services/logo_file_validator.h"
#include "features/branding/domain/repositories/logo_preferences_repository.h"

namespace zv {

namespace {

// Counted in QString units after trimming. The dialog's text field has its own limit of the same
// size, so change both together.
constexpr int kMaxCustomTextLength = 10;

}  // namespace

// An absent argument keeps the current value, so passing no error does not remove one; only
// clearError does, and it wins over a given error.
BrandingState BrandingState::copyWith(std::optional<bool> saving, std::optional<QString> error,
                                      bool clearError) const {
    BrandingState next = *this;
    if (saving) next.isSaving = *saving;
    if (clearError) {
        next.errorMessage.reset();
    } else if (error) {
        next.errorMessage = std::move(error);
    }
    return next;
}

BrandingNotifier::BrandingNotifier(LogoPreferencesRepository& repository, const LogoFileValidator& validator)
    : StateNotifier<BrandingAsyncState>(BrandingAsyncState{}),
      repository_(repository),
      validator_(validator) {
    build();
}

QCoro::Task<> BrandingNotifier::build() {
    QPointer<BrandingNotifier> self(this);
    // Success fills value and failure fills error, not both; isLoading is false either way.
    BrandingAsyncState next;
    next.isLoading = false;
    try {
        auto loading = repository_.load();
        const LogoConfiguration loaded = co_await std::move(loading);
        next.value = BrandingState{loaded, false, std::nullopt};
    } catch (const std::exception& e) {
        next.error = errorText(e);
    }
    // The notifier may be destroyed while the load is suspended, and setState would then touch a
    // dead object.
    if (!self) co_return;
    setState(std::move(next));
}

LogoConfiguration BrandingNotifier::shownConfiguration() const {
    return state().value ? state().value->configuration : LogoConfiguration{};
}

// Returns the first problem found, or none. Only the input the mode uses is judged, and the cheap
// path checks come before the validator opens the file.
std::optional<QString> BrandingNotifier::validate(const std::optional<QString>& svgPath,
                                                  const std::optional<QString>& text, LogoMode mode) const {
    if (mode == LogoMode::customText) {
        if (!text) return QStringLiteral("Custom text cannot be empty.");
        if (text->size() > kMaxCustomTextLength)
            return QStringLiteral("Custom text exceeds the maximum length.");
    }
    if (mode == LogoMode::customSvg) {
        if (!svgPath || svgPath->isEmpty()) return QStringLiteral("SVG file path cannot be empty.");
        // Lower-casing first lets "Logo.SVG" pass.
        if (!svgPath->toLower().endsWith(QStringLiteral(".svg")))
            return QStringLiteral("File must be an SVG.");
        // Each cause in its own words: missing, over the 1 MiB limit, or not readable as SVG.
        if (auto problem = validator_.problem(*svgPath)) return problem;
    }
    return std::nullopt;
}

void BrandingNotifier::clearError() {
    // With no message to drop, no new state is set.
    if (!state().value || !state().value->errorMessage) return;
    BrandingAsyncState next = state();
    next.value = next.value->copyWith(std::nullopt, std::nullopt, true);
    setState(std::move(next));
}

void BrandingNotifier::reviewSvgFile(const std::optional<QString>& svgPath) {
    // During a save the message is left alone, since the save's result will replace it.
    if (!state().value || state().value->isSaving) return;
    const std::optional<QString> why =
        svgPath && !svgPath->isEmpty() ? validate(svgPath, std::nullopt, LogoMode::customSvg) : std::nullopt;
    if (!why) {
        clearError();
        return;
    }
    BrandingAsyncState next = state();
    next.value = next.value->copyWith(std::nullopt, *why);
    setState(std::move(next));
}

QCoro::Task<bool> BrandingNotifier::updateLogo(std::optional<QString> svgPath,
                                               std::optional<QString> customText, LogoMode mode) {
    if (!state().value || state().value->isSaving) co_return false;
    // Kept so that a refused or failed attempt goes back to the configuration that is still
    // stored.
    const BrandingState before = *state().value;
    std::optional<QString> text;
    // Text of spaces alone becomes none, and "  Zen " becomes "Zen", so the length check sees the
    // trimmed text.
    if (customText && !customText->trimmed().isEmpty()) text = customText->trimmed();
    if (auto why = validate(svgPath, text, mode)) {
        BrandingAsyncState failed = state();
        failed.value = before.copyWith(std::nullopt, *why);
        setState(std::move(failed));
        co_return false;
    }
    const LogoConfiguration configuration{mode, text, svgPath};
    BrandingAsyncState saving = state();
    // Published before the write starts: a second updateLogo arriving while this one waits sees
    // isSaving and returns false.
    saving.value = before.copyWith(true, std::nullopt, true);
    setState(std::move(saving));

    QPointer<BrandingNotifier> self(this);
    bool saved = true;
    try {
        auto storing = repository_.save(configuration);
        co_await std::move(storing);
    } catch (const std::exception& e) {
        saved = false;
        if (self) devLogError(kSaveFailed, QStringLiteral("BrandingNotifier"), errorText(e));
    }
    if (!self) co_return false;
    BrandingAsyncState next = state();
    // The new configuration is shown only after it was stored; a failure brings back the earlier
    // one with isSaving off, so another attempt is possible.
    next.value =
        saved ? BrandingState{configuration, false, std::nullopt} : before.copyWith(false, kSaveFailed);
    setState(std::move(next));
    co_return saved;
}

}  // namespace zv

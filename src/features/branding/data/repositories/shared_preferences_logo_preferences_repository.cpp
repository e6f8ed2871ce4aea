/*
 * Keeps the logo's mode, custom text and SVG path under three keys of a preference store. load()
 * and save() are coroutines in form only: they do their work through loadNow() and saveNow()
 * without waiting. A save remembers the old values first, writes the keys in a fixed order and, at
 * the first failed write, puts the earlier keys back and throws.
 */
#include "features/branding/data/repositories/shared_preferences_logo_preferences_repository.h"

#include <stdexcept>
#include <variant>
#include <vector>

#include "core/preferences/preference_store.h"

namespace zv {

namespace {

// What one key held before a save, to put it back when a later write fails.
struct LogoKeyBefore {
    QString key;
    std::variant<std::monostate, qint64, QString> value;
};

// A key without a value is recorded as monostate, which putBack() turns into a removal, so "not
// set" stays distinct from 0 or an empty text.
LogoKeyBefore logoKeyBefore(const PreferenceStore& s, const QString& key, bool isInt) {
    if (isInt) {
        if (auto v = s.getInt(key)) return {key, *v};
    } else if (auto v = s.getString(key)) {
        return {key, *v};
    }
    return {key, std::monostate{}};
}

void putBack(PreferenceStore& s, const LogoKeyBefore& before) {
    if (const auto* i = std::get_if<qint64>(&before.value)) {
        s.setInt(before.key, *i);
    } else if (const auto* t = std::get_if<QString>(&before.value)) {
        s.setString(before.key, *t);
    } else {
        s.remove(before.key);
    }
}

}  // namespace

SharedPreferencesLogoPreferencesRepository::SharedPreferencesLogoPreferencesRepository(StoreOpener opener)
    : opener_(std::move(opener)) {}

// The opener runs at the first use, not at construction. Just a pointer is kept, so the opened
// store must outlive this repository.
PreferenceStore& SharedPreferencesLogoPreferencesRepository::store() {
    if (!store_) store_ = &opener_();
    return *store_;
}

LogoConfiguration SharedPreferencesLogoPreferencesRepository::loadNow() {
    const PreferenceStore& s = store();
    LogoConfiguration c;
    // A missing mode counts as index 0, while a missing text or path stays nullopt.
    c.mode = logoModeFromIndex(s.getInt(QString::fromLatin1(kModeKey)).value_or(0));
    c.customText = s.getString(QString::fromLatin1(kTextKey));
    c.customSvgPath = s.getString(QString::fromLatin1(kSvgPathKey));
    return c;
}

void SharedPreferencesLogoPreferencesRepository::saveNow(const LogoConfiguration& configuration) {
    PreferenceStore& s = store();
    const QString modeKey = QString::fromLatin1(kModeKey);
    const QString textKey = QString::fromLatin1(kTextKey);
    const QString pathKey = QString::fromLatin1(kSvgPathKey);
    const std::vector<LogoKeyBefore> before{logoKeyBefore(s, modeKey, true), logoKeyBefore(s, textKey, false),
                                            logoKeyBefore(s, pathKey, false)};
    // An absent value removes its key, so the next load gives nullopt again and not an older text.
    const auto writeString = [&s](const QString& key, const std::optional<QString>& value) {
        return value ? s.setString(key, *value) : s.remove(key);
    };
    // done counts the successful writes and is also the index of the key that failed. If the text
    // write fails, done is 1: before[0], the mode, is restored, and the error names before[1], the
    // text key.
    std::size_t done = 0;
    if (s.setInt(modeKey, logoModeIndex(configuration.mode))) done = 1;
    if (done == 1 && writeString(textKey, configuration.customText)) done = 2;
    if (done == 2 && writeString(pathKey, configuration.customSvgPath)) done = 3;
    if (done == 3) return;
    // The next start must read what the headers still show.
    for (std::size_t i = done; i-- > 0;) putBack(s, before[i]);
    throw std::runtime_error("Could not store \"" + before[done].key.toStdString() + "\".");
}

QCoro::Task<LogoConfiguration> SharedPreferencesLogoPreferencesRepository::load() { co_return loadNow(); }

QCoro::Task<> SharedPreferencesLogoPreferencesRepository::save(LogoConfiguration configuration) {
    saveNow(configuration);
    co_return;
}

}  // namespace zv

#pragma once

#include <functional>
#include <memory>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme_colors.h"

class QWidget;

namespace zv {

// The toolkit-wide look derived from the current theme.
struct ThemeData {
    QColor primaryColor;
    QColor pageBackground;
    QColor dialogBackground;  // white, no tint
    QFont bodyLarge;          // "Inter" 15, weight 400
    QColor bodyLargeColor;
    QFont headlineLarge;  // "Inter" 16, weight 700
    QColor headlineLargeColor;

    QPalette palette() const;
    // Sets palette and body font on a top-level widget (its children inherit both).
    void applyTo(QWidget* root) const;
};

// Holds the selected theme, restores it from "selected_theme" and tells views when it changes.
// Views find it through the widget tree: ThemeProvider::of(widget) looks for the nearest
// ancestor given one with attach(), else the application's instance.
class ThemeProvider : public QObject {
    Q_OBJECT
public:
    static constexpr const char* preferenceKey = "selected_theme";

    // Opens the preference store, which outlives the provider; may throw. Without an opener the theme
    // is never stored.
    using PreferenceOpener = std::function<PreferenceStore&()>;

    explicit ThemeProvider(PreferenceOpener opener = {}, QObject* parent = nullptr);
    ~ThemeProvider() override;

    const ThemeColors& currentTheme() const { return current_; }
    bool hasPreferenceStore() const { return store_ != nullptr; }

    // Opens the store and restores the saved theme. Never fails; failures are logged.
    QCoro::Task<> initialize();
    // Sets, saves, then notifies. A failed save is logged and the change still holds.
    QCoro::Task<> changeTheme(ThemeColors theme);

    ThemeData themeData() const;

    // Makes provider the theme of root and everything below it (re-styles bound widgets).
    static void attach(QWidget* root, ThemeProvider* provider);
    // The nearest attached provider above (or at) widget; the application's instance otherwise.
    static ThemeProvider* of(const QWidget* widget);
    // The process-wide instance; the first provider created through themeNotifierProvider
    // registers itself. Falls back to a built-in Ocean Blue instance that never stores.
    static void setApplicationInstance(ThemeProvider* provider);
    static ThemeProvider& applicationInstance();

signals:
    // Before changeTheme replaces the current theme: the views still show the old one.
    void themeAboutToChange();
    void themeChanged(const zv::ThemeColors& theme);

private:
    void loadTheme();
    void saveTheme();

    PreferenceOpener opener_;
    PreferenceStore* store_ = nullptr;  // null until opened, or when it could not be
    ThemeColors current_;
};

// Keeps one widget styled with the theme of its place in the widget tree: applies once at
// creation, again when the widget moves under another theme and on every theme change.
class ThemeBinding : public QObject {
    Q_OBJECT
public:
    using Apply = std::function<void(const ThemeColors&)>;
    ThemeBinding(QWidget* widget, Apply apply);

    const ThemeColors& theme() const;
    ThemeProvider* provider() const { return provider_; }
    // Looks the provider up again; applies when it changed.
    void resolve();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    Apply apply_;
    QPointer<ThemeProvider> provider_;
    QMetaObject::Connection connection_;
};

// Convenience: a binding owned by widget. Call it last in the widget's constructor.
ThemeBinding* bindTheme(QWidget* widget, ThemeBinding::Apply apply);

// The application's one theme provider, reading its store from preferenceStoreProvider.
inline const Provider<ThemeProvider> themeNotifierProvider{
    [](ProviderContainer& c) {
        auto p = std::make_unique<ThemeProvider>(
            [&c]() -> PreferenceStore& { return c.read(preferenceStoreProvider); });
        ThemeProvider::setApplicationInstance(p.get());
        return p;
    },
    "themeNotifierProvider"};

}  // namespace zv

/*
 * Holds the current theme, loads and saves its name through a preference store, and pushes changes
 * to widgets. A provider is found by walking up the parent widgets for a dynamic property, ending
 * at the application instance or a fallback. Each binding keeps a connection to the provider it
 * found last and looks again when its widget is reparented or shown, or when attach() runs above
 * it. Store failures derived from std::exception are logged here and leave the theme usable in
 * memory.
 */
#include "presentation/theme/theme_provider.h"

#include <QEvent>
#include <QSet>
#include <QWidget>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

namespace {
const char* kTag = "ThemeProvider";
const char* kAttachedProperty = "_zv_theme_provider";

// Addresses of the providers that currently exist, kept up to date by the constructor and
// destructor. of() needs it because the widget property holds a raw pointer that can outlast its
// provider.
QSet<const ThemeProvider*>& livingProviders() {
    static QSet<const ThemeProvider*> set;
    return set;
}

// A QPointer, so it becomes null when the registered provider is destroyed and
// applicationInstance() then uses the fallback.
QPointer<ThemeProvider>& appInstance() {
    static QPointer<ThemeProvider> p;
    return p;
}

QFont interFont(int pixelSize, int weight) {
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}
}  // namespace

QPalette ThemeData::palette() const {
    QPalette p;
    p.setColor(QPalette::Window, pageBackground);
    p.setColor(QPalette::Base, pageBackground);
    p.setColor(QPalette::Button, primaryColor);
    p.setColor(QPalette::Highlight, primaryColor);
    p.setColor(QPalette::WindowText, bodyLargeColor);
    p.setColor(QPalette::Text, bodyLargeColor);
    p.setColor(QPalette::ButtonText, bodyLargeColor);
    p.setColor(QPalette::ToolTipText, bodyLargeColor);
    return p;
}

void ThemeData::applyTo(QWidget* root) const {
    if (!root) return;
    root->setPalette(palette());
    root->setFont(bodyLarge);
    root->setAutoFillBackground(true);
}

ThemeProvider::ThemeProvider(PreferenceOpener opener, QObject* parent)
    : QObject(parent), opener_(std::move(opener)), current_(PredefinedThemes::oceanBlue()) {
    qRegisterMetaType<ThemeColors>("zv::ThemeColors");
    livingProviders().insert(this);
}

ThemeProvider::~ThemeProvider() { livingProviders().remove(this); }

QCoro::Task<> ThemeProvider::initialize() {
    try {
        if (!opener_) throw StateError(QStringLiteral("No preference store"));
        store_ = &opener_();
    } catch (const std::exception& e) {
        // With store_ null, loading and saving return at once, while changeTheme() still works in
        // memory and Ocean Blue from the constructor stays current.
        store_ = nullptr;
        devLogInfo(QStringLiteral("Failed to initialize theme: ") + errorText(e), kTag);
        co_return;
    }
    loadTheme();
    co_return;
}

void ThemeProvider::loadTheme() {
    if (!store_) return;
    try {
        const QString name = store_->getString(QString::fromLatin1(preferenceKey))
                                 .value_or(PredefinedThemes::oceanBlue().name);
        // A stored name that matches no theme selects Ocean Blue, but the stored value is left as
        // it is until the next save. The signal goes out even if the theme is the same as before.
        current_ = PredefinedThemes::byName(name);
        emit themeChanged(current_);
    } catch (const std::exception& e) {
        devLogInfo(QStringLiteral("Failed to load theme: ") + errorText(e), kTag);
    }
}

void ThemeProvider::saveTheme() {
    if (!store_) return;
    try {
        if (!store_->setString(QString::fromLatin1(preferenceKey), current_.name)) {
            throw PlainException(QStringLiteral("the preference store refused the write"));
        }
    } catch (const std::exception& e) {
        devLogInfo(QStringLiteral("Failed to save theme: ") + errorText(e), kTag);
    }
}

// The order matters: themeAboutToChange must fire while current_ is still the old theme,
// saveTheme() reads the new name from current_, and views are told last. A failed save does not
// stop the notification.
QCoro::Task<> ThemeProvider::changeTheme(ThemeColors theme) {
    emit themeAboutToChange();
    current_ = std::move(theme);
    saveTheme();
    emit themeChanged(current_);
    co_return;
}

ThemeData ThemeProvider::themeData() const {
    ThemeData d;
    d.primaryColor = current_.primaryColor;
    d.pageBackground = current_.primaryColor;
    d.dialogBackground = Qt::white;
    d.bodyLarge = interFont(15, 400);
    d.bodyLargeColor = Qt::white;
    d.headlineLarge = interFont(16, 700);
    d.headlineLargeColor = Qt::white;
    return d;
}

// The property is set before the bindings look again, since resolve() reads it through of(). The
// search is recursive and bindings are children of their widgets, so root's own binding is
// included. A null provider acts as a detach, because of() passes over it to the ancestors.
void ThemeProvider::attach(QWidget* root, ThemeProvider* provider) {
    if (!root) return;
    root->setProperty(kAttachedProperty, QVariant::fromValue<QObject*>(provider));
    for (auto* b : root->findChildren<ThemeBinding*>()) b->resolve();
}

ThemeProvider* ThemeProvider::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kAttachedProperty);
        if (!v.isValid()) continue;
        auto* p = static_cast<ThemeProvider*>(v.value<QObject*>());
        // Only the address is compared, so a destroyed provider is not dereferenced; its entry is
        // skipped and the walk goes on to the parent.
        if (p && livingProviders().contains(p)) return p;
    }
    return &applicationInstance();
}

// Does not touch existing bindings; one that resolved to the former instance moves over at its
// next resolve().
void ThemeProvider::setApplicationInstance(ThemeProvider* provider) { appInstance() = provider; }

ThemeProvider& ThemeProvider::applicationInstance() {
    if (auto p = appInstance(); p) return *p;
    static ThemeProvider* fallback = new ThemeProvider();  // lives for the process
    return *fallback;
}

ThemeBinding::ThemeBinding(QWidget* widget, Apply apply)
    : QObject(widget), widget_(widget), apply_(std::move(apply)) {
    widget_->installEventFilter(this);
    resolve();
}

const ThemeColors& ThemeBinding::theme() const {
    return provider_ ? provider_->currentTheme() : ThemeProvider::of(widget_)->currentTheme();
}

// of() never returns null and provider_ starts null, so the first call always connects and
// applies. Later calls with the same provider stop early, which keeps repeated Show events from
// restyling the widget. The old connection is dropped first, or the widget would keep following
// its former theme as well.
void ThemeBinding::resolve() {
    ThemeProvider* p = ThemeProvider::of(widget_);
    if (p == provider_.data()) return;
    QObject::disconnect(connection_);
    provider_ = p;
    connection_ = connect(p, &ThemeProvider::themeChanged, this, [this](const ThemeColors& t) { apply_(t); });
    apply_(p->currentTheme());
}

bool ThemeBinding::eventFilter(QObject* watched, QEvent* event) {
    // ParentChange reaches only the widget that was itself reparented. Show covers the case where
    // an ancestor moved under another provider while this widget was hidden.
    if (watched == widget_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
        resolve();
    }
    return QObject::eventFilter(watched, event);
}

ThemeBinding* bindTheme(QWidget* widget, ThemeBinding::Apply apply) {
    return new ThemeBinding(widget, std::move(apply));
}

}  // namespace zv

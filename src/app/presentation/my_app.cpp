#include "app/presentation/my_app.h"

#include <QLocale>
#include <QVBoxLayout>

#include "app/presentation/screens/home_screen.h"
#include "presentation/theme/theme_provider.h"
#include "app/windowing/presentation/widgets/resizable_window.h"

namespace zv {

MyApp::MyApp(ProviderContainer& container, ThemeProvider& theme, bool embeddedWindowSystem,
             std::vector<SimulationProviderInitializer::WarmUp> warmUps, QWidget* parent)
    : QWidget(parent), theme_(theme) {
    setObjectName(QStringLiteral("my-app"));
    setWindowTitle(QStringLiteral("ZantriViewer"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setAutoFillBackground(true);
    ThemeProvider::attach(this, &theme_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    initializer_ = new SimulationProviderInitializer(container, std::move(warmUps), &MyApp::buildHome);
    if (embeddedWindowSystem) {
        layout->addWidget(new ResizableWindow(container, initializer_, 4, 50, this));
    } else {
        initializer_->setParent(this);
        layout->addWidget(initializer_);
    }
    applyTheme();
    connect(&theme_, &ThemeProvider::themeChanged, this, [this] { applyTheme(); });
}

QWidget* MyApp::buildHome(ProviderContainer& container, QWidget* parent) {
    QWidget* home = HomeScreen::wrapped(container, new HomeScreen(container));
    home->setParent(parent);
    return home;
}

void MyApp::applyTheme() { theme_.themeData().applyTo(this); }

}  // namespace zv

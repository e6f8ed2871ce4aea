#pragma once

#include <QWidget>

#include "app/presentation/screens/simulation_provider_initializer.h"

namespace zv {

class ProviderContainer;
class ThemeProvider;

// The root of the view tree: follows the theme provider and shows the provider warm-up, then the
// home screen. On the embedded window system everything sits inside the resizable frame.
class MyApp : public QWidget {
    Q_OBJECT
public:
    MyApp(ProviderContainer& container, ThemeProvider& theme, bool embeddedWindowSystem,
          std::vector<SimulationProviderInitializer::WarmUp> warmUps, QWidget* parent = nullptr);

    SimulationProviderInitializer* initializer() const { return initializer_; }

    // The home screen wrapped in its listeners.
    static QWidget* buildHome(ProviderContainer& container, QWidget* parent);

private:
    void applyTheme();

    ThemeProvider& theme_;
    SimulationProviderInitializer* initializer_;
};

}  // namespace zv

#pragma once

#include <functional>
#include <vector>

#include <QWidget>

namespace zv {

class ProviderContainer;

// The first screen: a spinner until, after the first frame, the providers that must exist early
// have been created; then the home screen, also when creating one of them failed.
class SimulationProviderInitializer : public QWidget {
    Q_OBJECT
public:
    using WarmUp = std::function<void(ProviderContainer&)>;
    using HomeFactory = std::function<QWidget*(ProviderContainer&, QWidget* parent)>;

    SimulationProviderInitializer(ProviderContainer& container, std::vector<WarmUp> warmUps, HomeFactory home,
                                  QWidget* parent = nullptr);

    bool isInitialized() const { return initialized_; }
    QWidget* home() const { return home_; }

signals:
    void initialized();

private:
    void warmUp();

    ProviderContainer& container_;
    std::vector<WarmUp> warmUps_;
    HomeFactory homeFactory_;
    QWidget* spinnerPage_;
    QWidget* home_ = nullptr;
    bool initialized_ = false;
};

}  // namespace zv

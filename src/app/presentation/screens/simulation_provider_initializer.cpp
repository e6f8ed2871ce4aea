/*
 * Shows a spinner, runs the warm-up steps in one queued call and then replaces the spinner with
 * the home screen. The steps run one after another on the UI thread, so the spinner stands still
 * meanwhile. Failures in them are logged and do not keep the home screen from being built, and
 * initialized() is emitted last.
 */
#include "app/presentation/screens/simulation_provider_initializer.h"

#include <QTimer>
#include <QVBoxLayout>

#include "app/presentation/widgets/circular_spinner.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

SimulationProviderInitializer::SimulationProviderInitializer(ProviderContainer& container,
                                                             std::vector<WarmUp> warmUps, HomeFactory home,
                                                             QWidget* parent)
    : QWidget(parent), container_(container), warmUps_(std::move(warmUps)), homeFactory_(std::move(home)) {
    setObjectName(QStringLiteral("simulation-provider-initializer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    spinnerPage_ = new QWidget(this);
    auto* centred = new QVBoxLayout(spinnerPage_);
    centred->addWidget(new CircularSpinner(spinnerPage_), 0, Qt::AlignCenter);
    layout->addWidget(spinnerPage_);
    // After the first frame: the spinner has been drawn once the queued call runs.
    QTimer::singleShot(0, this, [this] { warmUp(); });
}

void SimulationProviderInitializer::warmUp() {
    const QString tag = QStringLiteral("Main");
    try {
        // The first step that throws ends the loop: if the second of four fails, the third and
        // fourth do not run.
        for (const auto& step : warmUps_) step(container_);
        devLogInfo(QStringLiteral("SimulationProviderInitializer: Providers initialized successfully"), tag);
    } catch (const std::exception& e) {
        devLogInfo(
            QStringLiteral("SimulationProviderInitializer: Error initializing providers: ") + errorText(e),
            tag);
    } catch (...) {
        devLogInfo(QStringLiteral("SimulationProviderInitializer: Error initializing providers: ") +
                       errorText(std::current_exception()),
                   tag);
    }
    // Set before the home screen is built, so code run by the factory already sees isInitialized()
    // as true.
    initialized_ = true;
    spinnerPage_->hide();
    // Hidden first so that the layout gives its space to the home screen at once; the deletion
    // waits for the event loop.
    spinnerPage_->deleteLater();
    // Without a factory home_ stays null, but initialized() is still emitted.
    if (homeFactory_) {
        home_ = homeFactory_(container_, this);
        layout()->addWidget(home_);
    }
    emit initialized();
}

}  // namespace zv

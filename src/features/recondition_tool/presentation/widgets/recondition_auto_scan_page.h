#pragma once

#include <memory>

#include <QWidget>

class QVBoxLayout;

namespace zv {

class CameraSeriesSelector;
class CircularButton;
class DeviceStatusDisplay;
class ProviderContainer;
class ReconditionFirmwareDownloads;
class ReconditionNotifier;
class ThemedTextButton;

// The factory recondition screen: status line, series choice and one round button that drives
// the whole recondition. It holds no logic of its own; it follows the recondition state. While a
// firmware download of the catalogue runs, "Cancel download" below the button ends it (the phase
// then fails, with nothing flashed).
class ReconditionAutoScanPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kBusyTooltip =
        QStringLiteral("Recondition is in progress and cannot be closed");

    explicit ReconditionAutoScanPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~ReconditionAutoScanPage() override;

    // While busy the page cannot be closed, by its button or by Escape.
    bool isBusy() const;
    ReconditionNotifier& notifier() const { return *notifier_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void closeRoute();
    void placeCorners();
    void fitContent();

    // shared: the handle that keeps the screen's notifier while a screen holds it.
    std::shared_ptr<ReconditionNotifier> notifier_;
    ReconditionFirmwareDownloads& downloads_;
    ThemedTextButton* cancelDownload_;
    QWidget* logo_;
    QWidget* closeButton_;
    QWidget* version_;
    QWidget* scroll_;
    QVBoxLayout* column_ = nullptr;
    DeviceStatusDisplay* status_;
    CameraSeriesSelector* selector_;
    QWidget* selectorGap_;
    CircularButton* button_;
};

}  // namespace zv

#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "features/firmware_management/presentation/view_models/firmware_view_models.h"

class QVBoxLayout;

namespace zv {

class ProviderContainer;
class FirmwareDeveloperModeNotifier;
class FirmwareLocalCameraContextNotifier;

// The Firmware Information panel: one line per firmware kind of the main local camera with an
// "Update" button, and the "Recondition Tool" button.
class FirmwareInformationContent : public QWidget {
    Q_OBJECT
public:
    explicit FirmwareInformationContent(ProviderContainer& container, QWidget* parent = nullptr);
    ~FirmwareInformationContent() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshIfNeeded();
    void render();
    void openVersionList(const FirmwareRowViewModel& row);
    void openReconditionTool();

    ProviderContainer& container_;
    FirmwareInformationNotifier& notifier_;
    FirmwareLocalCameraContextNotifier& camera_;
    FirmwareDeveloperModeNotifier& developer_;
    std::optional<QString> lastKey_;
    bool lastDeveloperMode_ = false;
    bool refreshScheduled_ = false;
    QVBoxLayout* rowsHost_ = nullptr;
    QWidget* rows_ = nullptr;
    FirmwareInformationViewModel viewModel_;
    bool rendered_ = false;
};

}  // namespace zv

#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/route_config_progress.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace zv {

class FileSelectorField;
class ProviderContainer;
class RouteConfigAssets;
class SetYamlRoutesUseCase;
class ThemedDropdown;
class ThemedTextButton;
template <class T>
class RadioOptionCard;

// Picks an example or custom media route file and activates it through the camera SDK. A route of
// the root navigator: a press outside never closes it, and Escape is refused while activating.
class RouteConfigDialog : public KitDialogFrame {
    Q_OBJECT
public:
    RouteConfigDialog(ProviderContainer& container, QWidget* parent = nullptr);
    ~RouteConfigDialog() override;

    // Shows the dialog over context's window and completes when it is closed.
    static QCoro::Task<> show(ProviderContainer& container, QWidget* context);
    // Pushes the dialog and answers it at once (none without a window to show it in).
    static RouteConfigDialog* open(ProviderContainer& container, QWidget* context);

    const QStringList& availableYamlFiles() const { return availableYamlFiles_; }
    bool isLoadingYamlFiles() const { return isLoadingYamlFiles_; }
    const std::optional<QString>& selectedYamlFile() const { return selectedYamlFile_; }
    RouteConfigMode mode() const { return mode_; }
    const std::optional<QString>& customYamlPath() const { return customYamlPath_; }
    const RouteConfigProgressViewModel& progress() const { return progress_; }
    bool showConfirmation() const { return showConfirmation_; }
    bool canActivate() const;
    bool mayClose() const { return progress_.status != RouteConfigProgressStatus::activating; }

    QString yamlDropdownHintText() const;
    std::optional<int> selectedYamlFileIndex() const;

    // The user's actions, as the views perform them.
    void selectMode(RouteConfigMode mode);
    void onYamlFileChanged(int index);
    void setCustomYamlPath(std::optional<QString> path);
    void handleActivatePressed();
    void handleCancelConfirmation();
    QCoro::Task<> performActivation();
    void closeDialog();

private:
    void loadAvailableYamlFiles();
    QWidget* buildMainView();
    void rebuildConfirmation();
    void refreshMainView();

    ProviderContainer& container_;
    SetYamlRoutesUseCase& setYamlRoutesUseCase_;
    RouteConfigAssets& assets_;

    QStringList availableYamlFiles_;
    bool isLoadingYamlFiles_ = true;
    std::optional<QString> selectedYamlFile_;
    RouteConfigMode mode_ = RouteConfigMode::defaultConfig;
    std::optional<QString> customYamlPath_;
    RouteConfigProgressViewModel progress_ = RouteConfigProgressViewModel::initial();
    bool showConfirmation_ = false;

    QStackedLayout* stack_ = nullptr;
    QWidget* mainView_ = nullptr;
    QWidget* confirmationView_ = nullptr;
    QLabel* exampleLabel_ = nullptr;
    RadioOptionCard<RouteConfigMode>* exampleCard_ = nullptr;
    RadioOptionCard<RouteConfigMode>* customCard_ = nullptr;
    ThemedDropdown* dropdown_ = nullptr;
    FileSelectorField* fileField_ = nullptr;
    ThemedTextButton* activate_ = nullptr;
};

}  // namespace zv

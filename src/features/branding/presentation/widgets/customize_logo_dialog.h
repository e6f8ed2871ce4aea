#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorofwd.h>

#include "features/branding/domain/entities/logo_mode.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace zv {

class BrandingNotifier;
class FileSelectorField;
class ProviderContainer;
class RadioOptionCardBase;
class ThemedTextButton;

// Edits a working copy of the logo choice with a live preview; OK stores it. A route that a press
// outside closes.
class CustomizeLogoDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;

    explicit CustomizeLogoDialog(ProviderContainer& container, QWidget* parent = nullptr);

    // Shows the dialog over context's window and completes when it closes.
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context);
    // Pushes the dialog and answers it at once (none without a window to show it in).
    static CustomizeLogoDialog* open(ProviderContainer& container, QWidget* context);

    std::optional<LogoMode> workingMode() const { return mode_; }
    std::optional<QString> workingPath() const { return path_; }
    QLineEdit* textField() const { return textField_; }
    FileSelectorField* fileSelector() const { return fileSelector_; }
    ThemedTextButton* okButton() const { return okButton_; }
    QWidget* preview() const { return preview_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* loadErrorLabel() const { return loadError_; }

    void chooseMode(LogoMode mode);
    void choosePath(std::optional<QString> path);
    void pressOk();
    void closeDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initialiseOnce();
    void render();
    void renderPreview();
    QCoro::Task<void> save(std::optional<QString> path, std::optional<QString> text, LogoMode mode);

    ProviderContainer& container_;
    BrandingNotifier& branding_;
    std::optional<LogoMode> mode_;
    std::optional<QString> path_;
    bool initialised_ = false;

    QLabel* loadError_ = nullptr;
    QWidget* previewBox_ = nullptr;
    QVBoxLayout* previewLayout_ = nullptr;
    QWidget* preview_ = nullptr;
    QList<RadioOptionCardBase*> cards_;
    QList<QLabel*> cardTitles_;
    QLineEdit* textField_ = nullptr;
    QLabel* counter_ = nullptr;
    FileSelectorField* fileSelector_ = nullptr;
    QLabel* error_ = nullptr;
    ThemedTextButton* okButton_ = nullptr;
};

}  // namespace zv

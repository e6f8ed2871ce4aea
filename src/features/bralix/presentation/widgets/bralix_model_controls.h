#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorofwd.h>

#include "features/bralix/presentation/state/bralix_state.h"

class QLabel;
class QPushButton;

namespace zv {

class BralixModelUploadNotifier;
class ProviderContainer;
class ThemedDropdown;
struct BralixModelUploadRequiredFile;

// The part of the AI model dialog where the user picks the model the camera runs and, in developer
// mode, uploads a new one: the template, its files through the in-app file picker, Upload. Every
// outcome reaches the user through the message line; nothing is raised.
class BralixModelControls : public QWidget {
    Q_OBJECT
public:
    // Applies the chosen model to the camera at the address (load it, or restart the stream that
    // loads it).
    using ApplyModel = std::function<QCoro::Task<void>(QString ip)>;

    BralixModelControls(ProviderContainer& container, BralixDeviceStates::Entry deviceState, ApplyModel apply,
                        QWidget* parent = nullptr);
    ~BralixModelControls() override;

    // A newer entry of the same camera.
    void setDeviceState(BralixDeviceStates::Entry deviceState);
    const QString& ip() const { return ip_; }

    BralixModelUploadNotifier& uploadNotifier() const { return *upload_; }
    ThemedDropdown* modelDropdown() const { return models_; }
    ThemedDropdown* templateDropdown() const { return templates_; }
    QPushButton* uploadButton() const { return uploadButton_; }
    const QList<QPushButton*>& fileButtons() const { return fileButtons_; }
    QWidget* uploadSection() const { return uploadSection_; }
    QLabel* missingLabel() const { return missing_; }
    QLabel* messageLabel() const { return message_; }
    bool isBusy() const;

    // What a file button and the upload button do when pressed.
    QCoro::Task<void> pickFile(int index);
    QCoro::Task<void> pressUpload();

private:
    void render();
    void renderFileButtons();
    void onModelChosen(int index);
    bool loadOnStreaming() const;

    ProviderContainer& container_;
    QString ip_;
    BralixDeviceStates::Entry device_;
    ApplyModel apply_;
    // shared: the auto-dispose family's handle; the upload lives while a view holds one.
    std::shared_ptr<BralixModelUploadNotifier> upload_;
    // The models in the order the dropdown lists them.
    QList<BralixModelRecord> listed_;
    ThemedDropdown* models_ = nullptr;
    QWidget* uploadSection_ = nullptr;
    ThemedDropdown* templates_ = nullptr;
    QPushButton* uploadButton_ = nullptr;
    QWidget* fileRow_ = nullptr;
    QList<QPushButton*> fileButtons_;
    int fileButtonsTemplate_ = -1;
    QLabel* missing_ = nullptr;
    QLabel* message_ = nullptr;
};

// "[Uploaded] Face finder - loaded"
QString bralixModelEntryText(const BralixModelRecord& model);

}  // namespace zv

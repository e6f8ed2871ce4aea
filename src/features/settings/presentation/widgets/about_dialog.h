#pragma once

#include <qcoro/qcorofwd.h>

#include "features/settings/presentation/widgets/settings_dialog_box.h"

class QLabel;

namespace zv {

class LocalCameraSdkVersionNotifier;
class ProviderContainer;

// The product logo, the application's version and the camera SDK's, which it shows as soon as it
// is read, and what the version check answered.
class AboutDialog : public SettingsDialogBox {
    Q_OBJECT
public:
    static constexpr int kWidth = 661;
    static constexpr int kHeight = 380;

    explicit AboutDialog(ProviderContainer& container, QWidget* parent = nullptr);
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context);

    QLabel* versionText() const { return version_; }
    QLabel* sdkText() const { return sdk_; }
    // Whether a newer version exists, or why the check failed.
    QLabel* updateText() const { return update_; }

private:
    void showSdkVersion();

    LocalCameraSdkVersionNotifier& sdkVersion_;
    QLabel* version_ = nullptr;
    QLabel* sdk_ = nullptr;
    QLabel* update_ = nullptr;
};

}  // namespace zv

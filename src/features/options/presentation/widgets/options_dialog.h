#pragma once

#include <memory>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;

namespace zv {

class ActionButton;
class BusySpinner;
class OptionsDialogNotifier;
class ThemeBinding;
class ThemedDropdown;
class ThemedTextButton;

// "Options": the preferred stream format, the snapshot format and the recording codec in three
// drop-downs, stored with OK. The window's rounded dialog frame in the theme's accent colour; its
// close button and Escape close it without saving (Escape not while a save runs); a press outside
// leaves it open.
class OptionsDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr qreal kBorderWidth = 3.5;
    static constexpr int kContentWidth = 570;

    explicit OptionsDialog(ProviderContainer& container, QWidget* parent = nullptr);
    ~OptionsDialog() override;

    // Shows the dialog over context's window; completes when it closes.
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context);

    OptionsDialogNotifier& notifier() const { return *notifier_; }
    // What pressing OK does.
    void handleOk();

private:
    static QCoro::Task<void> runSave(QPointer<OptionsDialog> self);
    void rebuild();
    bool isShown() const;
    void closeDialog();

    // shared: the auto-dispose handle of this opening's notifier.
    std::shared_ptr<OptionsDialogNotifier> notifier_;
    QLabel* title_ = nullptr;
    ActionButton* close_ = nullptr;
    BusySpinner* spinner_ = nullptr;
    QLabel* loadError_ = nullptr;
    QWidget* rows_ = nullptr;
    ThemedDropdown* streamFormat_ = nullptr;
    ThemedDropdown* imageFormat_ = nullptr;
    ThemedDropdown* videoCodec_ = nullptr;
    QLabel* error_ = nullptr;
    ThemedTextButton* ok_ = nullptr;
};

}  // namespace zv

#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;

namespace zv {

class EventBus;
class SystemRebootService;
class ThemedTextButton;

// "Reboot system?" after a successful installation: Later closes it, Reboot runs the reboot and
// reports it on the event bus. A failed reboot stays in the prompt, in red, and may be retried.
class DriverRebootPromptDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 420;

    // Borrows the reboot service and the bus, which outlive every dialog.
    DriverRebootPromptDialog(SystemRebootService& reboot, EventBus& bus, QWidget* parent = nullptr);

    // Opens the prompt over context's window; completes when it closes. bus: none is the process-wide one.
    static QCoro::Task<void> show(QWidget* context, EventBus* bus, SystemRebootService& reboot);
    // Pushes the prompt and answers it at once (none without a window).
    static DriverRebootPromptDialog* open(QWidget* context, EventBus* bus, SystemRebootService& reboot);

    bool isRebooting() const { return rebooting_; }
    const std::optional<QString>& errorText() const { return error_; }
    ThemedTextButton* laterButton() const { return later_; }
    ThemedTextButton* rebootButton() const { return reboot_; }
    QLabel* errorLabel() const { return errorLabel_; }

    void closePrompt();
    // The Reboot action.
    void startReboot();
    // Where the reboot that was started ended; none is success.
    void rebootEnded(std::optional<QString> failure);

private:
    void apply();

    SystemRebootService& rebootService_;
    EventBus& bus_;
    bool rebooting_ = false;
    std::optional<QString> error_;
    QLabel* errorLabel_ = nullptr;
    ThemedTextButton* later_ = nullptr;
    ThemedTextButton* reboot_ = nullptr;
};

}  // namespace zv

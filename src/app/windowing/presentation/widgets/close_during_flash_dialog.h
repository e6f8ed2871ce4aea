#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/windowing/domain/services/window_close_confirmation.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;

namespace zv {

class FirmwareWritesInProgress;
class ThemedTextButton;

// Asks before the window closes while a firmware image is being written: the close would cut the
// flash, and a camera left half-written can become unusable. "Keep updating" is the default (it has
// the focus, so Enter chooses it, and so does Escape); "Close anyway" lets the close go on.
class CloseDuringFlashDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 440;

    explicit CloseDuringFlashDialog(const QStringList& cameraNames, QWidget* parent = nullptr);

    // "A firmware update is writing to <camera>. Closing now can leave the camera unusable.", with
    // several cameras named as "A and B", "A, B and C" or "A, B and <n> more".
    static QString messageFor(const QStringList& cameraNames);
    static QString titleFor(const QStringList& cameraNames);

    // Opens the question about the writes over context's window; true for "Close anyway". While it is
    // open it names the cameras still being written, and once none is, it goes and answers true: the
    // close goes on as if nothing had been written. "Keep updating", Escape, a window without a
    // navigator and a route closed from outside (the exit) all keep. The writes are borrowed and
    // outlive the question.
    static QCoro::Task<bool> ask(QWidget* context, const FirmwareWritesInProgress& writes);

    // Names these cameras instead of those the question opened with.
    void showCameras(const QStringList& cameraNames);

    ThemedTextButton* keepButton() const { return keep_; }
    ThemedTextButton* closeButton() const { return close_; }

signals:
    void answered(bool closeAnyway);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    ThemedTextButton* keep_ = nullptr;
    ThemedTextButton* close_ = nullptr;
};

// The application's question before the user's close: asked only while a firmware image is being
// written, over the window of the run.
class FirmwareWriteCloseConfirmation final : public WindowCloseConfirmation {
public:
    // The writes are borrowed (they live for the run). host: the window the question opens over,
    // looked up at each close; the run's main window when not given.
    explicit FirmwareWriteCloseConfirmation(const FirmwareWritesInProgress& writes,
                                            std::function<QWidget*()> host = {});

    QCoro::Task<bool> mayClose() override;

private:
    const FirmwareWritesInProgress& writes_;
    std::function<QWidget*()> host_;
};

}  // namespace zv

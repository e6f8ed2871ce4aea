#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zv {

// Tells the user, once per run, which of the application's own files (the log, the settings) cannot
// be written, or (the settings) are not read: one warning snack bar naming each, as soon as the window
// shows and a problem is known.
// The logger also names the file and the reason in its own output; a later problem, after the snack
// bar was shown, goes there only.
class StorageWarningNotice : public QObject {
public:
    static constexpr int kDurationMs = 8000;

    // Lives as a child of the window.
    explicit StorageWarningNotice(QWidget& window);

    // The window has been painted: the snack bar can show.
    void windowShown();
    bool hasShown() const { return shown_; }

private:
    void maybeShow();

    QPointer<QWidget> window_;
    bool windowShown_ = false;
    bool shown_ = false;
};

}  // namespace zv

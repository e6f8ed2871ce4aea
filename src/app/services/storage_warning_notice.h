#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/utils/storage_problems.h"

namespace zv {

// Tells the user which of the application's own files (the log, the settings) cannot be written, or
// (the settings) are not read, or (the log) cannot be rotated: one warning snack bar naming each
// problem known when the window shows, and one for each problem found later (a settings save refused
// by its lock while the window runs). Each problem is told once a run; the logger and the settings
// also name it in their own output.
class StorageWarningNotice : public QObject {
public:
    static constexpr int kDurationMs = 8000;

    // Lives as a child of the window.
    explicit StorageWarningNotice(QWidget& window);

    // The window has been painted: the snack bar can show.
    void windowShown();
    bool hasShown() const { return !shown_.isEmpty(); }

private:
    void maybeShow();

    QPointer<QWidget> window_;
    bool windowShown_ = false;
    QList<StorageProblem> shown_;
};

}  // namespace zv

#pragma once

#include <QWidget>

#include <qcoro/qcorofwd.h>

namespace zv {

// The preview's dialogs are routes of the root navigator that only their own close button or
// Escape removes, never a press outside.

// Shows panel over context's window and completes once the route is gone; at once, with the panel
// deleted, when there is no window to show it in.
QCoro::Task<void> showPreviewDialogRoute(QWidget* panel, QWidget* context);
// Shows panel and answers at once: false, with the panel deleted, when it could not be shown.
bool openPreviewDialogRoute(QWidget* panel, QWidget* context);

}  // namespace zv

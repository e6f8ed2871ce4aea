#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace zv {

// Runs a task nobody awaits; a failure it ends with is logged as an unhandled asynchronous
// failure instead of being lost.
void runReportingFailures(QCoro::Task<> task, const QString& tag = QStringLiteral("Main"));

// Logs an unhandled asynchronous failure given by its text form.
void reportUnhandledFailure(const QString& errorText, const QString& tag = QStringLiteral("Main"));

}  // namespace zv

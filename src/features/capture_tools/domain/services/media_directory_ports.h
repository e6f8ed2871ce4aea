#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zv {

// Lets the user choose a folder, started in the given one; nothing when cancelled.
class MediaDirectoryPicker {
public:
    virtual ~MediaDirectoryPicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickDirectory(QWidget* context, QString startFolder) = 0;
};

// Shows a folder in the desktop's file manager.
class MediaDirectoryLauncher {
public:
    virtual ~MediaDirectoryLauncher() = default;
    // Why the folder cannot be shown (missing, not a folder, unreadable); none when it can.
    virtual std::optional<QString> problemWith(const QString& path) const = 0;
    // True when the folder was opened.
    virtual bool open(const QString& path) = 0;
};

}  // namespace zv

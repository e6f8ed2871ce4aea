#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zv {

// What the folder buttons need, so that they depend on no notifier directly.
struct MediaDirectoryActions {
    // The snapshot state's folder; none while it has no value.
    std::function<std::optional<QString>()> currentDirectory;
    std::function<QString()> resolveDirectory;
    // Why the folder cannot be opened; none when it can. Optional.
    std::function<std::optional<QString>(const QString&)> checkDirectory;
    std::function<bool(const QString&)> openDirectory;
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString startFolder)> pickDirectory;
    std::function<void(const QString&)> applyDirectory;
    std::function<void()> syncRecordingDirectory;

    // Nothing on success or when cancelled, else the error text.
    QCoro::Task<std::optional<QString>> choose(QWidget* context) const;
    // Nothing on success, else "Cannot open image folder: " and why.
    std::optional<QString> open() const;
};

}  // namespace zv

#pragma once

#include <exception>
#include <optional>

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {

// Failures of the file system browser. The text form is the bare message, since the picker
// shows it to the user as it is.
class FilePickerException : public AppError {
public:
    explicit FilePickerException(QString message, std::exception_ptr cause = nullptr,
                                 std::optional<QString> stackTrace = std::nullopt)
        : AppError(std::move(message)), cause_(std::move(cause)), stackTrace_(std::move(stackTrace)) {}

    QString toText() const override { return message(); }
    const std::exception_ptr& cause() const { return cause_; }
    const std::optional<QString>& stackTrace() const { return stackTrace_; }

private:
    std::exception_ptr cause_;
    std::optional<QString> stackTrace_;
};

// A precondition failed (missing folder, already at the root, ...).
class FileSystemValidationException : public FilePickerException {
public:
    explicit FileSystemValidationException(QString message) : FilePickerException(std::move(message)) {}
};

// The file system failed underneath; the message is the operation's prefix plus the cause's text.
// reason is the operating system's own short word for it ("Permission denied"), when known.
class FileSystemBrowserException : public FilePickerException {
public:
    FileSystemBrowserException(const QString& prefix, const QString& causeText, std::exception_ptr cause,
                               std::optional<QString> stackTrace = std::nullopt,
                               std::optional<QString> reason = std::nullopt)
        : FilePickerException(prefix + causeText, std::move(cause), std::move(stackTrace)),
          reason_(std::move(reason)) {}

    const std::optional<QString>& reason() const { return reason_; }

private:
    std::optional<QString> reason_;
};

}  // namespace zv

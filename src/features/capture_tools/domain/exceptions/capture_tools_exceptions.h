#pragma once

#include <cstdint>
#include <exception>
#include <optional>

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {

// The failures of the capture use cases and notifiers. The message is the readable sentence shown
// to the user, which is also the text form.
class CaptureToolsException : public AppError {
public:
    explicit CaptureToolsException(QString message, std::exception_ptr cause = nullptr,
                                   std::optional<QString> stackTrace = std::nullopt)
        : AppError(std::move(message)), cause_(std::move(cause)), stackTrace_(std::move(stackTrace)) {}

    const std::exception_ptr& cause() const { return cause_; }
    const std::optional<QString>& stackTrace() const { return stackTrace_; }
    QString toText() const override { return message(); }

private:
    std::exception_ptr cause_;
    std::optional<QString> stackTrace_;
};

#define ZV_CAPTURE_TOOLS_EXCEPTION(Name)                    \
    class Name : public CaptureToolsException {             \
    public:                                                 \
        using CaptureToolsException::CaptureToolsException; \
    };

ZV_CAPTURE_TOOLS_EXCEPTION(MediaDirectoryException)
ZV_CAPTURE_TOOLS_EXCEPTION(MediaDirectoryValidationException)
ZV_CAPTURE_TOOLS_EXCEPTION(ImageCaptureException)
ZV_CAPTURE_TOOLS_EXCEPTION(ImageCaptureValidationException)
ZV_CAPTURE_TOOLS_EXCEPTION(RecordingException)
ZV_CAPTURE_TOOLS_EXCEPTION(RecordingValidationException)
ZV_CAPTURE_TOOLS_EXCEPTION(RecordingStateException)

#undef ZV_CAPTURE_TOOLS_EXCEPTION

// A recording that was finished and kept, but is not complete (frames were refused on the way).
class RecordingIncompleteException : public RecordingException {
public:
    using RecordingException::RecordingException;
};

// A recording whose file is gone when it ends (its file or folder was deleted while it recorded).
// Its message begins with kRecordingLostPrefix.
class RecordingLostException : public RecordingException {
public:
    using RecordingException::RecordingException;
};
inline const QString kRecordingLostPrefix = QStringLiteral("The recording was lost: ");

// The prefix and the text, unless the text already begins with the prefix: a failure passing
// through several layers that each name the operation reads it once.
inline QString withFailurePrefix(const QString& prefix, const QString& text) {
    return text.startsWith(prefix) ? text : prefix + text;
}

// The failures of the frame sinks and the encoder bridge, with the native result or stream error
// code where there is one. Not part of the family above: the use cases wrap it.
class CaptureToolException : public AppError {
public:
    explicit CaptureToolException(QString message, std::optional<std::int64_t> code = std::nullopt)
        : AppError(std::move(message)), code_(code) {}

    const std::optional<std::int64_t>& code() const { return code_; }
    QString toText() const override { return message(); }

private:
    std::optional<std::int64_t> code_;
};

class CaptureToolStreamInactiveException : public CaptureToolException {
public:
    using CaptureToolException::CaptureToolException;
};

class CaptureToolBusyException : public CaptureToolException {
public:
    using CaptureToolException::CaptureToolException;
};

}  // namespace zv

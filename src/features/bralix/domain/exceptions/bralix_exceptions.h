#pragma once

#include <exception>
#include <optional>

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {

// A failure of the Bralix client, with a text for the user and the failure that caused it. The
// text shown is the message alone.
class BralixException : public AppError {
public:
    explicit BralixException(QString message, std::exception_ptr cause = nullptr)
        : AppError(std::move(message)), cause_(std::move(cause)) {}

    QString toText() const override { return message(); }
    const std::exception_ptr& cause() const { return cause_; }
    // The cause's text form; nothing without a cause.
    std::optional<QString> causeText() const {
        if (!cause_) return std::nullopt;
        return errorText(cause_);
    }

private:
    std::exception_ptr cause_;
};

class BralixStreamException : public BralixException {
public:
    using BralixException::BralixException;
};

class BralixAiModelException : public BralixException {
public:
    using BralixException::BralixException;
};

class BralixDiscoveryException : public BralixException {
public:
    using BralixException::BralixException;
};

class BralixConnectionException : public BralixException {
public:
    using BralixException::BralixException;
};

// A stream format request that the camera's formats cannot satisfy; it has no cause.
class BralixValidationException : public BralixException {
public:
    explicit BralixValidationException(QString message) : BralixException(std::move(message)) {}
};

}  // namespace zv

#pragma once

#include <exception>
#include <optional>
#include <string>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace zv {

// Base of the errors whose user-visible text form the application prints everywhere.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : message_(std::move(message)) {}
    const QString& message() const { return message_; }
    // The text shown to users and written to logs.
    virtual QString toText() const = 0;
    const char* what() const noexcept override;

private:
    QString message_;
    mutable std::string what_;
};

// "Exception: <message>"
class PlainException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return QStringLiteral("Exception: ") + message(); }
};

// "Bad state: <message>"
class StateError : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return QStringLiteral("Bad state: ") + message(); }
};

// "Invalid argument(s): <message>"
class ArgumentError : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return QStringLiteral("Invalid argument(s): ") + message(); }
};

// "Unsupported operation: <message>"
class UnsupportedError : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return QStringLiteral("Unsupported operation: ") + message(); }
};

// "FormatException: <message>"
class FormatException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return QStringLiteral("FormatException: ") + message(); }
};

// A channel error: "PlatformException(<code>, <message>, <details>, null)".
class PlatformException : public AppError {
public:
    PlatformException(QString code, std::optional<QString> message = std::nullopt,
                      std::optional<QString> details = std::nullopt)
        : AppError(message.value_or(QString())),
          code_(std::move(code)),
          rawMessage_(std::move(message)),
          details_(std::move(details)) {}
    const QString& code() const { return code_; }
    const std::optional<QString>& rawMessage() const { return rawMessage_; }
    // Details in their text form; absent is "null".
    const std::optional<QString>& details() const { return details_; }
    QString toText() const override;

private:
    QString code_;
    std::optional<QString> rawMessage_;
    std::optional<QString> details_;
};

// A child process that could not start or ended badly: "ProcessException: <message>", then on a
// second line "  Command: <executable> <arguments>" and ", exit code N" when the code is not 0.
class ProcessException : public AppError {
public:
    ProcessException(QString executable, QStringList arguments, QString message, int exitCode = 0)
        : AppError(std::move(message)),
          executable_(std::move(executable)),
          arguments_(std::move(arguments)),
          exitCode_(exitCode) {}
    const QString& executable() const { return executable_; }
    const QStringList& arguments() const { return arguments_; }
    int exitCode() const { return exitCode_; }
    QString toText() const override;

private:
    QString executable_;
    QStringList arguments_;
    int exitCode_;
};

// Text form of any error: AppError's own form, else the plain "Exception: " form of what().
QString errorText(const std::exception& e);
QString errorText(const std::exception_ptr& e);

// Text forms of values as user texts show them.
QString textForm(double v);           // "1188.0", "0.5"
QString textForm(bool v);             // "true" / "false"
QString textForm(const QVariant& v);  // absent/invalid is "null"; lists "[1, 2]", maps "{a: 1}"
inline QString nullText() { return QStringLiteral("null"); }

}  // namespace zv

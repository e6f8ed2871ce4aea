#pragma once

#include <variant>

#include <QString>

namespace zv {

struct PreviewCommandSucceeded {
    // "Streaming started" or "Streaming stopped"
    QString message;
    friend bool operator==(const PreviewCommandSucceeded&, const PreviewCommandSucceeded&) = default;
};

struct PreviewCommandFailed {
    // The text of the error the start or stop raised.
    QString message;
    friend bool operator==(const PreviewCommandFailed&, const PreviewCommandFailed&) = default;
};

// The preview was not in the state for the command; nothing was done.
struct PreviewCommandIgnored {
    QString reason;
    friend bool operator==(const PreviewCommandIgnored&, const PreviewCommandIgnored&) = default;
};

// The outcome of a start or stop of the main preview.
using PreviewCommandResult =
    std::variant<PreviewCommandSucceeded, PreviewCommandFailed, PreviewCommandIgnored>;

namespace preview_command_texts {
inline QString streamingStarted() { return QStringLiteral("Streaming started"); }
inline QString streamingStopped() { return QStringLiteral("Streaming stopped"); }
inline QString noPreviewCamera() { return QStringLiteral("No preview camera is selected"); }
inline QString busy() { return QStringLiteral("Preview is busy"); }
inline QString alreadyStreaming() { return QStringLiteral("Preview is already streaming"); }
inline QString notStreaming() { return QStringLiteral("Preview is not streaming"); }
inline QString targetChanged() { return QStringLiteral("Preview target changed"); }
}  // namespace preview_command_texts

inline bool isSucceeded(const PreviewCommandResult& r) {
    return std::holds_alternative<PreviewCommandSucceeded>(r);
}
// The message of a succeeded or failed result, the reason of an ignored one.
QString previewCommandText(const PreviewCommandResult& r);

}  // namespace zv

#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace zv {

// Cuts one output stream of a child process into lines as its bytes arrive: UTF-8 (bytes that are
// not become U+FFFD, a character split between reads is kept whole), lines ended by LF, CRLF or CR
// (a CRLF split between reads is one break), and an unterminated last line kept at the end.
class InstallerOutputLines {
public:
    explicit InstallerOutputLines(std::function<void(const QString&)> onLine) : onLine_(std::move(onLine)) {}
    void feed(const QByteArray& bytes);
    // The stream ended: delivers what is left of a last line.
    void finish();

private:
    std::function<void(const QString&)> onLine_;
    QStringDecoder decoder_{QStringDecoder::Utf8};
    QString partial_;
    bool afterCarriageReturn_ = false;
};

}  // namespace zv

#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

namespace zv {

// Cuts one output stream of a child process into lines as its bytes arrive: lines ended by LF,
// CRLF or CR (a CRLF split between reads is one break), and an unterminated last line kept at the
// end. Each line is decoded as UTF-8 once it is whole (bytes that are not become U+FFFD), so where
// the reads fall changes nothing: a character split between them is kept whole, and a broken one
// never takes the line end after it along. A line longer than kMaxLineBytes is broken there and
// goes on as the next line, so a child writing without line ends cannot grow it without end.
class InstallerOutputLines {
public:
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    explicit InstallerOutputLines(std::function<void(const QString&)> onLine) : onLine_(std::move(onLine)) {}
    void feed(const QByteArray& bytes);
    // The stream ended: delivers what is left of a last line.
    void finish();

private:
    void deliver();

    std::function<void(const QString&)> onLine_;
    QByteArray partial_;
    bool afterCarriageReturn_ = false;
};

}  // namespace zv

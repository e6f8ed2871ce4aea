#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zv {

// Cuts an event-stream body into lines as its bytes arrive, however they are split: LF, CR or CR LF
// end a line (a CR ending one chunk and its LF starting the next are one line end). One UTF-8
// byte-order mark at the start of the body is dropped, as the event-stream format says. A line
// longer than the limit is not kept, so a body that never ends a line cannot grow memory without
// end.
class BralixSseLineSplitter {
public:
    explicit BralixSseLineSplitter(qsizetype maxLineBytes) : maxLineBytes_(maxLineBytes) {}

    // onLine gets every completed line without its end; onOverlong is called once for a line that
    // passes the limit, whose bytes are then skipped up to its end.
    void feed(QByteArrayView chunk, const std::function<void(const QByteArray&)>& onLine,
              const std::function<void()>& onOverlong);
    // At the body's end: the last line when it was not ended (and not cut for its length).
    std::optional<QByteArray> takeRest();

    qsizetype bufferedBytes() const { return pending_.size(); }

private:
    void split(QByteArrayView chunk, const std::function<void(const QByteArray&)>& onLine,
               const std::function<void()>& onOverlong);

    qsizetype maxLineBytes_;
    bool atStart_ = true;  // the first bytes may still be a byte-order mark
    QByteArray start_;     // the body's first bytes while they may be one
    QByteArray pending_;
    bool skipLineFeed_ = false;  // the last line ended with CR: a following LF belongs to it
    bool overlong_ = false;      // skipping the rest of a line that passed the limit
};

// One line of the body as UTF-8; FormatException on malformed bytes.
QString decodeSseLine(const QByteArray& line);

}  // namespace zv

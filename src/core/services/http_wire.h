#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

// Readers of an HTTP/1.1 answer's framing as its bytes arrive: the head (status line and header
// lines) and a chunked body. They hold no socket, so they can be fed anything (fuzz/http_answer).
namespace zv {

// Bytes an answer's head may take, all its lines together (a line that never ends counts as it
// grows, and interim 1xx heads count too); also the bound of one chunk-size line and of a chunked
// body's trailers. A server's head is a few hundred bytes; a peer that sends more is not followed.
inline constexpr qsizetype kMaxHttpAnswerHeadBytes = 64 * 1024;

struct HttpAnswerHead {
    int statusCode = 0;
    int minorVersion = 1;  // HTTP/1.<minor>
    QByteArray reason;
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // as sent, in order

    // The first value of the header (the name compared without case).
    std::optional<QByteArray> value(const QByteArray& name) const;
};

// Reads one answer's heads: interim 1xx heads are read past (100 Continue, 102, 103), the reader
// stops after the first final one. Never holds more than the bound: a head that passes it is
// refused as soon as it does, whether its lines end or not.
class HttpAnswerHeadReader {
public:
    enum class State { needMore, complete, tooLarge, malformed };

    explicit HttpAnswerHeadReader(qsizetype limit = kMaxHttpAnswerHeadBytes) : limit_(limit) {}

    // Takes bytes from the front of data, up to the end of the final head: *taken says how many
    // (what follows is the body). Feeding after the end takes nothing and answers the same.
    State feed(const char* data, qsizetype size, qsizetype* taken);

    State state() const { return state_; }
    // Once complete.
    const HttpAnswerHead& head() const { return head_; }
    // Why the head is malformed.
    const QString& error() const { return error_; }
    // Head bytes taken so far, every head of the answer together.
    qsizetype bytesTaken() const { return taken_; }
    qsizetype limit() const { return limit_; }

private:
    bool takeLine(const QByteArray& line);
    State fail(const QString& why);

    qsizetype limit_;
    qsizetype taken_ = 0;
    State state_ = State::needMore;
    QByteArray line_;
    bool statusRead_ = false;
    HttpAnswerHead head_;
    QString error_;
};

// Reads a chunked body ("Transfer-Encoding: chunked") as it arrives: each chunk's size line (at
// most the bound, extensions and all), its data, and after the last chunk the trailers (at most the
// bound together, then dropped).
class HttpChunkedBodyReader {
public:
    enum class State { needMore, complete, malformed };

    explicit HttpChunkedBodyReader(qsizetype lineLimit = kMaxHttpAnswerHeadBytes) : lineLimit_(lineLimit) {}

    // Appends the body bytes found in data to *out and takes bytes up to the body's end (*taken).
    State feed(const char* data, qsizetype size, qsizetype* taken, QByteArray* out);

    State state() const { return state_; }
    const QString& error() const { return error_; }

private:
    enum class Phase { size, extension, sizeLineEnd, data, dataEnd, trailers };
    State fail(const QString& why);

    qsizetype lineLimit_;
    State state_ = State::needMore;
    Phase phase_ = Phase::size;
    qint64 remaining_ = 0;     // data bytes left of the current chunk
    int sizeDigits_ = 0;       // of the current size line
    qsizetype lineBytes_ = 0;  // of the current size line, or of the trailers so far
    bool trailerLineEmpty_ = true;
    bool sawCr_ = false;
    QString error_;
};

}  // namespace zv

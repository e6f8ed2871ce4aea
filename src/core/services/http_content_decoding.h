#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace zv {

// At most this many codings in one answer's Content-Encoding ("identity" aside): a longer list is
// no answer a server means.
inline constexpr int kMaxHttpContentCodings = 4;

// Bytes of a compressed body that decode to nothing: gzip members that hold nothing, and whatever
// follows the compressed data's end (bytes that are no further gzip member, anything after deflate
// data). A server sends none, or a few bytes of padding; past this the body is refused.
inline constexpr qsizetype kMaxHttpBytesDecodingToNothing = 4 * 1024;

// Bytes of one size line of a chunked body, its extensions included. A server's is a few bytes.
inline constexpr qsizetype kMaxHttpChunkLineBytes = 4 * 1024;

// An answer's body decoded from its Content-Encoding as it arrives, a piece at a time: gzip (every
// member of a multi-member body), deflate (as zlib data or raw, whichever the server sent), and a
// list of them undone last coding first. The caller counts what comes out, so a body that inflates
// past its limit is stopped while it inflates; bytes that decode to nothing are bounded here
// (kMaxHttpBytesDecodingToNothing). Holds no socket, so it can be fed anything (fuzz/http_answer).
class HttpContentDecoder {
public:
    // Takes a decoded piece; false stops the decoding (the caller's limit or sink said so).
    using Out = std::function<bool(const QByteArray&)>;

    // The decoder for a Content-Encoding value (repeated fields joined with ", "); nullptr when the
    // body needs none. An unknown coding or too many set problem().
    static std::unique_ptr<HttpContentDecoder> forEncoding(const QByteArray& encoding, QString* problem);

    ~HttpContentDecoder();
    HttpContentDecoder(const HttpContentDecoder&) = delete;
    HttpContentDecoder& operator=(const HttpContentDecoder&) = delete;

    // Decodes one piece of the body as it arrived; false when it does not decode (failure() says
    // why) or `out` answered false.
    bool feed(const QByteArray& encoded, const Out& out);
    // At the body's end: a stream cut before its end is no body (an empty body is empty).
    bool finish();
    const std::optional<QString>& failure() const { return failure_; }

    class Layer;

private:
    explicit HttpContentDecoder(std::vector<std::unique_ptr<Layer>> layers);
    bool feedLayer(std::size_t index, const QByteArray& bytes, const Out& out);

    std::vector<std::unique_ptr<Layer>> layers_;  // the last coding applied first
    std::optional<QString> failure_;
};

// A chunked body's framing, read as it arrives (curl hands the body on as sent and reads the
// framing again only to find where the answer ends): the chunks' data handed on, each size line
// (extensions and all) at most kMaxHttpChunkLineBytes, the trailers at most their bound, and
// framing that curl would refuse refused first, with the reason in the user's words. Holds no
// socket, so it can be fed anything (fuzz/http_answer).
class HttpChunkedBody {
public:
    // Takes a piece of a chunk's data; false stops the reading (the caller's limit or sink said so).
    using Data = std::function<bool(const char*, qsizetype)>;

    explicit HttpChunkedBody(qsizetype trailerBytes) : trailerBound_(trailerBytes) {}

    // False when the framing cannot be read (problem() says why) or `data` answered false. Bytes
    // after the last chunk's trailers belong to no chunk and are not read.
    bool feed(const char* at, qsizetype size, const Data& data);
    // The last chunk and its trailers were read.
    bool ended() const { return state_ == State::ended; }
    const QString& problem() const { return problem_; }

    // Why a chunk cannot be read, as problem() says it.
    static QString unreadable();

private:
    enum class State { size, extension, data, dataEnd, trailer, ended };
    bool fail(QString why);

    State state_ = State::size;
    qsizetype lineBytes_ = 0;
    int digits_ = 0;
    quint64 left_ = 0;  // of the chunk's data
    qsizetype trailerBytes_ = 0;
    qsizetype trailerLine_ = 0;
    qsizetype trailerBound_;
    QString problem_;
};

}  // namespace zv

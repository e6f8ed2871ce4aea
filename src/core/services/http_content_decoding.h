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

// An answer's body decoded from its Content-Encoding as it arrives, a piece at a time: gzip (every
// member of a multi-member body), deflate (as zlib data or raw, whichever the server sent), and a
// list of them undone last coding first. The caller counts what comes out, so a body that inflates
// past its limit is stopped while it inflates. Holds no socket, so it can be fed anything
// (fuzz/http_answer).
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

}  // namespace zv

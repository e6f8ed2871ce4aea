// An HTTP/1.1 answer as the shared HTTP client's exchange reads it: the head (interim heads,
// folded lines and all) under its byte bound, then, when the head says so, a chunked body with its
// size lines and trailers under the same bound. The first byte sets the size of the pieces the
// bytes arrive in and the second the bound, so that cuts and limits fall anywhere. Whatever arrives,
// the head reader never takes more than its bound, the chunked reader never hands on more than it
// was given, and reading the answer in pieces comes to exactly what reading it whole does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <QByteArray>

#include "core/services/http_wire.h"
#include "fuzz_support.h"

namespace {

struct Reading {
    zv::HttpAnswerHeadReader::State head = zv::HttpAnswerHeadReader::State::needMore;
    int status = 0;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    zv::HttpChunkedBodyReader::State chunked = zv::HttpChunkedBodyReader::State::needMore;
    QByteArray body;

    bool operator==(const Reading&) const = default;
};

Reading readAnswer(const char* data, qsizetype size, qsizetype piece, qsizetype limit) {
    Reading out;
    zv::HttpAnswerHeadReader head(limit);
    zv::HttpChunkedBodyReader chunks(limit);
    bool chunked = false;
    for (qsizetype at = 0; at < size; at += piece) {
        const qsizetype n = std::min(piece, size - at);
        qsizetype taken = 0;
        if (out.head == zv::HttpAnswerHeadReader::State::needMore) {
            out.head = head.feed(data + at, n, &taken);
            if (taken > n || head.bytesTaken() > limit) __builtin_trap();
            if (out.head == zv::HttpAnswerHeadReader::State::needMore) continue;
            if (out.head != zv::HttpAnswerHeadReader::State::complete) return out;
            out.status = head.head().statusCode;
            out.headers = head.head().headers;
            const auto coding = head.head().value("Transfer-Encoding");
            chunked = coding && coding->trimmed().toLower() == "chunked";
            if (!chunked) return out;
        }
        if (out.chunked != zv::HttpChunkedBodyReader::State::needMore) break;
        const qsizetype before = out.body.size();
        qsizetype used = 0;
        out.chunked = chunks.feed(data + at + taken, n - taken, &used, &out.body);
        if (used > n - taken || out.body.size() - before > used) __builtin_trap();
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qsizetype piece = 1 + zvfuzz::takeByte(data, size);
    const qsizetype limit = 16 + zvfuzz::takeByte(data, size) * 32;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto length = static_cast<qsizetype>(size);
    if (!(readAnswer(bytes, length, piece, limit) == readAnswer(bytes, length, length + 1, limit)))
        __builtin_trap();
    return 0;
}

// An HTTP answer's body as the shared HTTP client reads it: its chunk framing (HttpChunkedBody, the
// framing curl hands on as sent), then its Content-Encoding undone (gzip of any number of members,
// deflate as zlib data or raw, lists of codings). libcurl finds where the answer ends; this reading
// is the client's own. The first byte chooses the Content-Encoding and whether the body is chunked,
// the second the size of the pieces the body arrives in. Whatever arrives, no more than the cap is
// ever handed on past a refusal, chunk data is never more than what arrived, and reading the body
// in pieces comes to exactly what reading it whole does.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "core/services/http_content_decoding.h"
#include "fuzz_support.h"

namespace {

constexpr qsizetype kHttpAnswerCap = 4 * 1024 * 1024;
constexpr qsizetype kTrailerBytes = 64 * 1024;

const char* const kEncodings[] = {"gzip",           "deflate",  "x-gzip", "deflate, gzip",
                                  "gzip, identity", "identity", "br",     "gzip, gzip, gzip, gzip, gzip"};

struct Decoding {
    bool known = false;  // the encoding was taken
    bool ok = false;     // read to its end without a failure
    bool capped = false;
    bool framed = false;  // chunked: the last chunk and its trailers were read
    QByteArray out;

    bool operator==(const Decoding&) const = default;
};

Decoding decode(const QByteArray& encoding, bool chunked, const QByteArray& body, qsizetype piece) {
    Decoding d;
    QString problem;
    auto decoder = zv::HttpContentDecoder::forEncoding(encoding, &problem);
    d.known = problem.isEmpty();
    if (!d.known) return d;
    const zv::HttpContentDecoder::Out out = [&d](const QByteArray& bytes) {
        if (d.out.size() + bytes.size() > kHttpAnswerCap) {
            d.capped = true;
            return false;
        }
        d.out += bytes;
        return true;
    };
    // What the framing hands on goes to the decoder, or straight out when there is none.
    const auto content = [&](const QByteArray& bytes) {
        return decoder ? decoder->feed(bytes, out) : out(bytes);
    };
    zv::HttpChunkedBody framing(kTrailerBytes);
    qsizetype chunkData = 0;
    bool going = true;
    for (qsizetype at = 0; going && at < body.size(); at += piece) {
        const QByteArray bytes = body.mid(at, piece);
        if (!chunked) {
            going = content(bytes);
            continue;
        }
        going = framing.feed(bytes.constData(), bytes.size(), [&](const char* data, qsizetype n) {
            chunkData += n;
            return content(QByteArray(data, n));
        });
        if (!going && !d.capped && !framing.problem().isEmpty() && decoder && decoder->failure())
            __builtin_trap();  // one refusal, one reason
    }
    if (chunkData > body.size()) __builtin_trap();
    if (d.out.size() > kHttpAnswerCap) __builtin_trap();
    d.framed = chunked && framing.ended();
    d.ok = going && (!decoder || decoder->finish());
    const bool saysWhy = (decoder && decoder->failure()) || (chunked && !framing.problem().isEmpty());
    if (!d.ok && !d.capped && !saysWhy) __builtin_trap();  // every refusal says why
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const unsigned choice = zvfuzz::takeByte(data, size);
    const QByteArray encoding = kEncodings[choice % std::size(kEncodings)];
    const bool chunked = (choice / std::size(kEncodings)) % 2 == 1;
    const qsizetype piece = 1 + zvfuzz::takeByte(data, size);
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Decoding pieces = decode(encoding, chunked, body, piece);
    const Decoding whole = decode(encoding, chunked, body, std::max<qsizetype>(body.size(), 1));
    // Cut at the cap, the pieces may stop at another point of the same output.
    if (pieces.capped || whole.capped) {
        if (pieces.capped != whole.capped) __builtin_trap();
    } else if (!(pieces == whole)) {
        __builtin_trap();
    }
    return 0;
}

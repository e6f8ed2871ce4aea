// An HTTP answer's body as the shared HTTP client decodes it from its Content-Encoding: gzip of any
// number of members, deflate as zlib data or raw, lists of codings. libcurl reads the answer's
// framing; this decoding is the client's own. The first byte chooses the Content-Encoding and the
// second the size of the pieces the body arrives in. Whatever arrives, no more than the cap is ever
// handed on past a refusal, and decoding the body in pieces comes to exactly what decoding it whole
// does.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "core/services/http_content_decoding.h"
#include "fuzz_support.h"

namespace {

constexpr qsizetype kHttpAnswerCap = 4 * 1024 * 1024;

const char* const kEncodings[] = {"gzip",           "deflate",  "x-gzip", "deflate, gzip",
                                  "gzip, identity", "identity", "br",     "gzip, gzip, gzip, gzip, gzip"};

struct Decoding {
    bool known = false;  // the encoding was taken
    bool ok = false;     // decoded to its end without a failure
    bool capped = false;
    QByteArray out;

    bool operator==(const Decoding&) const = default;
};

Decoding decode(const QByteArray& encoding, const QByteArray& body, qsizetype piece) {
    Decoding d;
    QString problem;
    auto decoder = zv::HttpContentDecoder::forEncoding(encoding, &problem);
    d.known = problem.isEmpty();
    if (!decoder) return d;
    const zv::HttpContentDecoder::Out out = [&d](const QByteArray& bytes) {
        if (d.out.size() + bytes.size() > kHttpAnswerCap) {
            d.capped = true;
            return false;
        }
        d.out += bytes;
        return true;
    };
    bool going = true;
    for (qsizetype at = 0; going && at < body.size(); at += piece)
        going = decoder->feed(body.mid(at, piece), out);
    if (d.out.size() > kHttpAnswerCap) __builtin_trap();
    d.ok = going && decoder->finish();
    if (!d.ok && !d.capped && !decoder->failure()) __builtin_trap();  // every refusal says why
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray encoding = kEncodings[zvfuzz::takeByte(data, size) % std::size(kEncodings)];
    const qsizetype piece = 1 + zvfuzz::takeByte(data, size);
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Decoding pieces = decode(encoding, body, piece);
    const Decoding whole = decode(encoding, body, std::max<qsizetype>(body.size(), 1));
    // Cut at the cap, the pieces may stop at another point of the same output.
    if (pieces.capped || whole.capped) {
        if (pieces.capped != whole.capped) __builtin_trap();
    } else if (!(pieces == whole)) {
        __builtin_trap();
    }
    return 0;
}

// A Bralix camera's inference event stream as one connection reads it: the body arrives in chunks,
// is cut into lines, each decoded as UTF-8 and fed to the event parser; at the end the unterminated
// line and the pending event count too. The first byte sets the chunk size and the second the
// size limit, so that cuts and limits fall anywhere. Malformed UTF-8, a line or an event past the
// limit fail the connection with FormatException, a payload that is no frame is logged and
// skipped; whatever arrives, neither the pending line nor the pending event may hold more than the
// limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "core/errors/app_errors.h"
#include "features/bralix/data/services/bralix_inference_sse_parser.h"
#include "features/bralix/data/services/bralix_sse_line_splitter.h"
#include "fuzz_support.h"
#include "quiet_log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zvfuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qsizetype chunk = 1 + zvfuzz::takeByte(data, size);
    const qsizetype limit = 1 + zvfuzz::takeByte(data, size) * 8;
    zv::BralixSseLineSplitter splitter(limit);
    zv::BralixInferenceSseParser parser(limit);
    const auto bounded = [&] {
        if (splitter.bufferedBytes() > limit || parser.pendingDataSize() > limit) __builtin_trap();
    };
    const auto onLine = [&](const QByteArray& line) {
        parser.addLine(zv::decodeSseLine(line));
        bounded();
    };
    const auto onOverlong = [] { throw zv::FormatException(QStringLiteral("line past the limit")); };
    const QByteArrayView body(data, static_cast<qsizetype>(size));
    try {
        for (qsizetype at = 0; at < body.size(); at += chunk) {
            splitter.feed(body.sliced(at, std::min(chunk, body.size() - at)), onLine, onOverlong);
            bounded();
        }
        if (const std::optional<QByteArray> rest = splitter.takeRest()) onLine(*rest);
    } catch (const zv::FormatException&) {
        return 0;  // the connection fails
    }
    try {
        parser.flush();
    } catch (const zv::FormatException&) {
    }
    return 0;
}

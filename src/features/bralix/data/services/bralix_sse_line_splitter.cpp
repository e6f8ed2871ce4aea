/*
 * Turns the arriving bytes of an event stream into lines, and a line into text. Bytes pass through
 * the byte-order mark check once, then go straight to split, which carries an unfinished line and
 * its flags over to the next chunk. takeRest has to come after the last feed, since it empties
 * that carried state.
 */
#include "features/bralix/data/services/bralix_sse_line_splitter.h"

#include <QStringDecoder>

#include "core/errors/app_errors.h"

namespace zv {

void BralixSseLineSplitter::feed(QByteArrayView chunk, const std::function<void(const QByteArray&)>& onLine,
                                 const std::function<void()>& onOverlong) {
    if (!atStart_) {
        split(chunk, onLine, onOverlong);
        return;
    }
    static const QByteArray kBom("\xEF\xBB\xBF");
    start_.append(chunk);
    // EF alone waits for more; EF followed by 41 can no longer be a mark, so both bytes go on as
    // line content.
    if (start_.size() < kBom.size() && kBom.startsWith(start_)) return;  // could still become one
    atStart_ = false;
    const QByteArray head = std::exchange(start_, QByteArray());
    split(QByteArrayView(head).sliced(head.startsWith(kBom) ? kBom.size() : 0), onLine, onOverlong);
}

void BralixSseLineSplitter::split(QByteArrayView chunk, const std::function<void(const QByteArray&)>& onLine,
                                  const std::function<void()>& onOverlong) {
    qsizetype at = 0;
    const qsizetype size = chunk.size();
    while (at < size) {
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (chunk[at] == '\n') {
                ++at;
                continue;
            }
        }
        qsizetype end = at;
        while (end < size && chunk[end] != '\n' && chunk[end] != '\r') ++end;
        if (!overlong_) {
            // With a limit of 10 and 8 bytes pending, 2 more still fit and 3 make the line
            // overlong.
            const qsizetype room = maxLineBytes_ - pending_.size();
            if (end - at > room) {
                overlong_ = true;
                pending_ = QByteArray();
                onOverlong();
            } else {
                pending_.append(chunk.sliced(at, end - at));
            }
        }
        // No line end yet: the piece stays in pending_ until a later chunk ends it.
        if (end == size) return;
        skipLineFeed_ = chunk[end] == '\r';
        if (overlong_) {
            overlong_ = false;
        } else {
            // A blank line is delivered too, as an empty array. For "a\r\nb", "a" goes out at the
            // CR, the LF is skipped and "b" stays pending.
            const QByteArray line = std::exchange(pending_, QByteArray());
            onLine(line);
        }
        at = end + 1;
    }
}

std::optional<QByteArray> BralixSseLineSplitter::takeRest() {
    // A body that ended inside what could have been a byte-order mark: those bytes are its line.
    if (atStart_ && !start_.isEmpty()) pending_ = std::exchange(start_, QByteArray());
    atStart_ = false;
    const bool hadLine = !pending_.isEmpty() && !overlong_;
    QByteArray rest = std::exchange(pending_, QByteArray());
    overlong_ = false;
    skipLineFeed_ = false;
    if (!hadLine) return std::nullopt;
    return rest;
}

QString decodeSseLine(const QByteArray& line) {
    // A fresh decoder per line: a sequence cut by the line's end is an error, not carried over.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() converts lazily; building the QString runs it, so hasError() means something only
    // afterwards.
    QString text = decoder.decode(line);
    if (decoder.hasError())
        throw FormatException(QStringLiteral("Invalid UTF-8 in the inference event stream"));
    return text;
}

}  // namespace zv

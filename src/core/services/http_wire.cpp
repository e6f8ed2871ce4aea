/*
 * Turns the raw bytes of an HTTP/1 answer into a parsed head and a de-chunked body, through two
 * state machines that accept input cut at any point. Each `feed` reports in `taken` how many bytes
 * it used, so whatever follows a finished head or body stays with the caller. What a piece leaves
 * unfinished is kept in members until the next call. Once a reader leaves `needMore` it stays in
 * that state, and further calls use no bytes.
 */
#include "core/services/http_wire.h"

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

bool isHttpTokenChar(char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    // `strchr` also finds the string's terminating NUL, so without the second test a NUL byte
    // would pass as a token character.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

// Returns -1 for anything but a hex digit, which lets the size parser tell digits from the
// characters that end them.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "HTTP/1.<minor> <3 digits>[ <reason>]".
bool readStatusLine(const QByteArray& line, HttpAnswerHead& head) {
    // The shortest accepted line is 12 bytes, as in "HTTP/1.1 200": the minor version at index 7,
    // a space at 8, the status at 9 to 11. The size test comes first because the fixed indexes
    // below rely on it.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || line[8] != ' ') return false;
    const char minor = line[7];
    if (minor < '0' || minor > '9') return false;
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        status = status * 10 + (line[i] - '0');
    }
    // Three digits can still spell a number below 100, such as "099". There is no upper check, so
    // 999 passes.
    if (status < 100) return false;
    if (line.size() > 12 && line[12] != ' ') return false;
    head.minorVersion = minor - '0';
    head.statusCode = status;
    head.reason = line.mid(13);
    return true;
}

}  // namespace

// A field sent with an empty value gives an empty array, while an absent one gives nullopt.
std::optional<QByteArray> HttpAnswerHead::value(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return std::nullopt;
}

HttpAnswerHeadReader::State HttpAnswerHeadReader::fail(const QString& why) {
    error_ = why;
    state_ = State::malformed;
    return state_;
}

// Collects bytes into `line_` until a line feed, then gives the line to `takeLine`. The bound
// counts line ends too, and a head that ends exactly on it still completes: `tooLarge` is set only
// when another byte arrives after the bound is used up.
HttpAnswerHeadReader::State HttpAnswerHeadReader::feed(const char* data, qsizetype size, qsizetype* taken) {
    *taken = 0;
    if (state_ != State::needMore) return state_;
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype room = limit_ - taken_;
        if (room <= 0) {
            *taken = pos;
            state_ = State::tooLarge;
            return state_;
        }
        const qsizetype span = std::min(size - pos, room);
        // The search stops at the remaining room, so a line end beyond the bound is not seen and
        // `line_` cannot grow past the limit.
        const void* found = std::memchr(data + pos, '\n', static_cast<size_t>(span));
        if (!found) {
            line_.append(data + pos, span);
            taken_ += span;
            pos += span;
            continue;
        }
        const qsizetype length = static_cast<const char*>(found) - (data + pos);
        line_.append(data + pos, length);
        taken_ += length + 1;
        pos += length + 1;
        // Both CRLF and a bare line feed end a line. The carriage return is dropped only here,
        // once the line is whole, because it may have come in an earlier piece than its line feed.
        if (line_.endsWith('\r')) line_.chop(1);
        const QByteArray line = std::move(line_);
        line_ = QByteArray();
        if (!takeLine(line) || state_ == State::complete) {
            *taken = pos;
            return state_;
        }
    }
    *taken = pos;
    return state_;
}

// False when the head is malformed; the state says complete after the final head's empty line.
bool HttpAnswerHeadReader::takeLine(const QByteArray& line) {
    if (!statusRead_) {
        // Empty lines before a status line are tolerated (and counted).
        if (line.isEmpty()) return true;
        if (!readStatusLine(line, head_)) {
            fail(QStringLiteral("it does not begin with an HTTP/1 status line"));
            return false;
        }
        statusRead_ = true;
        return true;
    }
    if (line.isEmpty()) {
        // An interim answer (100 Continue and the like) comes before the real one; 101 would switch
        // protocols, which nothing here asks for, so it ends the answer as it is.
        if (head_.statusCode < 200 && head_.statusCode != 101) {
            // Only the parsed fields start over. `taken_` keeps counting, so interim heads and the
            // final one share a single byte bound.
            head_ = HttpAnswerHead();
            statusRead_ = false;
            return true;
        }
        state_ = State::complete;
        return true;
    }
    // A line of blanks alone lands here too: it adds nothing to the value and does not end the
    // head. A value "a" followed by the line "  b" becomes "a b".
    if (line[0] == ' ' || line[0] == '\t') {
        // A folded line continues the header before it.
        if (head_.headers.empty()) {
            fail(QStringLiteral("its first header line is a continuation"));
            return false;
        }
        QByteArray& value = head_.headers.back().second;
        const QByteArray more = line.trimmed();
        if (!more.isEmpty()) value += (value.isEmpty() ? QByteArray() : QByteArray(" ")) + more;
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    // A missing colon (-1) and a leading one (0) both give an empty name, refused below. So is a
    // blank before the colon, as it is no token character.
    const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isHttpTokenChar)) {
        fail(QStringLiteral("it holds a header line without a valid name"));
        return false;
    }
    // The split is at the first colon, so later ones stay in the value: "X: a:80" gives "a:80".
    head_.headers.emplace_back(name, line.mid(colon + 1).trimmed());
    return true;
}

HttpChunkedBodyReader::State HttpChunkedBodyReader::fail(const QString& why) {
    error_ = why;
    state_ = State::malformed;
    return state_;
}

// Chunk data is copied in runs, while the framing around it is read byte by byte. Decoded bytes
// are appended to `out`, and those added before a malformed spot remain there, so the returned
// state has to be checked as well.
HttpChunkedBodyReader::State HttpChunkedBodyReader::feed(const char* data, qsizetype size, qsizetype* taken,
                                                         QByteArray* out) {
    *taken = 0;
    if (state_ != State::needMore) return state_;
    qsizetype pos = 0;
    auto tooLong = [this] {
        return fail(QStringLiteral("a chunk-size line is longer than %1 KiB").arg(lineLimit_ / 1024));
    };
    while (pos < size) {
        if (phase_ == Phase::data) {
            // `remaining_` is above zero whenever this phase is entered, so each pass moves
            // forward. The minimum is taken in 64 bits, since a chunk may be larger than the piece
            // at hand.
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(remaining_, size - pos));
            out->append(data + pos, n);
            pos += n;
            remaining_ -= n;
            if (remaining_ == 0) {
                phase_ = Phase::dataEnd;
                sawCr_ = false;
            }
            continue;
        }
        const char c = data[pos++];
        switch (phase_) {
            case Phase::size: {
                if (++lineBytes_ > lineLimit_) {
                    *taken = pos;
                    return tooLong();
                }
                const int v = hexValue(c);
                if (v >= 0) {
                    // 15 hex digits are far past any limit a body has; more would overflow.
                    if (++sizeDigits_ > 15) {
                        *taken = pos;
                        return fail(QStringLiteral("a chunk size is too large"));
                    }
                    // "1a" gives 1, then 1 * 16 + 10 = 26. Leading zeros count as digits towards
                    // the limit of 15 as well.
                    remaining_ = remaining_ * 16 + v;
                } else if (sizeDigits_ > 0 && (c == ';' || c == ' ' || c == '\t')) {
                    phase_ = Phase::extension;
                } else if (sizeDigits_ > 0 && c == '\r') {
                    phase_ = Phase::sizeLineEnd;
                } else if (sizeDigits_ > 0 && c == '\n') {
                    // A size of zero marks the last chunk, so trailers follow instead of data.
                    // `lineBytes_` restarts to count them, and the first trailer line begins as
                    // empty so that "0\r\n\r\n" ends the body.
                    phase_ = remaining_ > 0 ? Phase::data : Phase::trailers;
                    lineBytes_ = 0;
                    trailerLineEmpty_ = true;
                } else {
                    *taken = pos;
                    return fail(QStringLiteral("a chunk size is not a hexadecimal number"));
                }
                break;
            }
            // Extensions are skipped up to the line feed, but their bytes count with the size
            // digits against the same line limit.
            case Phase::extension:
            case Phase::sizeLineEnd:
                if (++lineBytes_ > lineLimit_) {
                    *taken = pos;
                    return tooLong();
                }
                if (c == '\n') {
                    phase_ = remaining_ > 0 ? Phase::data : Phase::trailers;
                    lineBytes_ = 0;
                    trailerLineEmpty_ = true;
                } else if (phase_ == Phase::sizeLineEnd) {
                    *taken = pos;
                    return fail(QStringLiteral("a chunk-size line does not end after its carriage return"));
                }
                break;
            case Phase::dataEnd:
                // One carriage return at most may come before the line feed; a second one is
                // refused. `remaining_` is already zero here, ready for the next size.
                if (c == '\r' && !sawCr_) {
                    sawCr_ = true;
                } else if (c == '\n') {
                    phase_ = Phase::size;
                    sizeDigits_ = 0;
                    lineBytes_ = 0;
                } else {
                    *taken = pos;
                    return fail(QStringLiteral("a chunk is not followed by a line end"));
                }
                break;
            case Phase::trailers:
                // The count is not reset between trailer lines, so the limit covers all of them
                // together.
                if (++lineBytes_ > lineLimit_) {
                    *taken = pos;
                    return fail(QStringLiteral("its trailers are larger than %1 KiB").arg(lineLimit_ / 1024));
                }
                if (c == '\n') {
                    // A line feed with nothing but carriage returns before it on its line ends the
                    // body. Trailer contents are dropped, not stored.
                    if (trailerLineEmpty_) {
                        *taken = pos;
                        state_ = State::complete;
                        return state_;
                    }
                    trailerLineEmpty_ = true;
                } else if (c != '\r') {
                    trailerLineEmpty_ = false;
                }
                break;
            // Data is consumed before the switch, so this case is not reached.
            case Phase::data:
                break;
        }
    }
    *taken = pos;
    return state_;
}

}  // namespace zv

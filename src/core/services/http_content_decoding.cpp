#include "core/services/http_content_decoding.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

#include <QList>

namespace zv {

namespace {

// Compressed bytes taken per step and decoded bytes made per step.
constexpr qsizetype kDecodeStep = 64 * 1024;

bool startsZlibStream(unsigned char first, unsigned char second) {
    return (first & 0x0f) == Z_DEFLATED && ((first << 8) | second) % 31 == 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// One coding undone: a zlib stream that reads gzip members one after another, or deflate data
// as zlib or raw.
class HttpContentDecoder::Layer {
public:
    explicit Layer(bool gzip) : gzip_(gzip) {}
    ~Layer() {
        if (started_) inflateEnd(&stream_);
    }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // False when the bytes do not decode (failure) or `out` stopped it.
    bool feed(const QByteArray& bytes, const Out& out) {
        pending_ += bytes;
        while (!pending_.isEmpty()) {
            if (!started_ || between_) {
                // The form is known from the first two bytes of a stream (or of the next member).
                if (pending_.size() < 2) return true;
                const auto b0 = static_cast<unsigned char>(pending_[0]);
                const auto b1 = static_cast<unsigned char>(pending_[1]);
                if (between_) {
                    // Another gzip member follows, or what follows is not read (as gzip does), a
                    // few bytes of it at most.
                    if (b0 != 0x1f || b1 != 0x8b) {
                        between_ = false;
                        done_ = true;
                        return readPast();
                    }
                    inflateReset(&stream_);
                    between_ = false;
                    memberIn_ = 0;
                    memberOut_ = 0;
                } else {
                    // gzip reads a zlib stream too, as browsers do.
                    const int windowBits = gzip_                      ? 32 + MAX_WBITS
                                           : startsZlibStream(b0, b1) ? MAX_WBITS
                                                                      : -MAX_WBITS;
                    if (inflateInit2(&stream_, windowBits) != Z_OK)
                        return fail(QStringLiteral("zlib could not start"));
                    started_ = true;
                }
            }
            if (done_) return readPast();
            if (!inflatePending(out)) return false;
        }
        return true;
    }
    bool finish() {
        if (failure_) return false;
        if (done_ || between_ || (!started_ && pending_.isEmpty())) return true;
        return fail(endsEarly());
    }
    const std::optional<QString>& failure() const { return failure_; }

private:
    static QString endsEarly() { return QStringLiteral("the compressed body ends before its stream does"); }
    bool fail(const QString& why) {
        failure_ = why;
        return false;
    }
    // Bytes that decode to nothing, counted against their bound.
    bool decodeToNothing(qint64 bytes) {
        nothing_ += bytes;
        if (nothing_ <= kMaxHttpBytesDecodingToNothing) return true;
        return fail(QStringLiteral("more than %1 KiB of it decode to nothing")
                        .arg(kMaxHttpBytesDecodingToNothing / 1024));
    }
    // What is pending once the data ended: not read, a few bytes of it at most.
    bool readPast() {
        const qsizetype past = pending_.size();
        pending_.clear();
        return decodeToNothing(past);
    }
    // Inflates what is pending until it is used up or a stream ends.
    bool inflatePending(const Out& out) {
        stream_.next_in = reinterpret_cast<Bytef*>(pending_.data());
        stream_.avail_in = static_cast<uInt>(pending_.size());
        QByteArray piece(kDecodeStep, Qt::Uninitialized);
        int rc = Z_OK;
        while (stream_.avail_in > 0) {
            stream_.next_out = reinterpret_cast<Bytef*>(piece.data());
            stream_.avail_out = static_cast<uInt>(piece.size());
            const uInt before = stream_.avail_in;
            rc = inflate(&stream_, Z_NO_FLUSH);
            // What came out before a fault is handed on, however the body arrived in pieces.
            const qsizetype made = piece.size() - static_cast<qsizetype>(stream_.avail_out);
            memberIn_ += before - stream_.avail_in;
            memberOut_ += made;
            if (made > 0 && !out(piece.left(made))) return false;
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                return fail(stream_.msg ? QString::fromLatin1(stream_.msg)
                                        : QStringLiteral("zlib error %1").arg(rc));
            }
            if (rc == Z_STREAM_END) break;
            if (rc == Z_BUF_ERROR && made == 0) {
                if (stream_.avail_in > 0) return fail(QStringLiteral("the compressed body does not inflate"));
                break;
            }
        }
        pending_.remove(0, pending_.size() - static_cast<qsizetype>(stream_.avail_in));
        if (rc == Z_STREAM_END) {
            // A member (or deflate data) that held nothing: its bytes are counted whole once it
            // ends, the same however the body arrived in pieces.
            if (memberOut_ == 0 && !decodeToNothing(memberIn_)) return false;
            // Only gzip strings members together; deflate data ends with its stream.
            if (gzip_) {
                between_ = true;
            } else {
                done_ = true;
            }
        }
        return true;
    }

    bool gzip_;
    z_stream stream_{};
    bool started_ = false;
    bool between_ = false;  // a gzip member ended; another may follow
    bool done_ = false;     // the data ended; what follows is not read
    qint64 memberIn_ = 0;   // bytes taken and made by the member (or deflate data) under way
    qint64 memberOut_ = 0;
    qint64 nothing_ = 0;  // bytes that decoded to nothing (decodeToNothing)
    QByteArray pending_;
    std::optional<QString> failure_;
};

std::unique_ptr<HttpContentDecoder> HttpContentDecoder::forEncoding(const QByteArray& encoding,
                                                                    QString* problem) {
    std::vector<std::unique_ptr<Layer>> layers;
    for (const QByteArray& raw : encoding.split(',')) {
        const QByteArray coding = raw.trimmed().toLower();
        if (coding.isEmpty() || coding == "identity") continue;
        if (coding != "gzip" && coding != "x-gzip" && coding != "deflate") {
            *problem =
                QStringLiteral("an encoding that was not asked for: ") + QString::fromLatin1(coding.left(64));
            return nullptr;
        }
        if (layers.size() == kMaxHttpContentCodings) {
            *problem = QStringLiteral("more than %1 content codings").arg(kMaxHttpContentCodings);
            return nullptr;
        }
        layers.push_back(std::make_unique<Layer>(coding != "deflate"));
    }
    if (layers.empty()) return nullptr;
    return std::unique_ptr<HttpContentDecoder>(new HttpContentDecoder(std::move(layers)));
}

HttpContentDecoder::HttpContentDecoder(std::vector<std::unique_ptr<Layer>> layers)
    : layers_(std::move(layers)) {}

HttpContentDecoder::~HttpContentDecoder() = default;

bool HttpContentDecoder::feedLayer(std::size_t index, const QByteArray& bytes, const Out& out) {
    // Codings were applied in the order listed: the last one is undone first.
    Layer& layer = *layers_[layers_.size() - 1 - index];
    const bool last = index + 1 == layers_.size();
    const bool fed =
        last ? layer.feed(bytes, out) : layer.feed(bytes, [this, index, &out](const QByteArray& piece) {
            return feedLayer(index + 1, piece, out);
        });
    if (!fed && !failure_ && layer.failure()) failure_ = layer.failure();
    return fed;
}

bool HttpContentDecoder::feed(const QByteArray& encoded, const Out& out) {
    if (failure_) return false;
    return encoded.isEmpty() || feedLayer(0, encoded, out);
}

bool HttpContentDecoder::finish() {
    if (failure_) return false;
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
        if (!(*it)->finish()) {
            failure_ = (*it)->failure();
            return false;
        }
    }
    return true;
}

QString HttpChunkedBody::unreadable() { return QStringLiteral("it holds a chunk that cannot be read"); }

bool HttpChunkedBody::fail(QString why) {
    problem_ = std::move(why);
    return false;
}

bool HttpChunkedBody::feed(const char* at, qsizetype size, const Data& data) {
    if (!problem_.isEmpty()) return false;
    const char* const end = at + size;
    while (at < end) {
        switch (state_) {
            case State::size:
            case State::extension: {
                const char c = *at++;
                if (++lineBytes_ > kMaxHttpChunkLineBytes) {
                    return fail(QStringLiteral("a chunk's size line passes %1 KiB")
                                    .arg(kMaxHttpChunkLineBytes / 1024));
                }
                if (c == '\n') {
                    if (digits_ == 0) return fail(unreadable());
                    state_ = left_ == 0 ? State::trailer : State::data;
                    lineBytes_ = 0;
                    digits_ = 0;
                } else if (state_ == State::size) {
                    const int digit = hexValue(c);
                    if (digit >= 0) {
                        // As curl reads it: at most 16 digits, a length a signed 64-bit number holds.
                        left_ = left_ * 16 + quint64(digit);
                        if (++digits_ > 16 || left_ > quint64(std::numeric_limits<qint64>::max()))
                            return fail(unreadable());
                    } else if (digits_ == 0) {
                        return fail(unreadable());
                    } else {
                        // Extensions, blanks and the CR up to the line's end: read past.
                        state_ = State::extension;
                    }
                }
                break;
            }
            case State::data: {
                const qsizetype n = qsizetype(std::min<quint64>(left_, quint64(end - at)));
                if (!data(at, n)) return false;
                at += n;
                left_ -= quint64(n);
                if (left_ == 0) state_ = State::dataEnd;
                break;
            }
            case State::dataEnd: {
                // CRs, then the line break that ends the chunk's data.
                const char c = *at++;
                if (c == '\n') {
                    state_ = State::size;
                    lineBytes_ = 0;
                } else if (c != '\r' || ++lineBytes_ > kMaxHttpChunkLineBytes) {
                    return fail(unreadable());
                }
                break;
            }
            case State::trailer: {
                const char c = *at++;
                if (++trailerBytes_ > trailerBound_)
                    return fail(QStringLiteral("its trailers pass %1 KiB").arg(trailerBound_ / 1024));
                if (c == '\n') {
                    if (trailerLine_ == 0) state_ = State::ended;  // the empty line
                    trailerLine_ = 0;
                } else if (c != '\r') {
                    ++trailerLine_;
                }
                break;
            }
            case State::ended:
                return true;
        }
    }
    return true;
}

}  // namespace zv

#include "core/services/http_content_decoding.h"

#include <zlib.h>

#include <QList>

namespace zv {

namespace {

// Compressed bytes taken per step and decoded bytes made per step.
constexpr qsizetype kDecodeStep = 64 * 1024;

bool startsZlibStream(unsigned char first, unsigned char second) {
    return (first & 0x0f) == Z_DEFLATED && ((first << 8) | second) % 31 == 0;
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
                    // Another gzip member follows, or what follows is not read (as gzip does).
                    if (b0 != 0x1f || b1 != 0x8b) {
                        pending_.clear();
                        done_ = true;
                        return true;
                    }
                    inflateReset(&stream_);
                    between_ = false;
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
            if (done_) {
                pending_.clear();
                return true;
            }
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
    // Inflates what is pending until it is used up or a stream ends.
    bool inflatePending(const Out& out) {
        stream_.next_in = reinterpret_cast<Bytef*>(pending_.data());
        stream_.avail_in = static_cast<uInt>(pending_.size());
        QByteArray piece(kDecodeStep, Qt::Uninitialized);
        int rc = Z_OK;
        while (stream_.avail_in > 0) {
            stream_.next_out = reinterpret_cast<Bytef*>(piece.data());
            stream_.avail_out = static_cast<uInt>(piece.size());
            rc = inflate(&stream_, Z_NO_FLUSH);
            // What came out before a fault is handed on, however the body arrived in pieces.
            const qsizetype made = piece.size() - static_cast<qsizetype>(stream_.avail_out);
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

}  // namespace zv

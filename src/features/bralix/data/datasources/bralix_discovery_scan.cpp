/*
 * Probes the network over UDP and collects the cameras that answer within a time window. The calls
 * go open(), send(), listen(): open() binds the sockets, send() writes the probe through them and
 * listen() starts the window. Datagrams then flow from readPending to handleDatagram, which splits
 * the text into objects, parses each one and stores new cameras in found_. The window's end, the
 * closing of the last socket and endWindow() all lead to complete(), where completed_ makes sure
 * the signal goes out once. abandon() sets the same flag without emitting.
 */
#include "features/bralix/data/datasources/bralix_discovery_scan.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

#include <QNetworkDatagram>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "core/utils/bounded_json.h"

namespace zv {

namespace {
const QString kDiscoveryScanTag = QStringLiteral("BralixDataSource");
// One camera's object is a few hundred bytes of flat JSON.
constexpr JsonReadLimits kReplyObjectLimits{.maxBytes = 64 * 1024, .maxDepth = 4};
}  // namespace

BralixDiscoveryScan::BralixDiscoveryScan(quint16 port, int windowMs, int maxObjectsPerDatagram,
                                         int maxCamerasPerScan)
    : port_(port), maxObjectsPerDatagram_(maxObjectsPerDatagram), maxCamerasPerScan_(maxCamerasPerScan) {
    window_.setSingleShot(true);
    // Qt's default coarse timer may be off by about 5%; the precise type keeps the window to the
    // millisecond where the platform can.
    window_.setTimerType(Qt::PreciseTimer);
    window_.setInterval(windowMs);
    connect(&window_, &QTimer::timeout, this, &BralixDiscoveryScan::complete);
}

BralixDiscoveryScan::~BralixDiscoveryScan() = default;

void BralixDiscoveryScan::open(const QList<BralixDiscoveryRoute>& routes) {
    routes_ = routes;
    for (const BralixDiscoveryRoute& route : routes) {
        // Routes that share a local address share one socket, which is why an address already
        // bound is passed over.
        if (route.local.isNull() || socketFor(route.local)) continue;
        auto socket = std::make_unique<QUdpSocket>();
        // Port 0 lets the system pick a free port. The probe leaves from this socket, so replies
        // sent back to its source arrive here.
        if (!socket->bind(route.local, 0)) {
            throw PlainException(QStringLiteral("Cannot bind the discovery socket to ") +
                                 route.local.toString() + QStringLiteral(": ") + socket->errorString());
        }
        const int on = 1;
        // Without this option the system refuses datagrams to a broadcast address.
        if (::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
            throw PlainException(QStringLiteral("Cannot enable broadcast: ") +
                                 QString::fromLocal8Bit(std::strerror(errno)));
        }
        // The unique_ptr moves into sockets_ below, but the socket itself stays where it is, so
        // the captured pointer remains valid.
        QUdpSocket* raw = socket.get();
        connect(raw, &QUdpSocket::readyRead, this, [this, raw] { readPending(raw); });
        connect(raw, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
            // Outside the window a closing socket means nothing: before listen() the scan has not
            // begun to wait, and after complete() it is over.
            if (state != QAbstractSocket::UnconnectedState || !window_.isActive()) return;
            for (const Bound& b : sockets_) {
                if (b.socket->state() != QAbstractSocket::UnconnectedState) return;
            }
            complete();
        });
        sockets_.push_back(Bound{route.local, std::move(socket)});
    }
}

QUdpSocket* BralixDiscoveryScan::socketFor(const QHostAddress& local) const {
    for (const Bound& b : sockets_) {
        if (b.local.isEqual(local)) return b.socket.get();
    }
    return nullptr;
}

void BralixDiscoveryScan::send() {
    const QByteArray probe(kProbe);
    for (const BralixDiscoveryRoute& route : routes_) {
        // A problem found while the route was made takes precedence over the missing socket that
        // follows from it.
        QString error = route.problem;
        QUdpSocket* socket = route.local.isNull() ? nullptr : socketFor(route.local);
        if (error.isEmpty() && !socket) error = QStringLiteral("No socket for ") + route.local.toString();
        // An empty error here implies that socket is not null. Both -1 and a short write count as
        // a failed send.
        if (error.isEmpty() &&
            socket->writeDatagram(probe, QHostAddress(route.target), port_) != probe.size()) {
            error = socket->errorString();
        }
        if (!error.isEmpty()) {
            devLogError(QStringLiteral("Failed to send broadcast"), kDiscoveryScanTag, error, std::nullopt,
                        LogData{{QStringLiteral("address"), route.target}});
        }
    }
}

void BralixDiscoveryScan::listen() {
    // Send failures are logged on their own; from here on an error of a socket does not end the scan.
    for (const Bound& b : sockets_) {
        QUdpSocket* socket = b.socket.get();
        connect(socket, &QAbstractSocket::errorOccurred, this, [socket] {
            devLogError(QStringLiteral("UDP listen error"), kDiscoveryScanTag, socket->errorString());
        });
    }
    window_.start();
}

void BralixDiscoveryScan::abandon() {
    // Set before the sockets close, so that complete() and the loop in readPending do nothing from
    // here on.
    completed_ = true;
    window_.stop();
    disconnect(this, nullptr, nullptr, nullptr);
    for (const Bound& b : sockets_) {
        // Cut before close(), whose state change would otherwise call back into this object.
        b.socket->disconnect(this);
        b.socket->close();
    }
}

void BralixDiscoveryScan::complete() {
    if (completed_) return;
    completed_ = true;
    window_.stop();
    emit completed();
}

void BralixDiscoveryScan::readPending(QUdpSocket* socket) {
    // Drains the queue, as one readyRead may stand for several datagrams. completed_ is tested
    // each time because onFound_ runs inside handleDatagram and may end the window.
    while (!completed_ && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        handleDatagram(datagram.data(), datagram.senderAddress());
    }
}

void BralixDiscoveryScan::handleDatagram(const QByteArray& bytes, const QHostAddress& sender) {
    if (full_) return;
    // Stateless makes a sequence cut off at the end of the datagram an error instead of holding it
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        devLogError(QStringLiteral("Failed to decode UDP response"), kDiscoveryScanTag);
        return;
    }
    // One more than the limit is asked for to tell "full" from "too many": with a limit of 8, a
    // ninth text triggers the warning and the first 8 are kept.
    QStringList objects = splitReplyObjects(text, maxObjectsPerDatagram_ + 1);
    if (objects.size() > maxObjectsPerDatagram_) {
        objects.resize(maxObjectsPerDatagram_);
        devLogWarning(
            QStringLiteral("Discovery reply from %1 holds more than %2 objects: the rest is ignored")
                .arg(sender.toString())
                .arg(maxObjectsPerDatagram_),
            kDiscoveryScanTag);
    }
    for (const QString& objectText : objects) {
        // The try is per object, so one that cannot be parsed is logged and the next is still
        // read.
        try {
            const auto json =
                readBoundedJson(objectText.toUtf8(), kReplyObjectLimits, QStringLiteral("discovery reply"));
            BralixModel model = BralixModel::fromJson(json);
            // An "ip" that does not parse gives a null address, which does not equal an IPv4
            // sender, so it is skipped too.
            if (!QHostAddress(model.ip()).isEqual(sender)) {
                devLogWarning(
                    QStringLiteral("Discovery reply for %1 from %2 ignored: a camera answers for itself only")
                        .arg(model.ip(), sender.toString()),
                    kDiscoveryScanTag);
                continue;
            }
            // Tested before the limit, so a known camera that answers again does not mark the scan
            // full. With a limit of 64, the 65th new address does.
            if (addresses_.contains(model.ip())) continue;
            if (int(found_.size()) >= maxCamerasPerScan_) {
                full_ = true;
                devLogWarning(
                    QStringLiteral("More than %1 cameras answered the discovery: the rest is ignored")
                        .arg(maxCamerasPerScan_),
                    kDiscoveryScanTag);
                return;
            }
            addresses_.insert(model.ip());
            found_.push_back(std::move(model));
            // model has been moved from, so the stored copy is passed. A later push_back may move
            // found_'s storage: the callback must copy what it wants to keep.
            if (onFound_) onFound_(found_.back());
        } catch (const std::exception& e) {
            devLogError(QStringLiteral("Failed to parse device JSON: ") + objectText, kDiscoveryScanTag,
                        errorText(e));
        }
    }
}

// Scans once, tracking brace depth and string state. For x{"a":"}"}{ the quoted brace is skipped,
// the next one closes {"a":"}"}, and the last "{" stays open and yields nothing.
QStringList splitReplyObjects(const QString& text, qsizetype maxObjects) {
    QStringList objects;
    int depth = 0;
    qsizetype start = -1;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (maxObjects >= 0 && objects.size() >= maxObjects) break;
        const QChar c = text.at(i);
        if (inString) {
            // The character after a backslash is consumed unread, so \" does not end the string.
            if (escaped) {
                escaped = false;
            } else if (c == QLatin1Char('\\')) {
                escaped = true;
            } else if (c == QLatin1Char('"')) {
                inString = false;
            }
            continue;
        }
        // A quote outside an object is ignored; otherwise a stray one would hide the braces after
        // it.
        if (c == QLatin1Char('"') && depth > 0) {
            inString = true;
        } else if (c == QLatin1Char('{')) {
            if (depth == 0) start = i;
            ++depth;
        } else if (c == QLatin1Char('}') && depth > 0) {
            // Only the outermost brace closes a text: {"a":{"b":1}} goes through depths 1, 2, 1, 0
            // and gives one.
            if (depth == 1 && start >= 0) {
                objects << text.mid(start, i - start + 1);
                start = -1;
            }
            --depth;
        }
    }
    return objects;
}

}  // namespace zv

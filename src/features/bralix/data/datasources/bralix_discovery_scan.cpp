#include "features/bralix/data/datasources/bralix_discovery_scan.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

#include <QNetworkDatagram>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

namespace {
const QString kDiscoveryScanTag = QStringLiteral("BralixDataSource");
}  // namespace

BralixDiscoveryScan::BralixDiscoveryScan(quint16 port, int windowMs) : port_(port) {
    window_.setSingleShot(true);
    window_.setTimerType(Qt::PreciseTimer);
    window_.setInterval(windowMs);
    connect(&window_, &QTimer::timeout, this, &BralixDiscoveryScan::complete);
    connect(&socket_, &QUdpSocket::readyRead, this, &BralixDiscoveryScan::readPending);
    connect(&socket_, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState && window_.isActive()) complete();
    });
}

void BralixDiscoveryScan::open() {
    if (!socket_.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        throw PlainException(QStringLiteral("Cannot bind the discovery socket: ") + socket_.errorString());
    }
    const int on = 1;
    if (::setsockopt(int(socket_.socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        throw PlainException(QStringLiteral("Cannot enable broadcast: ") +
                             QString::fromLocal8Bit(std::strerror(errno)));
    }
}

void BralixDiscoveryScan::send(const QStringList& targets) {
    const QByteArray probe(kProbe);
    for (const QString& target : targets) {
        const QHostAddress address(target);
        QString error;
        if (address.protocol() != QAbstractSocket::IPv4Protocol) {
            error = QStringLiteral("Not an IPv4 address");
        } else if (socket_.writeDatagram(probe, address, port_) != probe.size()) {
            error = socket_.errorString();
        }
        if (!error.isEmpty()) {
            devLogError(QStringLiteral("Failed to send broadcast"), kDiscoveryScanTag, error, std::nullopt,
                        LogData{{QStringLiteral("address"), target}});
        }
    }
}

void BralixDiscoveryScan::listen() {
    // Send failures are logged on their own; from here on an error of the socket does not end the scan.
    connect(&socket_, &QAbstractSocket::errorOccurred, this, [this] {
        devLogError(QStringLiteral("UDP listen error"), kDiscoveryScanTag, socket_.errorString());
    });
    window_.start();
}

void BralixDiscoveryScan::abandon() {
    completed_ = true;
    window_.stop();
    disconnect(this, nullptr, nullptr, nullptr);
    socket_.disconnect(this);
    socket_.close();
}

void BralixDiscoveryScan::complete() {
    if (completed_) return;
    completed_ = true;
    window_.stop();
    emit completed();
}

void BralixDiscoveryScan::readPending() {
    while (!completed_ && socket_.hasPendingDatagrams()) handleDatagram(socket_.receiveDatagram().data());
}

void BralixDiscoveryScan::handleDatagram(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        devLogError(QStringLiteral("Failed to decode UDP response"), kDiscoveryScanTag);
        return;
    }
    for (const QString& objectText : splitReplyObjects(text)) {
        try {
            const auto json = nlohmann::ordered_json::parse(objectText.toStdString());
            BralixModel model = BralixModel::fromJson(json);
            if (addresses_.contains(model.ip())) continue;
            addresses_.insert(model.ip());
            found_.push_back(std::move(model));
        } catch (const std::exception& e) {
            devLogError(QStringLiteral("Failed to parse device JSON: ") + objectText, kDiscoveryScanTag,
                        errorText(e));
        }
    }
}

QStringList splitReplyObjects(const QString& text) {
    QStringList objects;
    int depth = 0;
    qsizetype start = -1;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == QLatin1Char('\\')) {
                escaped = true;
            } else if (c == QLatin1Char('"')) {
                inString = false;
            }
            continue;
        }
        if (c == QLatin1Char('"') && depth > 0) {
            inString = true;
        } else if (c == QLatin1Char('{')) {
            if (depth == 0) start = i;
            ++depth;
        } else if (c == QLatin1Char('}') && depth > 0) {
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

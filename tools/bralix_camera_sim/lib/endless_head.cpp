/*
 * Answers the first request on each accepted connection with a header that does not end. start()
 * listens and passes new sockets to onConnection, which gathers bytes up to the empty line, echoes
 * CSeq and hands the socket to floodSocket. From there bytesWritten drives the output, so the
 * event loop must run. The server owns the sockets; sockets_ holds guarded pointers for counting
 * and aborting.
 */
#include "endless_head.h"

#include <functional>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace bralixsim {

QByteArray endlessHeadStart(EndlessHead kind) {
    return kind == EndlessHead::line ? QByteArray("X-Padding: ") : QByteArray();
}

// Neither piece may contain an empty line, or the header would end. The second kind gives 512
// lines of 113 bytes, 57,856 bytes in all.
QByteArray endlessHeadPiece(EndlessHead kind) {
    if (kind == EndlessHead::line) return QByteArray(64 * 1024, 'a');
    QByteArray lines;
    for (int i = 0; i < 512; ++i) lines += "X-Padding: " + QByteArray(100, 'a') + "\r\n";
    return lines;
}

// The piece must not be empty: bytesToWrite() would then stay below the mark and the loop would
// not end. The count given to written also covers bytes queued earlier, such as the status line.
void floodSocket(QTcpSocket* socket, const QByteArray& piece, std::function<void(qint64)> written) {
    auto more = [socket, piece] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024)
            socket->write(piece);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [more, written](qint64 n) {
        if (written) written(n);
        more();
    });
    more();
}

RtspEndlessHeadServer::RtspEndlessHeadServer(QString address, quint16 port, EndlessHead kind)
    : address_(std::move(address)), port_(port), kind_(kind) {}

RtspEndlessHeadServer::~RtspEndlessHeadServer() {
    // The sockets are the server's children and go with it.
    for (const QPointer<QTcpSocket>& socket : sockets_) {
        if (socket) socket->abort();
    }
}

bool RtspEndlessHeadServer::start(QString* error) {
    server_ = std::make_unique<QTcpServer>();
    if (!server_->listen(QHostAddress(address_), port_)) {
        if (error)
            *error =
                QString("Cannot listen on %1:%2: %3").arg(address_).arg(port_).arg(server_->errorString());
        // The error text is read from the server before this line destroys it.
        server_.reset();
        return false;
    }
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) onConnection(socket);
    });
    return true;
}

int RtspEndlessHeadServer::openConnections() const {
    int n = 0;
    for (const QPointer<QTcpSocket>& socket : sockets_)
        n += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
}

void RtspEndlessHeadServer::onConnection(QTcpSocket* socket) {
    // Sockets deleted after a disconnect leave null pointers here; they are dropped whenever a new
    // client arrives.
    sockets_.removeIf([](const QPointer<QTcpSocket>& s) { return s.isNull(); });
    sockets_.append(socket);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    struct Request {
        QByteArray bytes;
        bool answered = false;  // the rest is not read
    };
    auto request = std::make_shared<Request>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
        if (request->answered) {
            // Later input is drained and discarded, so it does not pile up while the flood runs.
            socket->readAll();
            return;
        }
        request->bytes += socket->readAll();
        const qsizetype end = request->bytes.indexOf("\r\n\r\n");
        if (end < 0) {
            if (request->bytes.size() > 64 * 1024) socket->abort();
            return;
        }
        // A request without CSeq is answered with 0; if the header is repeated, the last one
        // counts.
        QByteArray cseq = "0";
        for (const QByteArray& line : request->bytes.left(end).split('\n')) {
            if (line.trimmed().toLower().startsWith("cseq:"))
                cseq = line.mid(line.indexOf(':') + 1).trimmed();
        }
        request->answered = true;
        socket->write("RTSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\n" + endlessHeadStart(kind_));
        floodSocket(socket, endlessHeadPiece(kind_));
    });
}

}  // namespace bralixsim

#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "sim_types.h"

class QTcpServer;
class QTcpSocket;

namespace bralixsim {

// What follows an answer's status line when its header never ends: the start of the header line
// that never ends (or nothing), then a piece written again and again.
QByteArray endlessHeadStart(EndlessHead kind);
QByteArray endlessHeadPiece(EndlessHead kind);

// Writes piece to the socket again and again while the client reads, never holding more than a few
// hundred KiB unsent, until the socket closes; written hears of every piece the socket took.
void floodSocket(QTcpSocket* socket, const QByteArray& piece, std::function<void(qint64)> written = {});

// The RTSP port of a running stream whose every answer has a header that never ends: each request
// (read to its empty line) is answered "RTSP/1.0 200 OK", its CSeq, then the endless header.
class RtspEndlessHeadServer {
public:
    RtspEndlessHeadServer(QString address, quint16 port, EndlessHead kind);
    ~RtspEndlessHeadServer();
    RtspEndlessHeadServer(const RtspEndlessHeadServer&) = delete;
    RtspEndlessHeadServer& operator=(const RtspEndlessHeadServer&) = delete;

    bool start(QString* error);
    EndlessHead kind() const { return kind_; }
    // Client connections open now.
    int openConnections() const;

private:
    void onConnection(QTcpSocket* socket);

    QString address_;
    quint16 port_;
    EndlessHead kind_;
    std::unique_ptr<QTcpServer> server_;
    QList<QPointer<QTcpSocket>> sockets_;
};

}  // namespace bralixsim

#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

#include "features/bralix/data/datasources/bralix_discovery_settings.h"
#include "features/bralix/data/models/bralix_model.h"

namespace zv {

// One discovery scan: its sockets, its window and the cameras found, the first reply per address.
// A reply counts only for the camera that sent it: an object whose "ip" is not the datagram's
// sender is skipped, so no host can announce cameras elsewhere (and make the application call
// them). Created on the heap and released with deleteLater, since its completion signal resumes
// the coroutine that owns it.
class BralixDiscoveryScan : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kProbe = "ZANTRI_SCAN";

    BralixDiscoveryScan(quint16 port, int windowMs, int maxObjectsPerDatagram = 8,
                        int maxCamerasPerScan = 64);
    ~BralixDiscoveryScan() override;

    // One socket per host address the routes go out from, bound to it on a free port with
    // broadcast sending on; throws when one cannot be made. A route without a local address gets
    // no socket (send() logs it).
    void open(const QList<BralixDiscoveryRoute>& routes);
    // Sends the probe along each route; a failed send is logged and the next route goes on.
    void send();
    // Starts the window; completed() follows when it ends or every socket has closed.
    void listen();
    bool isCompleted() const { return completed_; }
    std::vector<BralixModel> takeFound() { return std::move(found_); }
    // Called with each camera as it is first heard, while the window is still open.
    void setOnFound(std::function<void(const BralixModel&)> onFound) { onFound_ = std::move(onFound); }
    // Ends the window now; completed() follows as when it elapses.
    void endWindow() { complete(); }
    // Stops everything at once; nothing is emitted afterwards.
    void abandon();

    // One datagram as it came from sender.
    void handleDatagram(const QByteArray& bytes, const QHostAddress& sender);

signals:
    void completed();

private:
    void complete();
    void readPending(QUdpSocket* socket);
    QUdpSocket* socketFor(const QHostAddress& local) const;

    struct Bound {
        QHostAddress local;
        std::unique_ptr<QUdpSocket> socket;
    };
    std::vector<Bound> sockets_;
    QList<BralixDiscoveryRoute> routes_;
    QTimer window_;
    quint16 port_;
    int maxObjectsPerDatagram_;
    int maxCamerasPerScan_;
    bool completed_ = false;
    bool full_ = false;  // the scan took as many cameras as it may
    std::vector<BralixModel> found_;
    QSet<QString> addresses_;
    std::function<void(const BralixModel&)> onFound_;
};

// The object texts of a reply: a "{" at depth 0 opens one, the "}" that brings the depth back to 0
// closes it. Braces inside JSON strings (escapes respected) do not count, text outside objects is
// ignored and the depth never drops below 0. At most maxObjects texts (negative: all).
QStringList splitReplyObjects(const QString& text, qsizetype maxObjects = -1);

}  // namespace zv

#pragma once

#include <vector>

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

#include "features/bralix/data/models/bralix_model.h"

namespace zv {

// One discovery scan: its own socket, its window and the cameras found, the first reply per
// address. Created on the heap and released with deleteLater, since its completion signal resumes
// the coroutine that owns it.
class BralixDiscoveryScan : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kProbe = "ZANTRI_SCAN";

    BralixDiscoveryScan(quint16 port, int windowMs);

    // Binds to the IPv4 wildcard address on a free port with broadcast sending on; throws when it
    // cannot.
    void open();
    // Sends the probe to each target; a failed send is logged and the next target goes on.
    void send(const QStringList& targets);
    // Starts the window; completed() follows when it ends or the socket closes.
    void listen();
    bool isCompleted() const { return completed_; }
    std::vector<BralixModel> takeFound() { return std::move(found_); }
    // Ends the window now; completed() follows as when it elapses.
    void endWindow() { complete(); }
    // Stops everything at once; nothing is emitted afterwards.
    void abandon();

    void handleDatagram(const QByteArray& bytes);

signals:
    void completed();

private:
    void complete();
    void readPending();

    QUdpSocket socket_;
    QTimer window_;
    quint16 port_;
    bool completed_ = false;
    std::vector<BralixModel> found_;
    QSet<QString> addresses_;
};

// The object texts of a reply: a "{" at depth 0 opens one, the "}" that brings the depth back to 0
// closes it. Braces inside JSON strings (escapes respected) do not count, text outside objects is
// ignored and the depth never drops below 0.
QStringList splitReplyObjects(const QString& text);

}  // namespace zv

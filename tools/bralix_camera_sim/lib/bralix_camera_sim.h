#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QObject>

#include "inference_events.h"
#include "sim_camera.h"
#include "sim_types.h"

class QUdpSocket;

namespace bralixsim {

// Simulated Bralix network cameras on loopback: each camera answers HTTP on its own 127.x
// address, one UDP responder answers discovery probes for all of them. Runs on the event loop of
// the thread that owns it (a test's, or the program's).
class BralixCameraSim : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kProbe = "ZANTRI_SCAN";

    explicit BralixCameraSim(QObject* parent = nullptr);
    ~BralixCameraSim() override;

    // Where the discovery responder listens (127.0.0.0/8 only); port 0 = a free port.
    void setUdpEndpoint(const QString& address, quint16 port);
    QString udpAddress() const { return udpAddress_; }
    quint16 udpPort() const;  // the bound port once started
    // Each camera answers for itself from its own address, one datagram each (default, as real
    // cameras do); or the responder answers for all of them, their objects back to back in one
    // datagram from its own address (a relay a careful client takes nothing from).
    void setUdpOnePerCamera(bool onePerCamera) { udpOnePerCamera_ = onePerCamera; }

    // An empty address takes the next unused one from 127.0.0.2 on; a state without a device name
    // becomes defaultCameraState(n); an empty MAC address is derived from the address. While the
    // simulation runs the camera starts at once; nullptr (and the reason) when it cannot.
    SimCamera* addCamera(CameraConfig config = {}, QString* error = nullptr);
    QList<SimCamera*> cameras() const { return cameras_; }
    SimCamera* camera(int index) const { return cameras_.value(index); }

    // Binds every camera and the responder, or nothing: an address outside 127.0.0.0/8 or a port
    // in use fails the whole start.
    bool start(QString* error = nullptr);
    void stop();
    bool isRunning() const { return running_; }

    // The reply objects the cameras would send for a probe now (compact JSON, one per camera that
    // answers discovery).
    QList<QByteArray> discoveryReplies() const;

    // The next probe is answered with exactly these datagrams (none for an empty list) instead of
    // the cameras' replies, sent from `from` (a 127.0.0.0/8 address; empty: the responder's). One
    // script per probe, in order.
    void queueUdpReply(const QList<QByteArray>& datagrams, const QString& from = {});
    // Queues a named script, built from the cameras' replies when its probe arrives and sent from
    // the first camera's address; false for an unknown name.
    bool queueUdpReplyPreset(const QString& name);
    int queuedUdpReplies() const { return int(udpScripts_.size()); }
    // Scripts for the discovery parser's hard cases, built from the current replies:
    // "text_between", "duplicate_ip", "missing_key", "brace_in_name", "bad_utf8", "none".
    static QStringList udpReplyPresetNames();
    std::optional<QList<QByteArray>> udpReplyPreset(const QString& name) const;

    const QList<UdpProbe>& udpProbes() const { return udpProbes_; }
    void clearUdpProbes() { udpProbes_.clear(); }

signals:
    void requestHandled(bralixsim::SimCamera* camera, const bralixsim::RequestRecord& record);
    void udpProbeHandled(const bralixsim::UdpProbe& probe);

private:
    void onDatagrams();
    QString nextFreeAddress() const;
    // A socket bound to `from` (the responder's own for its address) to answer from.
    QUdpSocket* replySocket(const QString& from);

    QList<SimCamera*> cameras_;
    QString udpAddress_ = "127.0.0.1";
    quint16 udpConfiguredPort_ = 0;
    bool udpOnePerCamera_ = true;
    QUdpSocket* udp_ = nullptr;
    QHash<QString, QUdpSocket*> replySockets_;  // by the address they answer from
    bool running_ = false;
    struct UdpScript {
        QString preset;  // empty: the datagrams as given
        QList<QByteArray> datagrams;
        QString from;
    };
    QList<UdpScript> udpScripts_;
    QList<UdpProbe> udpProbes_;
};

}  // namespace bralixsim

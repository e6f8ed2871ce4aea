/*
 * Simulates a set of network cameras on loopback addresses together with the UDP responder through
 * which they are discovered. Cameras can be added before or after start(), which binds the
 * responder and then starts each camera, or leaves nothing running if one step fails. A datagram
 * that matches the probe is answered from the next queued script if there is one, otherwise from
 * the current state of the discoverable cameras. Each datagram received is recorded and signalled,
 * whether or not it was answered.
 */
#include "bralix_camera_sim.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <nlohmann/json.hpp>

namespace bralixsim {

using Json = nlohmann::ordered_json;

namespace {

// The ordered JSON type keeps the keys in the order they are set here, so that is their order on
// the wire. State and port are read at the time of the reply, so later changes to a camera show up
// in the next one.
Json replyObject(const SimCamera& camera) {
    Json j = Json::object();
    j["ip"] = camera.address().toStdString();
    j["device_name"] = camera.state().deviceName.toStdString();
    j["mac"] = camera.state().mac.toStdString();
    j["initialized"] = camera.state().initialized;
    j["port"] = camera.httpPort();
    return j;
}

QByteArray dump(const Json& j) { return QByteArray::fromStdString(j.dump()); }

QString macFor(const QString& address) {
    const quint32 ip = QHostAddress(address).toIPv4Address();
    return QString("02:00:%1:%2:%3:%4")
        .arg((ip >> 24) & 0xFF, 2, 16, QChar('0'))
        .arg((ip >> 16) & 0xFF, 2, 16, QChar('0'))
        .arg((ip >> 8) & 0xFF, 2, 16, QChar('0'))
        .arg(ip & 0xFF, 2, 16, QChar('0'));
}

}  // namespace

BralixCameraSim::BralixCameraSim(QObject* parent) : QObject(parent) {}

// Stops everything while the members still exist; the cameras themselves are child objects and are
// deleted afterwards by QObject.
BralixCameraSim::~BralixCameraSim() { stop(); }

// Takes effect at the next start() and does not move a bound socket. Call it while stopped,
// because stop() stores the running socket's port over the one set here.
void BralixCameraSim::setUdpEndpoint(const QString& address, quint16 port) {
    udpAddress_ = address;
    udpConfiguredPort_ = port;
}

// With port 0 configured the system picks one, so the real number is known only from the bound
// socket.
quint16 BralixCameraSim::udpPort() const { return udp_ ? udp_->localPort() : udpConfiguredPort_; }

QString BralixCameraSim::nextFreeAddress() const {
    for (quint32 ip = 0x7F000002u; ip < 0x7FFFFFFFu; ++ip) {
        if ((ip & 0xFF) == 0 || (ip & 0xFF) == 0xFF) continue;
        const QString text = QHostAddress(ip).toString();
        bool used = false;
        for (const SimCamera* c : cameras_) used = used || c->address() == text;
        if (!used) return text;
    }
    return {};
}

SimCamera* BralixCameraSim::addCamera(CameraConfig config, QString* error) {
    if (config.address.isEmpty()) config.address = nextFreeAddress();
    // Without a device name the whole state is replaced by the numbered default, so other state
    // fields given by the caller are kept only together with a name.
    if (config.state.deviceName.isEmpty()) config.state = defaultCameraState(int(cameras_.size()) + 1);
    // Comes after the two steps above because it needs the final address and must fill a MAC that
    // the default state left empty.
    if (config.state.mac.isEmpty() && isLoopbackAddress(config.address))
        config.state.mac = macFor(config.address);
    auto* camera = new SimCamera(config, this);
    connect(camera, &SimCamera::requestHandled, this,
            [this, camera](const RequestRecord& record) { emit requestHandled(camera, record); });
    // While the simulator runs, a new camera must start at once, and one that cannot is deleted
    // before it enters the list. Otherwise start() starts it later and reports its errors then.
    if (running_ && !camera->start(error)) {
        delete camera;
        return nullptr;
    }
    cameras_.append(camera);
    return camera;
}

bool BralixCameraSim::start(QString* error) {
    if (running_) return true;
    // Every address is checked before anything binds.
    if (!isLoopbackAddress(udpAddress_)) {
        if (error)
            *error = QString("Refusing %1: the discovery responder binds only 127.0.0.0/8 addresses")
                         .arg(udpAddress_);
        return false;
    }
    for (const SimCamera* camera : cameras_) {
        if (!isLoopbackAddress(camera->address())) {
            if (error) {
                *error = QString("Refusing %1: the simulated camera binds only 127.0.0.0/8 addresses")
                             .arg(camera->address());
            }
            return false;
        }
    }
    udp_ = new QUdpSocket(this);
    // DontShareAddress makes the bind fail if the port is taken, instead of sharing it with
    // another socket that could receive the probes.
    if (!udp_->bind(QHostAddress(udpAddress_), udpConfiguredPort_, QAbstractSocket::DontShareAddress)) {
        if (error)
            *error = QString("Cannot bind UDP %1:%2: %3")
                         .arg(udpAddress_)
                         .arg(udpConfiguredPort_)
                         .arg(udp_->errorString());
        // The error text above is read before the socket goes. The pointer is then cleared because
        // udpPort() and onDatagrams() take a non-null one as bound.
        delete udp_;
        udp_ = nullptr;
        return false;
    }
    connect(udp_, &QUdpSocket::readyRead, this, &BralixCameraSim::onDatagrams);
    for (SimCamera* camera : cameras_) {
        if (!camera->start(error)) {
            // Stops the cameras already started; the loop also reaches those that never were, so
            // SimCamera::stop() has to accept that.
            for (SimCamera* c : cameras_) c->stop();
            delete udp_;
            udp_ = nullptr;
            return false;
        }
    }
    running_ = true;
    return true;
}

void BralixCameraSim::stop() {
    for (SimCamera* camera : cameras_) camera->stop();
    qDeleteAll(replySockets_);
    replySockets_.clear();
    if (udp_) {
        // Keeps the port in use, so a later start() binds the same one even if the system chose it
        // the first time. Queued scripts and recorded probes also outlast a stop.
        udpConfiguredPort_ = udp_->localPort();
        delete udp_;
        udp_ = nullptr;
    }
    running_ = false;
}

QList<QByteArray> BralixCameraSim::discoveryReplies() const {
    QList<QByteArray> replies;
    for (const SimCamera* camera : cameras_) {
        if (camera->state().discoverable) replies << dump(replyObject(*camera));
    }
    return replies;
}

// Scripts are used in the order queued, one per matching probe. An empty list uses up a probe
// without sending anything, and an empty from means the responder's own socket.
void BralixCameraSim::queueUdpReply(const QList<QByteArray>& datagrams, const QString& from) {
    udpScripts_.append({{}, datagrams, from});
}

bool BralixCameraSim::queueUdpReplyPreset(const QString& name) {
    if (!udpReplyPresetNames().contains(name)) return false;
    // Only the name is stored. The bytes are built when the probe arrives, from the cameras as
    // they are then.
    udpScripts_.append({name, {}, {}});
    return true;
}

// Returns the socket that sends from the given address, or null if the address is not loopback or
// cannot be bound; the caller then skips that datagram. New sockets take a port chosen by the
// system and are kept until stop().
QUdpSocket* BralixCameraSim::replySocket(const QString& from) {
    if (from.isEmpty() || from == udpAddress_) return udp_;
    if (!isLoopbackAddress(from)) return nullptr;
    if (QUdpSocket* known = replySockets_.value(from)) return known;
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress(from), 0)) {
        qWarning("bralix_camera_sim: cannot answer from %s: %s", qPrintable(from),
                 qPrintable(socket->errorString()));
        delete socket;
        return nullptr;
    }
    replySockets_.insert(from, socket);
    return socket;
}

// A name added here needs its own branch in udpReplyPreset(), whose last case has no test of the
// name and would otherwise produce the bad_utf8 bytes for it.
QStringList BralixCameraSim::udpReplyPresetNames() {
    return {"text_between", "duplicate_ip", "missing_key", "brace_in_name", "bad_utf8", "none"};
}

std::optional<QList<QByteArray>> BralixCameraSim::udpReplyPreset(const QString& name) const {
    QList<Json> objects;
    for (const SimCamera* camera : cameras_) {
        if (camera->state().discoverable) objects << replyObject(*camera);
    }
    if (name == "none") return QList<QByteArray>{};
    if (!udpReplyPresetNames().contains(name)) return std::nullopt;
    // The code below takes the first object, which requires a list that is not empty.
    if (objects.isEmpty()) return QList<QByteArray>{};
    QByteArray all;
    for (const Json& o : objects) all += dump(o);
    const Json& first = objects.first();
    if (name == "text_between") {
        QByteArray bytes = "reply:";
        for (const Json& o : objects) bytes += dump(o) + "\n-- next --\n";
        return QList<QByteArray>{bytes + "end"};
    }
    if (name == "duplicate_ip") {
        // The copy keeps the ip and changes the name, so a reader's result shows which of the two
        // replies it used.
        Json copy = first;
        copy["device_name"] = first["device_name"].get<std::string>() + " (second reply)";
        return QList<QByteArray>{all + dump(copy)};
    }
    if (name == "missing_key") {
        // The first camera appears twice: once without its port, then complete among the rest.
        Json partial = first;
        partial.erase("port");
        return QList<QByteArray>{dump(partial) + all};
    }
    if (name == "brace_in_name") {
        Json braced = first;
        // The brace lies inside a string, so a reader that finds the end of an object by counting
        // braces alone stops too early.
        braced["device_name"] = "Cam } one";
        return QList<QByteArray>{dump(braced) + all};
    }
    // bad_utf8: the whole datagram is unreadable for a strict decoder.
    Json marked = first;
    marked["device_name"] = "@@NAME@@";
    QByteArray bytes = dump(marked);
    // The invalid bytes are put in after dumping, because the JSON library's dump() throws on text
    // that is not UTF-8.
    bytes.replace("@@NAME@@", "Cam \xff\xfe");
    return QList<QByteArray>{bytes + all};
}

void BralixCameraSim::onDatagrams() {
    // Empties the whole queue in one go. The pointer is tested on each pass because a slot
    // connected to udpProbeHandled may call stop(), which clears it.
    while (udp_ && udp_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udp_->receiveDatagram();
        UdpProbe probe;
        probe.sender = datagram.senderAddress().toString();
        probe.senderPort = quint16(datagram.senderPort());
        probe.payload = datagram.data();
        // Replies go back to the sender only, and only on loopback.
        if (probe.payload == kProbe && isLoopbackAddress(probe.sender) && probe.senderPort != 0) {
            QList<QPair<QByteArray, QString>> out;  // a datagram and the address it goes from
            if (!udpScripts_.isEmpty()) {
                // Taken only for a matching probe, so other datagrams do not use up a script.
                const UdpScript script = udpScripts_.takeFirst();
                QString from = script.from;
                QList<QByteArray> datagrams = script.datagrams;
                if (!script.preset.isEmpty()) {
                    datagrams = udpReplyPreset(script.preset).value_or(QList<QByteArray>{});
                    for (const SimCamera* camera : cameras_) {
                        if (!camera->state().discoverable) continue;
                        // A preset is sent from the first discoverable camera's address; with no
                        // such camera, from stays empty and the responder's socket is used.
                        from = camera->address();
                        break;
                    }
                }
                for (const QByteArray& d : datagrams) out.append({d, from});
            } else if (udpOnePerCamera_) {
                for (const SimCamera* camera : cameras_) {
                    if (camera->state().discoverable)
                        out.append({dump(replyObject(*camera)), camera->address()});
                }
            } else if (const QList<QByteArray> replies = discoveryReplies(); !replies.isEmpty()) {
                // By default all objects go out in one datagram, back to back with no separator.
                // If no camera is discoverable, nothing is sent.
                out.append({replies.join(), QString()});
            }
            for (const auto& [bytes, from] : out) {
                QUdpSocket* socket = replySocket(from);
                if (!socket) continue;
                socket->writeDatagram(bytes, datagram.senderAddress(), probe.senderPort);
                // sent and sentFrom grow together, so equal positions belong to the same datagram;
                // skipped ones appear in neither.
                probe.sent.append(bytes);
                probe.sentFrom.append(socket->localAddress().toString());
            }
            // Means that the probe was recognised, not that anything was sent: with the preset
            // none it is true while sent stays empty.
            probe.answered = true;
        }
        udpProbes_.append(probe);
        emit udpProbeHandled(probe);
    }
}

}  // namespace bralixsim

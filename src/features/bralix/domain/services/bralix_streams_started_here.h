#pragma once

#include <QSet>
#include <QString>

namespace zv {

// The cameras, by address, whose stream this run started (it sent the start request) and has not
// seen stop since. A stream the camera already ran before the application took it over (for another
// client, or left by an earlier run) is not among them: whoever started it may still watch it, so
// the exit leaves it running.
class BralixStreamsStartedHere {
public:
    void noteStarted(const QString& ip) { ips_.insert(ip); }
    void noteStopped(const QString& ip) { ips_.remove(ip); }
    bool contains(const QString& ip) const { return ips_.contains(ip); }

private:
    QSet<QString> ips_;
};

}  // namespace zv

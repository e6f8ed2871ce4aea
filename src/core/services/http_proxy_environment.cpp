/*
 * Merges both spellings of the no-proxy variable behind the loopback entries and writes the joined
 * list back to each.
 */
#include "core/services/http_proxy_environment.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace zv {

void sendLoopbackDirect() {
    QList<QByteArray> direct{QByteArray(kLoopbackNoProxy)};
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const QByteArray given = qgetenv(name).trimmed();
        // Whole values are compared, not their entries: "a" and "a,b" together add "a,a,b".
        if (!given.isEmpty() && !direct.contains(given)) direct << given;
    }
    const QByteArray joined = direct.join(',');
    for (const char* name : {"no_proxy", "NO_PROXY"}) qputenv(name, joined);
}

}  // namespace zv

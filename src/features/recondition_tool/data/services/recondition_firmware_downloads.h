#pragma once

#include <memory>

#include <QList>
#include <QObject>

#include "core/async/cancel_token.h"

namespace zv {

// The catalogue downloads the recondition has under way, so that the screen can offer to cancel
// them. A cancelled download fails the phase that needed it (no bundled fallback): nothing is
// flashed and nothing of the download stays. UI thread only.
class ReconditionFirmwareDownloads : public QObject {
    Q_OBJECT
public:
    // A download starts: its token stays registered until end().
    std::shared_ptr<CancelToken> begin();
    void end(const std::shared_ptr<CancelToken>& download);
    bool isDownloading() const { return !active_.isEmpty(); }
    // Cancels every download under way.
    void cancel();

signals:
    void changed();

private:
    // shared: each token with the running download it can end.
    QList<std::shared_ptr<CancelToken>> active_;
};

}  // namespace zv

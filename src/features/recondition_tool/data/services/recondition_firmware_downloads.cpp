#include "features/recondition_tool/data/services/recondition_firmware_downloads.h"

namespace zv {

std::shared_ptr<CancelToken> ReconditionFirmwareDownloads::begin() {
    auto download = std::make_shared<CancelToken>();
    active_.append(download);
    emit changed();
    return download;
}

void ReconditionFirmwareDownloads::end(const std::shared_ptr<CancelToken>& download) {
    if (active_.removeAll(download) > 0) emit changed();
}

void ReconditionFirmwareDownloads::cancel() {
    // A copy: a cancelled download may end (and leave the list) while the loop runs.
    const QList<std::shared_ptr<CancelToken>> running = active_;
    for (const auto& download : running) download->cancel();
}

}  // namespace zv

#pragma once

#include <memory>

#include <QMap>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/domain/entities/driver_install_plan.h"

namespace zv {

class CancelToken;
class OnlineDriverPackageDownloader;
class OnlineDriverPackageExtractor;

// Turns an installable resolution into an install plan: download and check the package, unpack it,
// find its installer script and build the installer's arguments. Any failure ends the preparation
// and removes what it had written.
class PrepareDriverInstallPackage {
public:
    PrepareDriverInstallPackage(const OnlineDriverPackageDownloader& downloader,
                                const OnlineDriverPackageExtractor& extractor)
        : downloader_(downloader), extractor_(extractor) {}

    // Cancelling cancel ends the download (the only long step) and removes what it wrote.
    QCoro::Task<DriverInstallPlan> operator()(DriverResolution resolution, QMap<QString, QString> userChoices,
                                              std::shared_ptr<const CancelToken> cancel = {}) const;

private:
    const OnlineDriverPackageDownloader& downloader_;
    const OnlineDriverPackageExtractor& extractor_;
};

}  // namespace zv

#pragma once

#include <QMap>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/domain/entities/driver_install_plan.h"

namespace zv {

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

    QCoro::Task<DriverInstallPlan> operator()(DriverResolution resolution,
                                              QMap<QString, QString> userChoices) const;

private:
    const OnlineDriverPackageDownloader& downloader_;
    const OnlineDriverPackageExtractor& extractor_;
};

}  // namespace zv

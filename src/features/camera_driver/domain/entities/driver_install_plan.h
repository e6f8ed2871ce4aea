#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "features/camera_driver/domain/entities/driver_resolution.h"

namespace zv {

// A downloaded, verified and unpacked driver package, ready for its installer. The plan owns the
// two private work folders: they go, with everything in them, when the plan does.
struct DriverInstallPlan {
    DriverPackageArtifact artifact;
    DriverInstallerContract contract;
    QString packageFile;
    QString extractDirectory;
    QString scriptFile;
    QStringList installerArguments;

    std::unique_ptr<QTemporaryDir> downloadFolder;
    std::unique_ptr<QTemporaryDir> extractFolder;

    bool operator==(const DriverInstallPlan& o) const {
        return artifact == o.artifact && contract == o.contract && packageFile == o.packageFile &&
               extractDirectory == o.extractDirectory && scriptFile == o.scriptFile &&
               installerArguments == o.installerArguments;
    }
};

}  // namespace zv

/*
 * Prepares an installation in a fixed order: download, extraction, script lookup, argument
 * building. Each step feeds the next through local values, and the plan is filled only once both
 * awaits have succeeded. An exception from any step leaves through the task, so the caller gets a
 * whole plan or none.
 */
#include "features/camera_driver/domain/usecases/prepare_driver_install_package.h"

#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include "core/async/cancel_token.h"
#include "core/errors/app_errors.h"
#include "features/camera_driver/data/services/online_driver_package_downloader.h"
#include "features/camera_driver/data/services/online_driver_package_extractor.h"
#include "features/camera_driver/domain/services/online_driver_installer_args.h"

namespace zv {

QCoro::Task<DriverInstallPlan> PrepareDriverInstallPackage::operator()(
    DriverResolution resolution, QMap<QString, QString> userChoices,
    std::shared_ptr<const CancelToken> cancel) const {
    // The optionals dereferenced below, the package, the installer and its script path, rely on
    // this check, so it has to come first.
    if (!resolution.canInstall()) throw StateError(QStringLiteral("Driver resolution is not installable."));
    const DriverPackageArtifact artifact = *resolution.artifacts.driverPackage;
    const DriverInstallerContract contract = *resolution.installer;

    // The token is moved into the download, so nothing after this step reacts to a cancel.
    auto downloading = downloader_.download(artifact, std::move(cancel));
    DownloadedDriverPackage downloaded = co_await std::move(downloading);
    const QString packageFile = downloaded.file;
    auto extracting = extractor_.extract(packageFile);
    ExtractedDriverPackage extracted = co_await std::move(extracting);

    DriverInstallPlan plan;
    plan.artifact = artifact;
    plan.contract = contract;
    plan.packageFile = downloaded.file;
    plan.extractDirectory = extracted.root;
    plan.scriptFile = OnlineDriverPackageExtractor::resolvePackageScript(
        extracted.root, *contract.packageScriptPath, QFileInfo(downloaded.file).fileName());
    plan.installerArguments = OnlineDriverInstallerArgs::build(contract, userChoices);
    // The folder handles move last: if the script lookup or the arguments throw, they still belong
    // to the locals and go with them. From here the plan owns them.
    plan.downloadFolder = std::move(downloaded.folder);
    plan.extractFolder = std::move(extracted.folder);
    co_return std::move(plan);
}

}  // namespace zv

// Fake services and catalogs for the online driver dialog's controller: every call is recorded and
// any kind of call can be held until the test lets it go.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include <QDir>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "core/async/cancel_token.h"
#include "core/errors/app_errors.h"
#include "features/camera_driver/domain/exceptions/driver_installer_exceptions.h"
#include "features/camera_driver/domain/exceptions/online_driver_package_exceptions.h"
#include "features/camera_driver/presentation/providers/online_driver_dialog_notifier.h"
#include "support/hanging_answer.h"

// GoogleTest finds PrintTo through the namespace of the argument, and QString is in the global
// one, so this has to stay outside zv::test. It makes failure messages show the text itself.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace zv::test {

// Holds calls while `hold` is set; open(i) lets the i-th held call go on. Calls still held when the
// gate goes fail, so no coroutine stays suspended after a test.
class CallGate {
public:
    // Looked at when a call enters pass(). Clearing it later lets new calls through but does not
    // free those already held; they need open().
    bool hold = false;

    CallGate() = default;
    // A copy would share the held calls, and the destructor of either gate would then make the
    // other's calls fail.
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;
    ~CallGate() {
        // opened stays false for calls that were not let go, so they wake up in pass() and throw.
        for (const auto& h : held_) h->answer.release();
    }

    QCoro::Task<> pass() {
        if (!hold) co_return;
        // Shared between the list and the waiting coroutine, so it outlives the gate. After the
        // wait pass() reads `held` and no member, which is what lets it finish when the gate is
        // being destroyed.
        auto held = std::make_shared<Held>();
        held_.push_back(held);
        auto waiting = held->answer.wait();
        co_await waiting;
        if (!held->opened) throw PlainException(QStringLiteral("the test ended"));
    }
    void open(std::size_t index) {
        // A copy and not a reference: the release may resume code that holds another call, and
        // growing the list would move its elements. at() throws when no call with that index was
        // held.
        const std::shared_ptr<Held> held = held_.at(index);
        // Set before the release, because a call that resumes with opened still false takes it for
        // the end of the test.
        held->opened = true;
        held->answer.release();
    }
    // Counts the calls held so far, including those already opened, since entries are not removed.
    // Indexes thus stay stable: after open(0), the next held call is number 1.
    int held() const { return static_cast<int>(held_.size()); }

private:
    struct Held {
        HangingAnswer answer;
        bool opened = false;
    };
    std::vector<std::shared_ptr<Held>> held_;
};

inline QString onlineDriverPhaseName(OnlineDriverDialogPhase p) {
    // Indexed by the numeric value of the phase, without a range check, so the order and number of
    // names must match the enum.
    static const char* names[] = {"loading",    "ready",   "resolving", "preparing",
                                  "installing", "success", "failure"};
    return QString::fromLatin1(names[static_cast<int>(p)]);
}

inline DriverCatalogOption catalogOption(const QString& profile, const QString& module, const QString& label,
                                         const QString& interfaceLabel = {}, bool isDefault = false) {
    DriverCatalogOption o;
    o.driverProfileId = profile;
    o.cameraModule = module;
    o.cameraModuleLabel = label;
    o.interfaceType = QStringLiteral("mipi_csi2");
    o.interfaceLabel = interfaceLabel;
    o.isDefault = isDefault;
    return o;
}

// Developer kits (Orin Nano: KROA with an interface label, KROB; a model without options), and a
// category without models.
inline DriverCatalog nvidiaCatalog() {
    DriverCatalog c;
    c.catalogRevision = QStringLiteral("r1");
    c.family.id = QStringLiteral("nvidia");
    DriverCatalogCategory kits{QStringLiteral("kits"), QStringLiteral("Developer kits"), {}};
    // The first option has an interface label and the second has none, so both forms of a module's
    // text can occur.
    kits.models.push_back({QStringLiteral("orin-nano"),
                           QStringLiteral("Orin Nano"),
                           {},
                           {catalogOption("nano-kroa", "KROA-AR0144-C", "KROA AR0144", "MIPI CSI-2"),
                            catalogOption("nano-krob", "KROB-AR0144-C", "KROB AR0144")}});
    kits.models.push_back({QStringLiteral("bare"), QStringLiteral("Bare board"), {}, {}});
    c.family.categories.push_back(kits);
    c.family.categories.push_back({QStringLiteral("empty"), QStringLiteral("Empty category"), {}});
    return c;
}

inline DriverCatalog raspberryPiCatalog() {
    DriverCatalog c;
    c.family.id = QStringLiteral("raspberry-pi");
    DriverCatalogCategory boards{QStringLiteral("boards"), QStringLiteral("Raspberry Pi boards"), {}};
    // Both boards offer the same modules under different profile ids. A request for pi4-kroa or
    // pi5-kroa therefore shows which board was selected.
    boards.models.push_back(
        {QStringLiteral("pi4"),
         QStringLiteral("Raspberry Pi 4"),
         {},
         {catalogOption("pi4-kroa", "kroa", "KROA", "CSI"), catalogOption("pi4-krob", "krob", "KROB")}});
    boards.models.push_back(
        {QStringLiteral("pi5"),
         QStringLiteral("Raspberry Pi 5"),
         {},
         {catalogOption("pi5-kroa", "kroa", "KROA", "CSI"), catalogOption("pi5-krob", "krob", "KROB")}});
    c.family.categories.push_back(boards);
    return c;
}

// piBoard is left out for a board that is not a Raspberry Pi; the platform counts as detected in
// either case.
inline DriverEnvironment boardEnvironment(OnlineDriverFamily family,
                                          std::optional<QString> piBoard = std::nullopt,
                                          bool developerDemo = false) {
    DriverEnvironment e;
    e.family = family;
    e.platformDetected = true;
    e.developerDemo = developerDemo;
    e.raspberryPiBoardFamily = std::move(piBoard);
    e.rawEnvironment = {{QStringLiteral("architecture"), QStringLiteral("aarch64")}};
    return e;
}

inline DriverResolution installableResolution(const QString& profile) {
    DriverResolution r;
    r.supported = true;
    r.supportLevel = QStringLiteral("supported");
    DriverPackageArtifact a;
    // The profile becomes the file name, so nano-kroa asks for nano-kroa.tar.gz and the package
    // can be traced to its option.
    a.url = QStringLiteral("http://127.0.0.1:9/driver-packages/") + profile + QStringLiteral(".tar.gz");
    a.sha256 = QStringLiteral("ab12");
    r.artifacts.driverPackage = a;
    DriverInstallerContract contract;
    contract.runner = QStringLiteral("bash_pkexec");
    contract.scriptSource = QStringLiteral("package");
    contract.packageScriptPath = QStringLiteral("install.sh");
    r.installer = contract;
    r.resolvedSelection = DriverJsonObject();
    r.catalogRevision = profile;  // tells answers apart
    return r;
}

// Calls are recorded before they wait at their gate, so a test sees them while they are held. Most
// answers and errors are copied before the wait too: a call answers with what was set when it was
// made, and a later change affects later calls. The family argument is ignored, so a test for
// another family sets both env and catalog.
class FakeOnlineDriverServices : public OnlineDriverDialogServices {
public:
    QCoro::Task<DriverEnvironment> environment(OnlineDriverFamily) override {
        ++environmentCalls;
        const std::optional<QString> error = environmentError;
        const DriverEnvironment answer = env;
        auto gate = environmentGate.pass();
        co_await std::move(gate);
        if (error) throw PlainException(*error);
        co_return answer;
    }
    QCoro::Task<DriverCatalog> loadCatalog(OnlineDriverFamily) override {
        const std::optional<QString> error = catalogError;
        const DriverCatalog answer = catalog;
        auto gate = catalogGate.pass();
        co_await std::move(gate);
        if (error) throw PlainException(*error);
        co_return answer;
    }
    // Answers by driver profile: an error when resolveErrors names it, else an installable resolution.
    QCoro::Task<DriverResolution> resolve(DriverEnvironment, DriverResolutionSelection selection) override {
        resolveRequests.push_back(selection);
        // A selection without a profile is looked up under an empty name and, unless that has an
        // error, gets an installable answer as well.
        const QString profile = selection.driverProfileId.value_or(QString());
        const std::optional<QString> error = resolveErrors.contains(profile)
                                                 ? std::optional<QString>(resolveErrors.value(profile))
                                                 : std::nullopt;
        const DriverResolution answer = installableResolution(profile);
        auto gate = resolveGate.pass();
        co_await std::move(gate);
        if (error) throw PlainException(*error);
        co_return answer;
    }
    // A plan with a real private folder, so a test sees when the plan goes.
    // Cancelled while held at its gate: the download's own "cancelled" failure.
    QCoro::Task<DriverInstallPlan> prepare(DriverResolution resolution, QMap<QString, QString> options,
                                           std::shared_ptr<const CancelToken> cancel) override {
        prepareCalls.push_back(options);
        // Kept so a test can check whether the controller cancelled this very download.
        prepareCancel = cancel;
        const std::optional<QString> error = prepareError;
        auto gate = prepareGate.pass();
        co_await std::move(gate);
        // Checked after the gate and before prepareError, so a cancel made during the hold wins
        // over a configured error. The held call must still be opened for this to be reached.
        if (cancel && cancel->isCancelled())
            throw OnlineDriverPackageException(QStringLiteral("Driver package download cancelled."));
        if (error) throw PlainException(*error);
        DriverInstallPlan plan;
        plan.artifact = *resolution.artifacts.driverPackage;
        plan.contract = *resolution.installer;
        // A QTemporaryDir deletes its folder when it is destroyed, which ties the folder on disk
        // to the life of the plan.
        plan.downloadFolder = std::make_unique<QTemporaryDir>();
        plan.packageFile = plan.downloadFolder->filePath(QStringLiteral("driver.tar.gz"));
        plan.scriptFile = plan.downloadFolder->filePath(QStringLiteral("install.sh"));
        plan.extractDirectory = plan.downloadFolder->path();
        plan.installerArguments = {QStringLiteral("--non-interactive"), QStringLiteral("--profile"),
                                   QStringLiteral("x y")};
        // The path is noted before the plan is moved away, so a test can look for the folder once
        // the plan has gone.
        planFolders << plan.downloadFolder->path();
        co_return std::move(plan);
    }
    // Prints linesBefore, waits at the launch gate, prints linesAfter, then fails or succeeds.
    QCoro::Task<> launch(const DriverInstallPlan& plan, DriverInstallerLogCallback log) override {
        ++launchCalls;
        // Reads through downloadFolder without a check, so the plan must be one made by prepare().
        launchedPlanFolderExisted = QDir(plan.downloadFolder->path()).exists();
        const QStringList before = linesBefore;
        const QStringList after = linesAfter;
        const std::optional<ProcessException> error = launchError;
        for (const QString& line : before) log(driverInstallerStdoutEntry(line));
        auto gate = launchGate.pass();
        co_await std::move(gate);
        for (const QString& line : after) log(driverInstallerStdoutEntry(line));
        // Read after the gate, unlike launchError, so it can be set while the launch is held. If
        // both are set, the refusal is the one thrown.
        if (launchRefusal) throw *launchRefusal;
        if (error) throw *error;
    }
    QCoro::Task<> launchDemo(OnlineDriverDemoInstallRequest request,
                             DriverInstallerLogCallback log) override {
        demoRequests.push_back(request);
        const QStringList before = linesBefore;
        for (const QString& line : before) log(driverInstallerStdoutEntry(line));
        // Shares its gate with launch(), so indexes for open() count both kinds of call together.
        // linesAfter and the launch errors are not used here.
        auto gate = launchGate.pass();
        co_await std::move(gate);
    }

    DriverEnvironment env = boardEnvironment(OnlineDriverFamily::nvidia);
    std::optional<QString> environmentError;
    DriverCatalog catalog = nvidiaCatalog();
    std::optional<QString> catalogError;
    // Error texts by driver profile id; a profile that is not listed resolves.
    QMap<QString, QString> resolveErrors;
    std::optional<QString> prepareError;
    std::optional<ProcessException> launchError;
    std::optional<DriverInstallerNotRunException> launchRefusal;
    std::shared_ptr<const CancelToken> prepareCancel;
    QStringList linesBefore;
    QStringList linesAfter;

    int environmentCalls = 0;
    std::vector<DriverResolutionSelection> resolveRequests;
    std::vector<QMap<QString, QString>> prepareCalls;
    int launchCalls = 0;
    bool launchedPlanFolderExisted = false;
    QStringList planFolders;
    std::vector<OnlineDriverDemoInstallRequest> demoRequests;

    // Being declared last, the gates are destroyed first, so calls still held fail while the
    // fields above exist.
    CallGate environmentGate;
    CallGate catalogGate;
    CallGate resolveGate;
    CallGate prepareGate;
    CallGate launchGate;
};

}  // namespace zv::test

// property_probe: opens a camera as the main camera (a simulated one through the main session
// factory, or a Bralix camera with --bralix), then resets all its properties (--default), writes
// values (--set name=value, repeatable) and re-reads every property of the mode's set through the
// property use cases, printing each property's value, range and mode and every event.
// Usage: property_probe [--camera /dev/video0] [--bralix 127.0.0.2:8080] [--mode uvc|isp]
//                       [--set brightness=5]... [--default]   (ZANTRISDK_SIM_CONFIG selects the scenario)
#include <map>
#include <memory>
#include <optional>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "features/bralix/di/bralix_data_source_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/domain/entities/local_camera_capabilities.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/property_controls/data/repositories/property_repository_impl.h"
#include "features/property_controls/data/services/property_bulk_reset_service_impl.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/di/property_usecase_providers.h"
#include "features/property_controls/domain/events/property_events.h"
#include "features/property_controls/domain/services/property_control_property_set_resolver.h"
#include "features/property_controls/domain/usecases/get_property_usecase.h"
#include "features/property_controls/domain/usecases/refresh_property_controls_usecase.h"
#include "features/property_controls/domain/usecases/reset_property_controls_usecase.h"
#include "features/property_controls/domain/usecases/set_isp_exposure_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_isp_white_balance_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_property_value_usecase.h"
#include "features/property_controls/domain/usecases/set_uvc_exposure_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_uvc_white_balance_mode_usecase.h"

namespace {

using namespace zv;

// What the command line asks for, filled and checked by main before the event loop starts. When
// bralix has a value it replaces devicePath as the camera, and mode is then isp. writes keeps the
// order of the --set options, so a name given twice is written twice.
struct Options {
    QString devicePath = QStringLiteral("/dev/video0");
    std::optional<BralixPropertyTarget> bralix;
    ControlMode mode = ControlMode::isp;
    std::vector<std::pair<QString, int>> writes;
    bool resetAll = false;
};

QString rangeText(const Property& p) {
    auto n = [](const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("?"); };
    return QStringLiteral("%1..%2 step %3, default %4").arg(n(p.min), n(p.max), n(p.step), n(p.defaultValue));
}

// The identifier of the mode's family with this member name.
std::optional<PropertyIdentifier> identifierNamed(const QString& name, ControlMode mode) {
    // Names such as exposureMode occur in both families, so the mode decides which identifier a
    // name stands for.
    if (mode == ControlMode::uvc) {
        for (const UvcPropertyId id : allUvcPropertyIds()) {
            if (propertyIdName(id) == name) return PropertyIdentifier(id);
        }
    } else {
        for (const IspPropertyId id : allIspPropertyIds()) {
            if (propertyIdName(id) == name) return PropertyIdentifier(id);
        }
    }
    return std::nullopt;
}

// Opens the simulated camera at devicePath as the main camera; its control target.
QCoro::Task<CameraPropertyControlTarget> openLocal(ProviderContainer* container, Options options,
                                                   QTextStream* out) {
    auto& gateway = container->read(quorbelDeviceDatasourceProvider);
    auto discover = gateway.discoverDevices();
    const QStringList devices = co_await std::move(discover);
    // The match relies on a listed device ending with its path in parentheses, for example "CamA
    // (/dev/video0)". Including the closing parenthesis keeps /dev/video1 from matching
    // /dev/video10.
    const QString suffix = QStringLiteral(" (") + options.devicePath + QLatin1Char(')');
    int index = -1;
    for (int i = 0; i < devices.size(); ++i) {
        // With several matches the last one wins. The index is the position in the discovery list
        // and is passed on to the session factory.
        if (devices[i].endsWith(suffix)) index = i;
    }
    if (index < 0) throw PlainException(QStringLiteral("no camera at ") + options.devicePath);
    // Cuts the 14 characters of " (/dev/video0)" off "CamA (/dev/video0)", which leaves "CamA".
    const QString name = devices[index].chopped(suffix.size());
    auto acquire = container->read(localCameraMainSessionFactoryProvider)
                       .acquireMainSession({name, options.devicePath, index, devices[index]});
    MainLocalCameraSession main = co_await std::move(acquire);
    auto& store = container->read(localCameraMainSessionStoreProvider);
    // Leaves the session where run finds it at the end to release it.
    store.mainLocalSession = main;

    const LocalCameraSession& session = main.session();
    const bool supportsUvc = session.interfaceType != ZnCameraInterfaceType::mipiCsi2;
    CameraPropertyControlTarget target;
    target.cameraId = options.devicePath;
    target.displayName = main.camera().name();
    target.cameraType = CameraType::local;
    // Both conditions must hold, so a MIPI camera gets ISP mode even with --mode uvc. run takes
    // its mode from this field and not from the options.
    target.isUvcMode = supportsUvc && options.mode == ControlMode::uvc;
    target.isConnected = true;
    target.supportsControls = true;
    target.capabilities =
        LocalCameraCapabilities::fromName(main.camera().name()).toPropertyCapabilities(supportsUvc);
    target.localTarget = LocalCameraPropertyTarget{options.devicePath, main.camera().name(),
                                                   session.interfaceType, session.id};
    *out << "Camera: " << target.displayName << " (" << options.devicePath << "), session " << session.id
         << ", " << (target.isUvcMode ? "UVC" : "ISP") << " mode\n";
    if (options.mode == ControlMode::uvc && !supportsUvc)
        *out << "(a MIPI camera has no UVC properties: ISP mode)\n";
    co_return target;
}

// Fills the target from the address alone and contacts nothing, so isConnected is an assumption
// here and an unreachable camera can only show up in the operations that follow. capabilities and
// isUvcMode keep their defaults.
CameraPropertyControlTarget bralixTarget(const BralixPropertyTarget& endpoint, QTextStream& out) {
    CameraPropertyControlTarget target;
    target.cameraId = endpoint.host;
    target.displayName = QStringLiteral("Bralix (%1)").arg(endpoint.host);
    target.cameraType = CameraType::bralix;
    target.isConnected = true;
    target.supportsControls = true;
    target.bralixTarget = endpoint;
    out << "Camera: " << target.displayName << " port " << endpoint.port << ", ISP mode\n";
    return target;
}

// One value through the use case a control of that property would use.
QCoro::Task<> writeOne(ProviderContainer* container, CameraPropertyControlTarget controlTarget,
                       PropertyIdentifier id, int value) {
    const bool uvc = id.isUvc();
    const QString name = id.name();
    // The two mode properties have use cases of their own in each family, which take the value and
    // the whole control target and need no earlier read here.
    if (uvc && (name == QLatin1String("exposureMode") || name == QLatin1String("whiteBalanceMode"))) {
        auto change = name == QLatin1String("exposureMode")
                          ? container->read(setUvcExposureModeUseCaseProvider)(value, controlTarget)
                          : container->read(setUvcWhiteBalanceModeUseCaseProvider)(value, controlTarget);
        co_await std::move(change);
        co_return;
    }
    if (!uvc && (name == QLatin1String("exposureMode") || name == QLatin1String("whiteBalanceMode"))) {
        auto change = name == QLatin1String("exposureMode")
                          ? container->read(setExposureManualUseCaseProvider)(value, controlTarget)
                          : container->read(setWhiteBalanceModeUseCaseProvider)(value, controlTarget);
        co_await std::move(change);
        co_return;
    }
    const PropertyOperationTarget target = PropertyOperationTarget::fromPropertyTarget(controlTarget);
    // The write use case takes the current property along with the new value, so the property is
    // read first. If that read throws, nothing is written and run records the failure.
    auto read = container->read(getPropertyUseCaseProvider)(id, target);
    const Property current = co_await std::move(read);
    auto write = container->read(setPropertyValueUseCaseProvider)(current, id, target, value);
    co_await std::move(write);
}

// Lets the events published so far reach the printer, so that each result line follows its events.
QCoro::Task<> eventsDelivered() {
    auto pause = delay(0);
    co_await std::move(pause);
}

// Runs the steps in a fixed order: open, reset, writes, refresh, release. A camera that cannot be
// opened ends the run at once, while a failed reset or write is only counted, so the refresh still
// shows what state the camera is in. The coroutine keeps its own copy of the options; container
// and out are pointers and must outlive it.
QCoro::Task<int> run(ProviderContainer* container, Options options, QTextStream* out) {
    std::optional<CameraPropertyControlTarget> controlTarget;
    int failures = 0;
    try {
        if (options.bralix) {
            controlTarget = bralixTarget(*options.bralix, *out);
        } else {
            auto open = openLocal(container, options, out);
            controlTarget = co_await std::move(open);
        }
    } catch (const std::exception& e) {
        *out << "Cannot open the camera: " << errorText(e) << "\n";
        co_return 1;
    }

    if (options.resetAll) {
        // Carries the outcome out of the try block: co_await is not allowed inside a catch
        // handler, and the line is to be printed after the events of the reset.
        QString result;
        try {
            auto reset = container->read(resetPropertyControlsUseCaseProvider)(*controlTarget);
            const int count = co_await std::move(reset);
            result = QStringLiteral("Default: %1 properties").arg(count);
        } catch (const std::exception& e) {
            result = QStringLiteral("Default failed: ") + errorText(e);
            ++failures;
        }
        auto delivered = eventsDelivered();
        co_await std::move(delivered);
        *out << result << "\n";
    }
    // The mode in effect, which can differ from --mode: for a MIPI camera asked for uvc it is isp,
    // and the --set names are looked up among the ISP properties.
    const ControlMode mode = controlTarget->isUvcMode ? ControlMode::uvc : ControlMode::isp;
    for (const auto& [name, value] : options.writes) {
        const std::optional<PropertyIdentifier> id = identifierNamed(name, mode);
        if (!id) {
            *out << "Set " << name << ": no such " << controlModeText(mode) << " property\n";
            // A misspelt name costs the exit code but does not stop the remaining writes.
            ++failures;
            continue;
        }
        QString result = QStringLiteral("Set %1 = %2").arg(name).arg(value);
        try {
            auto write = writeOne(container, *controlTarget, *id, value);
            co_await std::move(write);
        } catch (const std::exception& e) {
            result += QStringLiteral(" failed: ") + errorText(e);
            ++failures;
        }
        auto delivered = eventsDelivered();
        co_await std::move(delivered);
        *out << result << "\n";
    }

    // Comes after the reset and the writes, so the values printed by its events show their effect.
    auto refresh = container->read(refreshPropertyControlsUseCaseProvider)(*controlTarget);
    const int read = co_await std::move(refresh);
    auto delivered = eventsDelivered();
    co_await std::move(delivered);
    const auto& ids = PropertyControlPropertySetResolver::propertiesFor(controlTarget->capabilities, mode);
    *out << "Refresh: " << read << " of " << ids.size() << " properties read\n";

    // Only openLocal acquires a session, so a Bralix run has nothing to release.
    if (!options.bralix) {
        auto& store = container->read(localCameraMainSessionStoreProvider);
        if (auto main = store.takeMainLocalSession()) {
            auto release =
                container->read(localCameraMainSessionFactoryProvider)
                    .releaseMainSession(main->session(), LocalCameraStreamStopReason::sessionReleased);
            co_await std::move(release);
        }
    }
    // Success needs both no failed step and a full refresh: with 12 properties in the set, 12 read
    // and one failed write give 1, and so do 11 read without a failure.
    co_return failures == 0 && read == static_cast<int>(ids.size()) ? 0 : 1;
}

// Waits for run, stores its result and then schedules the end of the event loop. The code is
// written before that, so main reads the final value after exec(). work is passed by value, so
// this coroutine owns the task it awaits.
QCoro::Task<> runAndQuit(QCoro::Task<int> work, int* code) {
    *code = co_await std::move(work);
    // Let the last events reach the printer first.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads, writes and resets camera properties through the property use cases."));
    parser.addHelpOption();
    const QCommandLineOption camera(QStringLiteral("camera"),
                                    QStringLiteral("Device path of the simulated camera."),
                                    QStringLiteral("path"), QStringLiteral("/dev/video0"));
    const QCommandLineOption bralix(QStringLiteral("bralix"), QStringLiteral("A Bralix camera instead."),
                                    QStringLiteral("ip:port"));
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("uvc or isp (default isp)."),
                                  QStringLiteral("mode"), QStringLiteral("isp"));
    const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("Write a value (repeatable)."),
                                 QStringLiteral("name=value"));
    const QCommandLineOption reset(QStringLiteral("default"), QStringLiteral("Reset all properties first."));
    parser.addOptions({camera, bralix, mode, set, reset});
    parser.process(app);

    QTextStream err(stderr);
    Options options;
    options.devicePath = parser.value(camera);
    options.resetAll = parser.isSet(reset);
    // Wrong arguments end with 2, which keeps them apart from the 1 of a failed run. An exception
    // from controlModeFromString counts as a wrong argument.
    try {
        options.mode = controlModeFromString(parser.value(mode));
    } catch (const std::exception& e) {
        err << errorText(e) << "\n";
        return 2;
    }
    if (parser.isSet(bralix)) {
        const QStringList parts = parser.value(bralix).split(QLatin1Char(':'));
        bool portOk = false;
        // value(1) yields an empty string when there is no colon, where parts[1] would be out of
        // range; toInt then sets portOk to false.
        const int port = parts.value(1).toInt(&portOk);
        // Exactly one colon is accepted, so an IPv6 address does not fit. Ports 1 to 65535 pass,
        // while 0 and 65536 are refused.
        if (parts.size() != 2 || !portOk || port <= 0 || port > 65535) {
            err << "--bralix takes <ip>:<port>\n";
            return 2;
        }
        options.bralix = BralixPropertyTarget{parts[0], port};
        // Overrides --mode, although that value has already had to be a valid one.
        options.mode = ControlMode::isp;
    }
    for (const QString& write : parser.values(set)) {
        const qsizetype eq = write.indexOf(QLatin1Char('='));
        bool ok = false;
        // Splits at the first equals sign: "brightness=-5" has it at 10, giving the name
        // "brightness" and the value -5. Without a sign eq is -1, and with nothing before it eq is
        // 0; both skip the parsing, leave ok false and are refused below, as is a value that is
        // not an integer.
        const int value = eq > 0 ? write.mid(eq + 1).toInt(&ok) : 0;
        if (!ok) {
            err << "--set takes <name>=<integer>: " << write << "\n";
            return 2;
        }
        options.writes.emplace_back(write.left(eq), value);
    }

    // The overrides are put in place before the first read below, so whatever is built from the
    // container already uses them.
    ProviderContainer container;
    // The probe leaves the user's stored preferences alone.
    container.overrideWith(preferenceStoreProvider,
                           std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
    if (options.bralix) {
        // A network camera needs no camera SDK: its paths are built without the SDK gateway.
        container.overrideFactory<PropertyRepository>(
            propertyRepositoryProvider, [](ProviderContainer& c) -> std::unique_ptr<PropertyRepository> {
                return std::make_unique<PropertyRepositoryImpl>(nullptr, nullptr,
                                                                c.read(bralixDataSourceProvider),
                                                                c.read(localPropertySessionResolverProvider));
            });
        container.overrideFactory<PropertyBulkResetService>(
            propertyBulkResetServiceProvider,
            [](ProviderContainer& c) -> std::unique_ptr<PropertyBulkResetService> {
                return std::make_unique<PropertyBulkResetServiceImpl>(
                    nullptr, c.read(bralixDataSourceProvider), c.read(localPropertySessionResolverProvider));
            });
    }

    QTextStream out(stdout);
    // Passed to both subscriptions as their object. It is declared after out, which the handlers
    // capture by reference, and so is destroyed before it.
    QObject printer;
    auto& bus = container.read(eventBusProvider);
    // Subscribes to the common base type and picks the details by the concrete event. An event of
    // another kind prints just its type name and property id.
    bus.on<PropertyEvent>(&printer, [&out](std::shared_ptr<const PropertyEvent> e) {
        out << "  event " << e->typeName() << " " << e->propertyId().name();
        if (auto retrieved = std::dynamic_pointer_cast<const PropertyRetrievedEvent>(e)) {
            const Property& p = retrieved->property();
            out << ": value " << (p.value ? QString::number(*p.value) : QStringLiteral("?")) << ", range "
                << rangeText(p) << ", mode " << (p.mode ? propertyModeName(*p.mode) : QStringLiteral("?"));
        } else if (auto reset = std::dynamic_pointer_cast<const PropertyResetEvent>(e)) {
            const Property& p = reset->property();
            out << ": value " << (p.value ? QString::number(*p.value) : QStringLiteral("?")) << ", mode "
                << (p.mode ? propertyModeName(*p.mode) : QStringLiteral("?"));
        } else if (auto changed = std::dynamic_pointer_cast<const PropertyValueChangedEvent>(e)) {
            out << ": value " << changed->value();
        } else if (auto failed = std::dynamic_pointer_cast<const PropertyOperationFailedEvent>(e)) {
            out << ": " << failed->operation() << " failed: " << failed->reason();
        }
        out << "\n";
        // Shows each event at once. The result lines that run writes can stay in the stream's
        // buffer until the next flush.
        out.flush();
    });
    bus.on<LocalCameraUnhealthyDetectedEvent>(
        &printer, [&out](std::shared_ptr<const LocalCameraUnhealthyDetectedEvent> e) {
            out << "  event " << e->typeName() << " " << e->devicePath() << ": " << e->operation() << ": "
                << e->reason() << "\n";
        });

    int code = 0;
    // Keeps the outer task beyond the timer callback that creates it; it is empty until the loop
    // has started.
    std::optional<QCoro::Task<>> running;
    QTimer::singleShot(0, &app, [&] {
        auto work = run(&container, options, &out);
        running.emplace(runAndQuit(std::move(work), &code));
    });
    app.exec();
    // Writes out the last result lines, such as the refresh count, which no later event may have
    // flushed.
    out.flush();
    return code;
}

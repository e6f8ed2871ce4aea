// camera_options: watches the camera options (local cameras of the simulated SDK, then Bralix cameras
// found by the background discovery) and prints the list whenever it changes. With --select IP it
// then selects that Bralix camera through the Bralix notifier and prints its entry; --stream also
// starts and stops its stream.
#include <cstdio>
#include <memory>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/presentation/providers/bralix_notifier.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"

namespace {

using namespace zv;

// Prints the list of selectable cameras as it changes and can then select one and run its stream
// briefly. The coroutine run prints the current list, listens for changes during a timed pause,
// and then drives the Bralix notifier, with printEntry showing the notifier's state after each
// step. main loads the SDK plug-in, hands it to the provider container and keeps the event loop
// going until run is done. The container must be gone before the plug-in host is shut down.
struct Request {
    int seconds = 12;
    QString select;
    bool stream = false;
};

void printEntry(QTextStream& out, const BralixState& state) {
    const auto entry = state.selectedDeviceState();
    if (!entry) {
        out << "no Bralix camera selected" << (state.error ? ": " + *state.error : QString()) << "\n";
        return;
    }
    const BralixEntity& d = entry->device;
    out << "selected " << d.displayName() << " port " << d.port() << (d.isConnected() ? " connected" : "")
        << (d.isStreaming() ? " streaming" : " not streaming") << "\n";
    // The chosen format is shown with the number of formats on offer, which counts as 0 when the
    // entry has no list.
    if (const auto& f = d.selectedStreamFormat()) {
        out << "  format " << f->resolutionString() << " @ " << f->framerate << " fps of "
            << (entry->streamFormats ? entry->streamFormats->size() : 0) << "\n";
    }
    if (const auto& c = d.selectedCodec()) {
        out << "  codec " << c->name << " of " << (entry->codecs ? entry->codecs->size() : 0) << "\n";
    }
    out << "  AI models " << entry->aiModels.size() << ", chosen "
        << (entry->selectedAiModel() ? entry->selectedAiModel()->name : QStringLiteral("none")) << "\n";
    if (const auto& s = d.streamStatus())
        out << "  RTSP " << s->rtspUrl.value_or(QStringLiteral("-")) << "\n";
}

QCoro::Task<int> run(ProviderContainer& container, QTextStream& out, Request request) {
    auto& names = container.read(crossFeatureCameraDisplayNameListProvider);
    auto& bralix = container.read(bralixProvider);
    // Kept in the coroutine's frame, so the token is held through the pause and the session steps
    // until run ends.
    WatchToken watch = names.watch();
    QObject printer;
    auto print = [&out](const QStringList& list) {
        out << list.size() << " camera(s)\n";
        for (const QString& name : list) out << "  " << name << "\n";
        out.flush();
    };
    // Printed once by hand so that the starting list appears even if no change ever follows.
    print(names.state());
    names.listen(&printer, [&print](const QStringList&, const QStringList& next) { print(next); });

    const int waitMs = request.seconds * 1000;
    auto pause = delay(waitMs);
    // Suspends without blocking the thread: the event loop goes on, and list changes are printed
    // during this wait.
    co_await std::move(pause);
    if (request.select.isEmpty()) co_return 0;

    auto selection = bralix.selectDeviceByIp(request.select);
    co_await std::move(selection);
    printEntry(out, bralix.state());
    // The result of the selection is read from the notifier's state; without a selected device the
    // run ends with 1, after printEntry has shown the state's error if there is one.
    if (!bralix.state().selectedDevice()) co_return 1;
    if (request.stream) {
        auto start = bralix.startStreamingSession(request.select, false);
        co_await std::move(start);
        // The state is fetched afresh for each print, so the entry is seen once after the start
        // and once after the stop.
        printEntry(out, bralix.state());
        auto stop = bralix.stopStreamingSession(request.select);
        co_await std::move(stop);
        printEntry(out, bralix.state());
    }
    co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the cameras to choose from (local cameras of the simulated SDK, then Bralix cameras of the\n"
        "background discovery) whenever the list changes. Discovery probes go where\n"
        "ZV_BRALIX_DISCOVERY_TARGETS and ZV_BRALIX_DISCOVERY_PORT say; ZANTRISDK_SIM_CONFIG names a\n"
        "scenario for the simulated SDK."));
    parser.addHelpOption();
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("How long to watch (default 12)."), QStringLiteral("n"),
                                     QStringLiteral("12"));
    const QCommandLineOption select(QStringLiteral("select"),
                                    QStringLiteral("Then select this Bralix camera and print its entry."),
                                    QStringLiteral("ip"));
    const QCommandLineOption stream(QStringLiteral("stream"),
                                    QStringLiteral("With --select: start and stop its stream."));
    parser.addOptions({seconds, select, stream});
    parser.process(app);
    // Filled by position, so the order must match the fields of Request: seconds, select, stream.
    const Request request{parser.value(seconds).toInt(), parser.value(select), parser.isSet(stream)};
    QTextStream out(stdout);

    auto host = std::make_shared<PluginHost>();
    QString error;
    if (!host->loadPlugin(QStringLiteral("zantrisdk"), &error)) {
        std::fprintf(stderr, "cannot load the camera SDK plug-in: %s\n", qPrintable(error));
        return 2;
    }

    // Starts as failure: if run throws, the assignment below does not happen and 1 is returned.
    int exitCode = 1;
    {
        // The block ends the container's life before host->shutdown(), so what it holds is
        // released while the plug-in is still loaded.
        ProviderContainer container;
        container.overrideWith(pluginHostProvider, host);
        // The user's own settings are left alone.
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        // The coroutine reaches its captures through this lambda object, so the lambda needs a
        // name and must live until the loop ends; calling a temporary one would leave them
        // dangling.
        auto main = [&]() -> QCoro::Task<> {
            try {
                exitCode = co_await run(container, out, request);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "failed: %s\n", qPrintable(errorText(e)));
            }
            // run starts before exec and may finish without suspending, for instance by throwing
            // early. A direct quit would then be lost, whereas the zero timer waits for the loop.
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        };
        auto task = main();
        app.exec();
    }
    host->shutdown();
    return exitCode;
}

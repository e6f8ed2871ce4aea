// bralix_http_demo: reads a Bralix camera through the application's HTTP data source and prints each
// answer (or the failure that the data source logged and passed on).
// Usage: bralix_http_demo [--address 127.0.0.2] [--port 8080] [--setting brightness [--value N]]
//                         [--upload package.zip]
// Start build/bin/bralix_camera_sim first; it listens on 127.0.0.2:8080 by default.
#include <functional>
#include <memory>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/services/http_client.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"

namespace {

using namespace zv;
using Json = nlohmann::ordered_json;

// Queries one camera step by step and reports each answer. main starts runAndQuit from inside the
// event loop; it awaits run, which passes each data source call to show, and show prints the
// result through the matching text overload or prints the failure. run counts the failures and
// turns them into the exit code, which runAndQuit stores before it ends the loop. The text
// overloads must stand above show: for these types the template finds just those declared before
// it.
QString text(const Json& j) { return QString::fromStdString(j.dump()); }
QString text(const std::vector<Json>& list) { return text(Json(list)); }
QString text(int v) { return QString::number(v); }
QString text(const IspSettingDto& d) { return text(d.toJson()); }
QString text(const IspSettingRangeDto& d) { return text(d.toJson()); }
QString text(const OspProfileFlagDto& d) { return text(d.toJson()); }

// Parsed command line. An empty setting or upload skips that step, and value is optional so that
// writing 0 differs from writing nothing.
struct Options {
    QString address;
    int port = 8080;
    QString setting;
    std::optional<int> value;
    QString upload;
};

// Prints one operation's result; a failure is printed and counted, and the run goes on.
template <class T>
QCoro::Task<bool> show(QTextStream& out, const char* label, QCoro::Task<T> task) {
    try {
        // Awaiting the task rethrows what the operation threw, so both outcomes are handled here
        // and the caller sees a bool.
        const T value = co_await std::move(task);
        out << label << ": " << text(value) << "\n";
        co_return true;
    } catch (const std::exception& e) {
        out << label << " FAILED: " << errorText(e) << "\n";
        co_return false;
    }
}

// Takes the options by value because the coroutine outlives the call that starts it; a refers to
// the copy in its own frame. source and out are references and must live until the task ends.
QCoro::Task<int> run(BralixRemoteDataSource& source, Options o, QTextStream& out) {
    int failures = 0;
    auto count = [&failures](bool ok) { failures += ok ? 0 : 1; };
    const QString& a = o.address;
    {
        // QCoro tasks start when they are created, so the request is already under way here.
        // Awaiting it before the next block keeps the requests one at a time and the output in
        // this order.
        auto t = show(out, "system status", source.getSystemStatus(a, o.port));
        count(co_await std::move(t));
    }
    {
        auto t = show(out, "codecs", source.getCodecs(a, o.port));
        count(co_await std::move(t));
    }
    {
        auto t = show(out, "stream formats", source.getStreamFormats(a, o.port));
        count(co_await std::move(t));
    }
    {
        auto t = show(out, "stream status", source.getStreamStatus(a, o.port));
        count(co_await std::move(t));
    }
    {
        auto t = show(out, "AI models", source.getAIModels(a, o.port));
        count(co_await std::move(t));
    }
    {
        auto t = show(out, "current gain", source.getCurrentGain(a, o.port));
        count(co_await std::move(t));
    }
    {
        auto t = show(out, "current exposure", source.getCurrentExposure(a, o.port));
        count(co_await std::move(t));
    }
    {
        auto t = show(out, "OSP profile flag", source.getOSPProfileFlag(a, o.port));
        count(co_await std::move(t));
    }
    // The setting and its range are read before a value is written, so the output shows the old
    // value first. A --value without --setting has no effect.
    if (!o.setting.isEmpty()) {
        {
            auto t = show(out, "setting", source.getIspSetting(a, o.port, o.setting));
            count(co_await std::move(t));
        }
        {
            auto t = show(out, "setting range", source.getIspSettingRange(a, o.port, o.setting));
            count(co_await std::move(t));
        }
        if (o.value) {
            auto t = show(out, "setting written", source.updateIspSetting(a, o.port, o.setting, *o.value));
            count(co_await std::move(t));
        }
    }
    if (!o.upload.isEmpty()) {
        auto t = show(out, "uploaded model", source.uploadAIModelPackage(a, o.port, o.upload));
        count(co_await std::move(t));
    }
    // One failure or several give the same exit code 1; two failed reads, for example, make
    // failures 2 and the result 1.
    co_return failures == 0 ? 0 : 1;
}

QCoro::Task<> runAndQuit(BralixRemoteDataSource& source, Options o, QTextStream& out, int& code) {
    auto t = run(source, std::move(o), out);
    code = co_await std::move(t);
    // The stream buffers its text, so it is flushed before the loop is told to end.
    out.flush();
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads a Bralix camera through the application's HTTP data source and prints each answer (or "
        "the failure). Start build/bin/bralix_camera_sim first; it listens on 127.0.0.2:8080."));
    parser.addHelpOption();
    parser.addOption({"address", "Camera address.", "ip", "127.0.0.2"});
    parser.addOption({"port", "Camera HTTP port.", "port", "8080"});
    parser.addOption({"setting", "Image setting to read.", "name"});
    parser.addOption({"value", "Value to write to the setting.", "n"});
    parser.addOption({"upload", "AI model package to upload.", "file"});
    parser.process(app);

    Options o;
    o.address = parser.value("address");
    o.port = parser.value("port").toInt();
    o.setting = parser.value("setting");
    // isSet is asked because toInt also gives 0 for an absent option, which would turn a plain
    // read into a write of 0.
    if (parser.isSet("value")) o.value = parser.value("value").toInt();
    o.upload = parser.value("upload");

    QTextStream out(stdout);
    HttpClient client;
    BralixRemoteDataSourceImpl source(client);
    int code = 0;
    // Holds the task while the loop runs. Declared after the objects that the coroutine refers to,
    // it is destroyed before them.
    std::optional<QCoro::Task<>> running;
    // The zero timer starts the work once exec is running; a quit called before exec would have no
    // effect, and the loop would then never end.
    QTimer::singleShot(0, &app, [&] { running.emplace(runAndQuit(source, o, out, code)); });
    app.exec();
    return code;
}

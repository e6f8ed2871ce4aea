/*
 * Shared helpers for the route config tests: a channel that records SDK calls and can delay their
 * answers, a function that installs it behind the SDK facade, and a file writer. A test installs
 * the channel, sets answers on its recorder, and later reads the calls back as short strings.
 */
#pragma once

#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/async/async.h"
#include "zantrisdk/zantrisdk.h"
#include "zantrisdk/zantrisdk_method_channel.h"
#include "zantrisdk_bridge/recording_channel.h"

namespace zv::test {

// A recording channel whose answers can be held back, so a test sees the call in progress.
class GatedChannel final : public ZantrisdkChannel {
public:
    RecordingChannel recorder;
    bool held = false;

    QCoro::Task<EncodableValue> invoke(QString method, EncodableValue arguments) override {
        // Handed to the recorder before the wait, so a held call can already be seen among the
        // requests while its answer is outstanding.
        auto call = recorder.invoke(method, std::move(arguments));
        // Checked again after each pause, which lets the event loop run. Clearing the flag
        // releases every waiting call.
        while (held) {
            auto pause = delay(5);
            co_await std::move(pause);
        }
        EncodableValue answer = co_await std::move(call);
        co_return answer;
    }
    void setCallHandler(CallHandler handler) override { recorder.setCallHandler(std::move(handler)); }

    // "resetActiveRoutes()" and "setYamlRoutes(<path>)", in order.
    QStringList calls() const {
        QStringList out;
        for (const auto& r : recorder.requests) {
            QString args;
            if (const auto* map = r.arguments.getIf<EncodableMap>()) {
                // Without this key the brackets stay empty, as in "resetActiveRoutes()".
                if (const EncodableValue* path = map->find("yamlPath")) {
                    args = QString::fromStdString(*path->getIf<std::string>());
                }
            }
            out.append(r.method + QLatin1Char('(') + args + QLatin1Char(')'));
        }
        return out;
    }
};

// Makes the process-wide SDK facade talk to a fresh gated channel.
inline GatedChannel* installGatedSdk() {
    auto channel = std::make_unique<GatedChannel>();
    // Taken before the move empties the unique_ptr. It stays usable only as long as the installed
    // platform keeps the channel.
    GatedChannel* raw = channel.get();
    ZantriSDKPlatform::setInstance(std::make_shared<MethodChannelZantriSDK>(std::move(channel)));
    return raw;
}

// Creates missing parent folders first. WriteOnly truncates, so writing to the same path again
// replaces the whole content.
inline void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
}

}  // namespace zv::test

#pragma once

#include <memory>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "embedder/plugin_host.h"
#include "zantrisdk/zantrisdk_channel.h"
#include "zantrisdk/zantrisdk_method_channel.h"

namespace zv::test {

// Loads the simulated camera SDK plug-in into host with the scenario (written into dir) and makes
// it the application's SDK, waiting as long as `limits` say. Returns why it failed, empty on
// success. Header-only: only test areas that link the SDK package include it.
inline QString loadSimulatedSdk(PluginHost& host, const QTemporaryDir& dir, const QByteArray& scenarioJson,
                                MethodChannelZantriSDK::Limits limits = {}) {
    if (!dir.isValid()) return QStringLiteral("no temporary folder");
    QFile scenario(dir.filePath(QStringLiteral("scenario.json")));
    if (!scenario.open(QIODevice::WriteOnly) || scenario.write(scenarioJson) != scenarioJson.size()) {
        return QStringLiteral("cannot write ") + scenario.fileName();
    }
    scenario.close();
    qputenv("ZANTRISDK_SIM_CONFIG", scenario.fileName().toLocal8Bit());
    QString error;
    const bool loaded = host.loadPlugin(QStringLiteral("zantrisdk"), &error);
    qunsetenv("ZANTRISDK_SIM_CONFIG");
    if (!loaded) return error.isEmpty() ? QStringLiteral("the simulated SDK did not load") : error;
    ZantriSDKPlatform::setInstance(
        std::make_shared<MethodChannelZantriSDK>(std::make_unique<PluginHostZantrisdkChannel>(host), limits));
    return {};
}

}  // namespace zv::test

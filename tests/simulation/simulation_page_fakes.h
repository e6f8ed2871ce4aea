/*
 * Replaces the texture registry and the RTSP controller that slot previews look up, and wires both
 * into a provider container. A test puts texture ids into the map before it builds a preview and
 * reads the recorded calls afterwards. The container works on the very objects held beside it, so
 * a test sees through its own members what the previews did.
 */
#pragma once

#include <map>
#include <memory>

#include <QMap>
#include <QStringList>

#include "core/di/provider_container.h"
#include "embedder/plugin_host_provider.h"
#include "features/camera_preview/di/bralix_rtsp_texture_controller_provider.h"
#include "features/video_texture/di/video_texture_providers.h"
#include "features/video_texture/domain/services/video_texture_registry.h"

namespace zv::test {

// Texture ids by consumer key, as a test sets them.
class PageTextures final : public VideoTextureRegistry {
public:
    QMap<QString, std::int64_t> ids;

    QCoro::Task<std::optional<VideoTextureReservation>> acquire(QString, int, int) override {
        // Texture ids come from the test's map alone; nothing is reserved here.
        co_return std::nullopt;
    }
    void release(const QString&) override {}
    std::optional<std::int64_t> textureIdFor(const QString& key) const override {
        if (!ids.contains(key)) return std::nullopt;
        return ids.value(key);
    }
    QCoro::Task<> cleanupAll() override { co_return; }
};

// Records every texture reservation and stream start of the slots' RTSP views.
class PageRtspController final : public BralixRtspTextureController {
public:
    QStringList calls;
    int reservations = 0;

    QCoro::Task<BralixRtspTextureReservation> reserveTexture(QString key, int width, int height) override {
        calls << QStringLiteral("reserve %1 %2x%3").arg(key).arg(width).arg(height);
        ++reservations;
        // Ids follow the counter: the first reservation gets texture 101, the second 102, so two
        // reservations of one controller never share an id.
        co_return BralixRtspTextureReservation{100 + reservations, reservations};
    }
    QCoro::Task<> startStream(int cameraId, QString url, int, int) override {
        calls << QStringLiteral("start %1 %2").arg(cameraId).arg(url);
        co_return;
    }
    QCoro::Task<> stopStream(int cameraId) override {
        calls << QStringLiteral("stop %1").arg(cameraId);
        co_return;
    }
    void releaseTexture(const QString& key) override { calls << QStringLiteral("release %1").arg(key); }

    int starts() const { return static_cast<int>(calls.filter(QStringLiteral("start ")).size()); }
};

// A container whose slot previews find textures and RTSP streams without plug-ins.
struct PageContainer {
    PageContainer() {
        container.overrideWith(pluginHostProvider, std::make_shared<PluginHost>());
        container.overrideWith<VideoTextureRegistry>(videoTextureRegistryProvider, textures);
        container.overrideWith<BralixRtspTextureController>(bralixRtspTextureControllerProvider, rtsp);
    }
    // Both fakes stand before the container, so they are built earlier and destroyed later than
    // the container that refers to them.
    PageTextures textures;
    PageRtspController rtsp;
    ProviderContainer container;
};

}  // namespace zv::test

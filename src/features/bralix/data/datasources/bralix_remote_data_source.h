#pragma once

#include <functional>
#include <vector>

#include <QString>

// Declarations only: callers that await the operations or read their JSON include the full headers.
#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include "features/bralix/data/dto/isp_setting_dto.h"
#include "features/bralix/data/dto/isp_setting_range_dto.h"
#include "features/bralix/data/dto/osp_profile_flag_dto.h"
#include "features/bralix/data/models/bralix_model.h"

namespace zv {

// Every HTTP request the application sends to a Bralix camera (the inference event stream aside).
// Each operation takes the camera's IPv4 address and HTTP port. A failure of any kind (no
// connection, a status outside 200-299 including redirects, a body that is no JSON, an answer of
// the wrong shape, a package file that cannot be read) is logged once under "BralixDataSource" and
// comes out unchanged: the caller decides what it means. Calls are independent; any number may be
// in flight.
class BralixRemoteDataSource {
public:
    using Json = nlohmann::ordered_json;

    virtual ~BralixRemoteDataSource() = default;

    // One UDP scan with its own socket: the probe "ZANTRI_SCAN" to every discovery target, then the
    // replies that arrive within windowMs, one camera per address (the first reply wins), in the
    // order they arrived. Unreadable replies and failed sends are logged and skipped; only a
    // failure before listening (socket, broadcast, interface list) fails the scan.
    virtual QCoro::Task<std::vector<BralixModel>> discoverDevices(int windowMs) = 0;
    // The same, telling onFound of each camera as soon as it answers (before the window ends). By
    // default onFound hears nothing and the plain scan runs.
    virtual QCoro::Task<std::vector<BralixModel>> discoverDevices(
        int windowMs, std::function<void(const BralixModel&)> onFound);
    // Ends the window of every scan still listening: each answers now with what it heard so far,
    // so no scan stays pending on a window nobody waits for (at disposal).
    virtual void endDiscoveries() {}

    // GET /system/status: the answer object ({"initialized", "device_name"}).
    virtual QCoro::Task<Json> getSystemStatus(QString ipAddress, int port) = 0;
    // GET /stream/codecs: the answer object ({"codecs": [...]}).
    virtual QCoro::Task<Json> getCodecs(QString ipAddress, int port) = 0;
    // GET /stream/formats: the "formats" list, which must be a list; its entries are not checked.
    virtual QCoro::Task<std::vector<Json>> getStreamFormats(QString ipAddress, int port) = 0;
    // GET /stream/status: the answer object.
    virtual QCoro::Task<Json> getStreamStatus(QString ipAddress, int port) = 0;
    // POST /stream/start with {"width", "height", "framerate", "format", "codec"}: the answer object.
    virtual QCoro::Task<Json> startStream(QString ipAddress, int port, QString codec, QString format,
                                          int framerate, int height, int width) = 0;
    // POST /stream/stop.
    virtual QCoro::Task<void> stopStream(QString ipAddress, int port) = 0;
    // PUT /stream/format with {"format", "width", "height", "framerate"}.
    virtual QCoro::Task<void> updateStreamFormat(QString ipAddress, int port, QString format, int framerate,
                                                 int height, int width) = 0;
    // PUT /stream/codec with {"codec"}.
    virtual QCoro::Task<void> updateCodec(QString ipAddress, int port, QString codec) = 0;

    // GET /ai/models: the model objects of "models", which must be a list of objects.
    virtual QCoro::Task<std::vector<Json>> getAIModels(QString ipAddress, int port) = 0;
    // POST /ai/models/{modelId}/load: the "model" object of the answer.
    virtual QCoro::Task<Json> loadAIModelById(QString ipAddress, int port, QString modelId) = 0;
    // POST /ai/models/upload, multipart with the file part "package": the stored model's object.
    // A file that cannot be read fails before anything is sent.
    virtual QCoro::Task<Json> uploadAIModelPackage(QString ipAddress, int port, QString packagePath) = 0;

    // GET /image/settings/{settingName}
    virtual QCoro::Task<IspSettingDto> getIspSetting(QString ipAddress, int port, QString settingName) = 0;
    // PUT /image/settings/{settingName} with {"value"}
    virtual QCoro::Task<IspSettingDto> updateIspSetting(QString ipAddress, int port, QString settingName,
                                                        int value) = 0;
    // GET /image/settings/{settingName}/range
    virtual QCoro::Task<IspSettingRangeDto> getIspSettingRange(QString ipAddress, int port,
                                                               QString settingName) = 0;
    // POST /image/settings/reset
    virtual QCoro::Task<void> resetIspSettings(QString ipAddress, int port) = 0;
    // GET /image/current-gain: "current_gain", which must be an integer.
    virtual QCoro::Task<int> getCurrentGain(QString ipAddress, int port) = 0;
    // GET /image/current-exposure: "current_exposure", which must be an integer.
    virtual QCoro::Task<int> getCurrentExposure(QString ipAddress, int port) = 0;

    // PUT /profile/config with the profile record sent as given: the answer when it is an object,
    // any other JSON value as {"data": value}.
    virtual QCoro::Task<Json> loadProfileConfig(QString ipAddress, int port, Json profile) = 0;
    // POST /profile/activate/image-processing
    virtual QCoro::Task<void> activateImageProcessing(QString ipAddress, int port) = 0;
    // GET /profile/osp/config: the answer object.
    virtual QCoro::Task<Json> getOspProfileConfig(QString ipAddress, int port) = 0;
    // GET /profile/osp/flag
    virtual QCoro::Task<OspProfileFlagDto> getOSPProfileFlag(QString ipAddress, int port) = 0;
    // PUT /profile/osp/flag with {"flag"}
    virtual QCoro::Task<void> setOSPProfileFlag(QString ipAddress, int port, OspProfileFlagDto flag) = 0;
};

}  // namespace zv

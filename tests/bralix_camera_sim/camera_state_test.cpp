/*
 * Checks the simulated camera's rules over HTTP: automatic modes, setting writes, streaming, model
 * loading and profiles. The tests send requests through the fixture and compare the replies, and
 * some also reach into the camera's state to flip a switch or confirm an effect. Within a test
 * each step builds on the state left by the one before, so the order of the requests matters.
 */
#include "sim_client.h"

namespace bralixsim::test {
namespace {

using CameraBehaviour = SimFixture;

// Writes the number bare, so valueBody(70) gives {"value":70}. The camera refuses a quoted number,
// so the quotes must stay off.
QByteArray valueBody(int v) { return "{\"value\":" + QByteArray::number(v) + "}"; }

// is_auto is derived from the two mode settings. Exposure mode 1 makes both time and gain
// automatic, mode 2 the gain only, and 0 neither; white balance mode 1 makes the temperature
// automatic.
TEST_F(CameraBehaviour, IsAutoFollowsTheModes) {
    struct Case {
        int exposureMode;
        int whiteBalanceMode;
        // The is_auto value expected for each setting, in the order the checks below read them.
        bool exposureTime, exposureGain, temperature, exposureModeAuto;
    };
    // The last row sets the exposure mode back to 0 after 2, so it also shows that the flags clear
    // again when a mode is switched off.
    const QList<Case> cases = {
        {0, 0, false, false, false, false},
        {1, 0, true, true, false, true},
        {2, 1, false, true, true, true},
        {0, 1, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "exposure_mode " << c.exposureMode << " whitebalance_mode " << c.whiteBalanceMode);
        // ASSERT stops here if a mode write is refused, since the flags below would then describe
        // the previous row's modes.
        ASSERT_EQ(put("/image/settings/exposure_mode", valueBody(c.exposureMode)).status, 200);
        ASSERT_EQ(put("/image/settings/whitebalance_mode", valueBody(c.whiteBalanceMode)).status, 200);
        EXPECT_EQ(get("/image/settings/exposure_time").json()["is_auto"], c.exposureTime);
        EXPECT_EQ(get("/image/settings/exposure_gain").json()["is_auto"], c.exposureGain);
        EXPECT_EQ(get("/image/settings/whitebalance_temperature").json()["is_auto"], c.temperature);
        EXPECT_EQ(get("/image/settings/exposure_mode").json()["is_auto"], c.exposureModeAuto);
        // Brightness has no automatic mode, so it must stay false in every row.
        EXPECT_EQ(get("/image/settings/brightness").json()["is_auto"], false);
    }
}

TEST_F(CameraBehaviour, LiveReadingsMoveOnlyWhileAutomatic) {
    // Takes four readings with four separate requests, so that neighbouring values can be
    // compared.
    auto readings = [&](const QByteArray& path, const char* key) {
        QList<int> values;
        for (int i = 0; i < 4; ++i) values << get(path).json()[key].get<int>();
        return values;
    };
    put("/image/settings/exposure_time", valueBody(2000));
    put("/image/settings/exposure_gain", valueBody(400));

    put("/image/settings/exposure_mode", valueBody(0));
    // In manual mode the live reading equals the written setting and does not drift from one
    // request to the next.
    EXPECT_EQ(readings("/image/current-exposure", "current_exposure"), (QList<int>{2000, 2000, 2000, 2000}));
    EXPECT_EQ(readings("/image/current-gain", "current_gain"), (QList<int>{400, 400, 400, 400}));

    // The limits exclude the manual value of 2000 on purpose: a reading still stuck at the manual
    // setting would fail the range check below.
    put("/image/settings/exposure_min_time", valueBody(100));
    put("/image/settings/exposure_max_time", valueBody(900));
    put("/image/settings/exposure_mode", valueBody(1));
    const QList<int> exposure = readings("/image/current-exposure", "current_exposure");
    const QList<int> gain = readings("/image/current-gain", "current_gain");
    // Starts at 1 because each reading is compared with the one before it. Only neighbours must
    // differ; a value may come back later.
    for (int i = 1; i < 4; ++i) {
        EXPECT_NE(exposure[i], exposure[i - 1]);
        EXPECT_NE(gain[i], gain[i - 1]);
    }
    for (int v : exposure) {
        EXPECT_GE(v, 100);
        EXPECT_LE(v, 900);
    }

    // Automatic gain only: the exposure holds its value.
    put("/image/settings/exposure_mode", valueBody(2));
    // The reading returns to 2000 after the automatic phase, so automatic exposure moved the live
    // value without overwriting the stored setting.
    EXPECT_EQ(readings("/image/current-exposure", "current_exposure"), (QList<int>{2000, 2000, 2000, 2000}));
    const QList<int> agc = readings("/image/current-gain", "current_gain");
    EXPECT_NE(agc[0], agc[1]);
}

TEST_F(CameraBehaviour, WritesRangesResetAndUnsupportedSettings) {
    // The limits and the default are read from the camera, so the brightness checks hold whatever
    // its range is.
    const HttpResponse range = get("/image/settings/brightness/range");
    const int min = range.json()["min"].get<int>();
    const int max = range.json()["max"].get<int>();
    const int def = range.json()["default"].get<int>();

    EXPECT_EQ(put("/image/settings/brightness", valueBody(max + 1)).status, 400);
    // A number with a decimal point is refused even when its value is whole, and so is a number in
    // quotes.
    EXPECT_EQ(put("/image/settings/brightness", "{\"value\":3.0}").status, 400);
    EXPECT_EQ(put("/image/settings/brightness", "{\"value\":\"3\"}").status, 400);
    // Three refused writes must leave the value where it started, which is the default.
    EXPECT_EQ(get("/image/settings/brightness").json()["value"], def);

    // With this switch on, an out-of-range write succeeds and stores the nearest limit: max + 50
    // becomes max and min - 50 becomes min. A value inside the range, such as 77, passes
    // unchanged.
    cam().state().clampWrites = true;
    const HttpResponse clamped = put("/image/settings/brightness", valueBody(max + 50));
    EXPECT_EQ(clamped.status, 200);
    EXPECT_EQ(clamped.json()["value"], max);
    EXPECT_EQ(put("/image/settings/brightness", valueBody(min - 50)).json()["value"], min);
    EXPECT_EQ(put("/image/settings/contrast", valueBody(77)).json()["value"], 77);

    EXPECT_EQ(post("/image/settings/reset").status, 200);
    EXPECT_EQ(get("/image/settings/brightness").json()["value"], def);
    // The reset covers every setting changed above, not just the last one written; 50 is
    // contrast's default.
    EXPECT_EQ(get("/image/settings/contrast").json()["value"], 50);

    // The eHDR and trigger names exist but are not supported by this camera.
    for (const char* name : {"trigger_mode", "ehdr_mode", "ehdr_exposure_min_number",
                             "ehdr_exposure_max_number", "ehdr_ratio_min", "ehdr_ratio_max"}) {
        SCOPED_TRACE(name);
        const QByteArray path = QByteArray("/image/settings/") + name;
        EXPECT_EQ(get(path).json()["supported"], false);
        // Compares the whole object: the range of an unsupported setting holds the name and the
        // flag and nothing else, so no limits are offered.
        EXPECT_EQ(get(path + "/range").json(),
                  Json::parse(std::string("{\"name\":\"") + name + "\",\"supported\":false}"));
        // Unsupported settings can be read but not written.
        EXPECT_EQ(put(path, valueBody(0)).status, 400);
    }
    // An unknown name is an error, unlike an unsupported one, which still answers with a body.
    EXPECT_EQ(get("/image/settings/no_such_setting").status, 404);

    int supported = 0;
    for (const ImageSetting& s : cam().state().settings) supported += s.supported ? 1 : 0;
    // Counts supported settings only. Adding one to the camera, or withdrawing one, means changing
    // this number.
    EXPECT_EQ(supported, 21);
}

TEST_F(CameraBehaviour, StartAndUpdatesCheckFormatAndCodec) {
    auto start = [&](const char* body) { return post("/stream/start", body); };
    // The accepted request. Each refused body below differs from it in a single field, so the
    // refusal can only come from that field: a frame rate of 25, the codec h265, the codec vp9, or
    // a width given as text.
    const char* good = R"({"width":1920,"height":1080,"framerate":60,"format":"NV12","codec":"h264"})";
    EXPECT_EQ(start(R"({"width":1920,"height":1080,"framerate":25,"format":"NV12","codec":"h264"})").status,
              400);
    EXPECT_EQ(start(R"({"width":1920,"height":1080,"framerate":60,"format":"NV12","codec":"h265"})").status,
              400);
    EXPECT_EQ(start(R"({"width":1920,"height":1080,"framerate":60,"format":"NV12","codec":"vp9"})").status,
              400);
    EXPECT_EQ(start(R"({"width":"1920","height":1080,"framerate":60,"format":"NV12","codec":"h264"})").status,
              400);
    // None of the refused starts may leave the stream running.
    EXPECT_EQ(get("/stream/status").json()["running"], false);
    // The update calls apply the same checks as a start, even while the stream is stopped.
    EXPECT_EQ(put("/stream/codec", R"({"codec":"h265"})").status, 400);
    EXPECT_EQ(put("/stream/format", R"({"format":"NV12","width":640,"height":480,"framerate":30})").status,
              400);

    EXPECT_EQ(start(good).status, 200);
    Json status = get("/stream/status").json();
    EXPECT_EQ(status["running"], true);
    EXPECT_EQ(status["framerate"], 60);
    EXPECT_EQ(status["codec"], "h264");
    ASSERT_NE(cam().rtspPort(), 0);  // a free port, chosen when the camera started
    EXPECT_EQ(status["rtsp_url"],
              QString("rtsp://%1:%2/stream").arg(cam().address()).arg(cam().rtspPort()).toStdString());

    // Changes only the host in the reported URL to localhost; the port stays the same.
    cam().state().rtspHostLocalhost = true;
    EXPECT_EQ(get("/stream/status").json()["rtsp_url"],
              QString("rtsp://localhost:%1/stream").arg(cam().rtspPort()).toStdString());

    // Codec and format can be changed while the stream runs, and the status shows the new values
    // without another start.
    EXPECT_EQ(put("/stream/codec", R"({"codec":"mjpeg"})").status, 200);
    EXPECT_EQ(put("/stream/format", R"({"format":"NV12","width":1280,"height":720,"framerate":30})").status,
              200);
    status = get("/stream/status").json();
    EXPECT_EQ(status["codec"], "mjpeg");
    EXPECT_EQ(status["width"], 1280);

    EXPECT_EQ(post("/stream/stop").status, 200);
    status = get("/stream/status").json();
    EXPECT_EQ(status["running"], false);
    // A stopped stream reports the URL as JSON null, so a client must be ready for a value that is
    // not a string.
    EXPECT_TRUE(status["rtsp_url"].is_null());
}

// Follows which model is loaded through a refusal, an unknown id and a success. At most one model
// is loaded at a time, and only a successful load changes which.
TEST_F(CameraBehaviour, LoadRules) {
    // Returns all ids marked as loaded, so comparing with a one-element list also proves that no
    // second model is loaded.
    auto loaded = [&] {
        QStringList ids;
        // The named object stays alive for the whole loop, which walks a reference into it.
        const Json list = get("/ai/models").json();
        for (const Json& m : list["models"]) {
            if (m["loaded"].get<bool>()) ids << QString::fromStdString(m["id"].get<std::string>());
        }
        return ids;
    };
    const Json models = get("/ai/models").json()["models"];
    QSet<QString> types;
    for (const Json& m : models) {
        // The field may hold something other than a string, and get<std::string>() would throw on
        // it.
        if (m["metadata_type"].is_string())
            types << QString::fromStdString(m["metadata_type"].get<std::string>());
    }
    EXPECT_EQ(types, (QSet<QString>{"detection", "classification", "landmarks"}));
    EXPECT_EQ(loaded(), QStringList{"demo-ssdlite-mobilenet-v2"});

    const HttpResponse refused = post("/ai/models/demo-yolov8-int16/load");
    // 409 means that the model is known but cannot be loaded, while an unknown id gives 404. The
    // model loaded before stays in place.
    EXPECT_EQ(refused.status, 409);
    EXPECT_TRUE(refused.json().contains("error"));
    EXPECT_EQ(loaded(), QStringList{"demo-ssdlite-mobilenet-v2"});
    EXPECT_EQ(post("/ai/models/unknown/load").status, 404);

    const HttpResponse ok = post("/ai/models/demo-face-mesh/load");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.json()["model"]["id"], "demo-face-mesh");
    EXPECT_EQ(ok.json()["model"]["loaded"], true);
    // Loading the new model unloaded the old one, with no separate unload call.
    EXPECT_EQ(loaded(), QStringList{"demo-face-mesh"});
    EXPECT_EQ(cam(1).state().loadedModel()->id, "demo-ssdlite-mobilenet-v2");  // cameras are independent
}

TEST_F(CameraBehaviour, ProfileActivationAndOnSensorFlag) {
    // Activation needs a stored profile, and none has been sent yet.
    EXPECT_EQ(post("/profile/activate/image-processing").status, 409);
    // The body is valid JSON but an array, and a profile must be an object.
    EXPECT_EQ(put("/profile/config", "[1,2]").status, 400);
    // Mixes a usable value (Brightness 12) with one beyond the range (Contrast 9999), to show how
    // activation treats each.
    const QByteArray profile =
        R"({"ProfileName":"Bright","ISPProfiles":{"Brightness":12,"Contrast":9999,"ExposureMode":0,"eHDRMode":0}})";
    const HttpResponse stored = put("/profile/config", profile);
    EXPECT_EQ(stored.status, 200);
    EXPECT_EQ(stored.json()["message"], "Profile config loaded");
    EXPECT_EQ(cam().state().setting("brightness")->value, 0);  // stored, not applied yet

    // Activation works setting by setting: one bad value is skipped without failing the request or
    // holding back the others.
    EXPECT_EQ(post("/profile/activate/image-processing").status, 200);
    EXPECT_EQ(cam().state().setting("brightness")->value, 12);
    EXPECT_EQ(cam().state().setting("exposure_mode")->value, 0);
    EXPECT_EQ(cam().state().setting("contrast")->value, 50);  // out of range: skipped

    // With no profile saved on the sensor yet, the reply is built from the camera's current state,
    // which is why Brightness shows the 12 applied above.
    const Json built = get("/profile/osp/config").json();
    EXPECT_EQ(built["ProductName"], cam().state().deviceName.toStdString());
    EXPECT_EQ(built["ISPProfiles"].size(), 26u);
    EXPECT_EQ(built["ISPProfiles"]["Brightness"], 12);
    // The stream was never started in this test, so the profile reports a width even when nothing
    // is running.
    EXPECT_EQ(built["CameraProfile"]["Width"], 1920);

    EXPECT_EQ(get("/profile/osp/flag").json()["flag"], "disabled");
    // An unknown word and a value that is not a string are both refused.
    EXPECT_EQ(put("/profile/osp/flag", R"({"flag":"on"})").status, 400);
    EXPECT_EQ(put("/profile/osp/flag", R"({"flag":1})").status, 400);
    EXPECT_EQ(put("/profile/osp/flag", R"({"flag":"enabled_and_save"})").status, 200);
    EXPECT_EQ(get("/profile/osp/flag").json()["flag"], "enabled_and_save");
    // Saving keeps the loaded profile as the on-sensor one.
    EXPECT_EQ(get("/profile/osp/config").json(), Json::parse(profile.toStdString()));
}

}  // namespace
}  // namespace bralixsim::test

/*
 * Reads a camera's inference event stream, both as the camera makes it and as scripts queued by a
 * test. The camera's own stream needs a running video stream and a loaded model, and ends when
 * running turns false; a script plays without either. exchange() collects the raw bytes, bodyOf()
 * takes off the HTTP head, and the rest is checked line by line or against the script's steps.
 */
#include "sim_client.h"
#include "support/test_support.h"

namespace bralixsim::test {
namespace {

const QByteArray kStreamRequest =
    "GET /ai/inference/stream HTTP/1.1\r\nAccept: text/event-stream\r\nCache-Control: no-cache\r\n\r\n";

class InferenceStream : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // Set after the base SetUp(), which prepares the camera. The short interval keeps the wait
        // for three events small.
        cam().state().sseIntervalMs = 20;
    }
    // The width given here comes back in each frame, where the event test expects 1280.
    void startStreaming() {
        ASSERT_EQ(post("/stream/start",
                       R"({"width":1280,"height":720,"framerate":30,"format":"NV12","codec":"h264"})")
                      .status,
                  200);
    }
    // The 4 skips the blank line itself. The bytes must hold a whole head: without one indexOf()
    // gives -1 and the first 3 bytes would be lost.
    static QByteArray bodyOf(const QByteArray& bytes) { return bytes.mid(bytes.indexOf("\r\n\r\n") + 4); }
};

TEST_F(InferenceStream, UnavailableWithoutStreamingOrModel) {
    EXPECT_EQ(get("/ai/inference/stream").status, 503);  // model loaded, not streaming
    startStreaming();
    // Taken by reference, so the flags change in the camera itself. Streaming is on by now, which
    // leaves the missing model as the cause of the 503.
    for (ModelRecord& m : cam().state().models) m.loaded = false;
    const HttpResponse r = get("/ai/inference/stream");
    EXPECT_EQ(r.status, 503);
    EXPECT_TRUE(r.json()["error"].is_string());
}

TEST_F(InferenceStream, EventsOfTheLoadedModelsTypeUntilStreamingStops) {
    startStreaming();
    for (const char* id : {"demo-ssdlite-mobilenet-v2", "demo-mobilenet-v1", "demo-face-mesh"}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(post(QByteArray("/ai/models/") + id + "/load").status, 200);
        // Read after the load, so the frames are compared with the model just chosen. The type is
        // optional, so a model listed here must have one.
        const std::string type = cam().state().loadedModel()->metadataType->toStdString();
        const RawExchange x =
            exchange(cam().address(), cam().httpPort(), {kStreamRequest},
                     [](const QByteArray& b) { return b.count("event: inference\n") >= 3; });
        const HttpResponse head = parseResponse(x.bytes);
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.header("Content-Type"), "text/event-stream");
        const QList<QByteArray> events = bodyOf(x.bytes).split('\n');
        std::vector<std::int64_t> ids;
        for (const QByteArray& line : events) {
            // Skips event names and blank lines; the 6 below is the length of "data: ".
            if (!line.startsWith("data: ")) continue;
            const Json frame = Json::parse(line.mid(6).toStdString());
            EXPECT_EQ(frame["type"], type);
            EXPECT_EQ(frame["stream"]["width"], 1280);
            EXPECT_EQ(frame["schema_version"], "1.0");
            EXPECT_TRUE(frame["timestamp_us"].is_number_integer());
            ids.push_back(frame["frame_id"].get<std::int64_t>());
        }
        ASSERT_GE(ids.size(), 3u);
        EXPECT_LT(ids[0], ids[1]);
    }

    // An open stream ends when the camera stops streaming.
    RawExchange x;
    bool stopped = false;
    // Clearing running before the request would give a 503, so it is done from the signal, when
    // the stream request has been handled.
    QObject::connect(&sim, &BralixCameraSim::requestHandled, &sim, [&](SimCamera*, const RequestRecord& r) {
        if (r.route != "GET /ai/inference/stream" || stopped) return;
        stopped = true;
        cam().state().running = false;
    });
    x = exchange(cam().address(), cam().httpPort(), {kStreamRequest});
    EXPECT_TRUE(x.closedByPeer);
    EXPECT_EQ(parseResponse(x.bytes).status, 200);
}

TEST_F(InferenceStream, ScriptsAreSentByteForByteThenClosed) {
    // Scripts play whatever the camera's state; each connection takes the next one.
    for (const QString& name : sseScriptPresetNames()) {
        SCOPED_TRACE(name.toStdString());
        const auto script = sseScriptPreset(name, "classification");
        ASSERT_TRUE(script);
        if (!script->floodUnit.isEmpty()) continue;  // never ends; below
        cam().queueSseScript(*script);
        const RawExchange x = exchange(cam().address(), cam().httpPort(), {kStreamRequest});
        EXPECT_TRUE(x.closedByPeer);
        EXPECT_EQ(parseResponse(x.bytes).header("Content-Type"), "text/event-stream");
        QByteArray sent;
        for (const SseStep& step : script->steps) sent += step.bytes;
        EXPECT_EQ(bodyOf(x.bytes), sent);
    }
    EXPECT_EQ(get("/ai/inference/stream").status, 503);  // back to the camera's own answer

    // What each script is for.
    auto pieces = [](const char* name) {
        // Keeps the steps apart, because the split cases depend on where one write ends and the
        // next begins; bytes() joins them for the others.
        const std::optional<SseScript> script = sseScriptPreset(name);
        QList<QByteArray> out;
        for (const SseStep& step : script->steps) out.append(step.bytes);
        return out;
    };
    auto bytes = [&](const char* name) { return pieces(name).join(); };
    EXPECT_TRUE(bytes("comments").startsWith(": "));
    EXPECT_TRUE(bytes("id_retry").contains("\nretry: "));
    EXPECT_EQ(bytes("two_data_lines").count("data: "), 2);
    EXPECT_TRUE(bytes("no_blank").contains("data:{"));
    EXPECT_FALSE(bytes("cr").contains('\n'));
    EXPECT_TRUE(bytes("crlf").endsWith("\r\n\r\n"));
    EXPECT_FALSE(bytes("last_without_blank").endsWith("\n\n"));
    EXPECT_TRUE(bytes("other_event").contains("event: status\n"));
    EXPECT_FALSE(bytes("cut").endsWith("\n"));
    EXPECT_TRUE(bytes("bad_utf8").contains("\xff"));
    EXPECT_FALSE(bytes("cr_split").contains('\n'));
    // A CR at the end of one write and the LF at the start of the next are a single line end,
    // which a reader must not count twice.
    EXPECT_TRUE(pieces("cr_split")[0].endsWith('\r'));
    EXPECT_TRUE(pieces("crlf_split")[0].endsWith('\r'));
    EXPECT_TRUE(pieces("crlf_split")[1].startsWith('\n'));
    // The three bytes of the UTF-8 byte order mark are split two and one.
    EXPECT_EQ(pieces("bom")[0], "\xEF\xBB");
    EXPECT_TRUE(
        pieces("bom")[1].startsWith("\xBF"
                                    "event: inference\n"));
    EXPECT_TRUE(sseScriptPreset("flood")->floodUnit.startsWith("data: "));
    // Without a blank line the flood is one event that never ends; flood_events repeats whole
    // events.
    EXPECT_FALSE(sseScriptPreset("flood")->floodUnit.contains("\n\n"));
    EXPECT_TRUE(sseScriptPreset("flood_events")->floodUnit.endsWith("\n\n"));
    EXPECT_GT(bytes("oversized").size(), 1536 * 1024);
    // An ordinary event follows the huge one, so a reader can be tested for carrying on after it.
    EXPECT_TRUE(bytes("oversized")
                    .endsWith(inferenceEvent(inferenceFrameJson("detection", 2, 1920, 1080, 1'033'333))));
    EXPECT_GE(bytes("endless_line").size(), 2 * 1024 * 1024);
    EXPECT_EQ(bytes("endless_line").count('\n'), 1);
    const QByteArray twoLines = bytes("two_data_lines");
    const QList<QByteArray> lines = twoLines.split('\n');
    EXPECT_EQ(Json::parse((lines[1].mid(6) + "\n" + lines[2].mid(6)).toStdString())["type"], "detection");
}

TEST_F(InferenceStream, ScriptStepsWaitAndMayStayOpen) {
    SseScript script;
    // The second number is the wait before a step: the first goes out at once, the second after
    // 500.
    script.steps = {{"first\n\n", 0}, {"second\n\n", 500}};
    script.closeAtEnd = false;
    cam().queueSseScript(script);
    bool firstOnly = false;
    const RawExchange x =
        exchange(cam().address(), cam().httpPort(), {kStreamRequest}, [&](const QByteArray& b) {
            // Becomes true only if a read ended between the steps; sent together, the bytes would
            // already end with "second".
            if (b.endsWith("first\n\n")) firstOnly = true;
            return b.endsWith("second\n\n");
        });
    EXPECT_TRUE(firstOnly);
    EXPECT_FALSE(x.closedByPeer);
    EXPECT_TRUE(x.bytes.endsWith("first\n\nsecond\n\n"));
}

}  // namespace
}  // namespace bralixsim::test

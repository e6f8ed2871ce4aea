#include "inference_events.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace bralixsim {

using Json = nlohmann::ordered_json;

namespace {

// A value that swings smoothly between lo and hi, once every periodMs.
double swing(qint64 timeMs, double periodMs, double lo, double hi, double phase = 0) {
    const double t = (std::sin(double(timeMs % 3'600'000) / periodMs * 6.283185307179586 + phase) + 1) / 2;
    return lo + t * (hi - lo);
}

double tenth(double v) { return std::round(v * 10) / 10; }

// Events carry coordinates normalised to the picture (0 = left or top edge, 1 = right or bottom).
double normalised(double pixels, double side) { return pixels / side; }

Json detection(const SceneObject& o, double width, double height) {
    Json box = Json::object();
    box["x"] = normalised(o.x, width);
    box["y"] = normalised(o.y, height);
    box["w"] = normalised(o.w, width);
    box["h"] = normalised(o.h, height);
    Json j = Json::object();
    j["class_id"] = o.classId;
    j["label"] = o.label.toStdString();
    j["confidence"] = o.confidence;
    j["bbox"] = box;
    return j;
}

Json result(const Scene& scene, double width, double height) {
    Json r = Json::object();
    if (!scene.topK.isEmpty()) {
        Json top = Json::array();
        for (const SceneObject& o : scene.topK) {
            Json j = Json::object();
            j["class_id"] = o.classId;
            j["label"] = o.label.toStdString();
            j["confidence"] = o.confidence;
            top.push_back(j);
        }
        r["top_k"] = top;
        return r;
    }
    if (!scene.landmarks.isEmpty()) {
        Json points = Json::array();
        for (const ScenePoint& p : scene.landmarks) {
            Json j = Json::object();
            j["x"] = normalised(p.x, width);
            j["y"] = normalised(p.y, height);
            j["z"] = p.z;
            points.push_back(j);
        }
        Json set = Json::object();
        set["landmarks"] = points;
        set["label"] = "face";
        set["score"] = 0.93;
        r["sets"] = Json::array({set});
    }
    Json objects = Json::array();
    for (const SceneObject& o : scene.objects) objects.push_back(detection(o, width, height));
    r["objects"] = objects;
    return r;
}

}  // namespace

Scene sceneAt(const QString& type, qint64 timeMs, int width, int height) {
    const double w = width > 0 ? width : 1920;
    const double h = height > 0 ? height : 1080;
    Scene scene;
    if (type == "classification") {
        scene.topK = {{281, "tabby cat", tenth(swing(timeMs, 8000, 0.55, 0.8) * 100) / 100},
                      {285, "Egyptian cat", 0.12},
                      {282, "tiger cat", 0.05}};
        // The cat sits in the middle; classification reports no box for it.
        scene.objects = {
            {281, "tabby cat", 0, tenth(w * 0.4), tenth(h * 0.45), tenth(w * 0.2), tenth(h * 0.3)}};
    } else if (type == "landmarks") {
        const double cx = swing(timeMs, 12000, w * 0.35, w * 0.65);
        const double cy = swing(timeMs, 9000, h * 0.35, h * 0.6, 1.0);
        const double size = h * 0.3;
        const double offsets[][3] = {{-0.2, -0.15, 0.0},  {0.2, -0.15, 0.0},  {0.0, 0.05, -0.02},
                                     {-0.15, 0.25, 0.01}, {0.15, 0.25, 0.01}, {0.0, 0.4, 0.0}};
        for (const auto& o : offsets)
            scene.landmarks.append({tenth(cx + o[0] * size), tenth(cy + o[1] * size), o[2]});
        scene.objects = {
            {0, "face", 0.91, tenth(cx - size / 2), tenth(cy - size / 2), tenth(size), tenth(size * 1.2)}};
    } else {
        scene.objects = {
            {0, "person", tenth(swing(timeMs, 10000, 0.7, 0.95) * 100) / 100,
             tenth(swing(timeMs, 18000, 0.1 * w, 0.6 * w)), tenth(0.25 * h), tenth(0.18 * w), tenth(0.6 * h)},
            {2, "car", 0.81, tenth(swing(timeMs, 14000, 0.5 * w, 0.75 * w, 2.0)), tenth(0.55 * h),
             tenth(0.22 * w), tenth(0.25 * h)}};
    }
    return scene;
}

bool isMetadataType(const QString& type) {
    return type == "detection" || type == "classification" || type == "landmarks";
}

QByteArray inferenceFrameJson(const QString& type, qint64 frameId, int width, int height,
                              qint64 timestampUs) {
    Json frame = Json::object();
    frame["type"] = type.toStdString();
    const double w = width > 0 ? width : 1920;
    const double h = height > 0 ? height : 1080;
    frame["result"] = result(sceneAt(type, timestampUs / 1000, width, height), w, h);
    Json stream = Json::object();
    stream["width"] = width;
    stream["height"] = height;
    frame["stream"] = stream;
    frame["schema_version"] = "1.0";
    frame["frame_id"] = frameId;
    frame["timestamp_us"] = timestampUs;
    return QByteArray::fromStdString(frame.dump());
}

QByteArray inferenceEvent(const QByteArray& frameJson) {
    return "event: inference\ndata: " + frameJson + "\n\n";
}

namespace {

// Scripts whose bytes go out in several writes, a pause apart, so that a reader gets them in pieces.
std::optional<SseScript> splitPreset(const QString& name, const QByteArray& f1, const QByteArray& f2) {
    constexpr int kSsePieceDelayMs = 20;
    SseScript script;
    auto add = [&](const QByteArray& bytes) {
        script.steps.append(SseStep{bytes, script.steps.isEmpty() ? 0 : kSsePieceDelayMs});
    };
    if (name == "cr_split") {
        // A CR ends each write; the next write starts with the following line (or the blank one).
        add("event: inference\r");
        add("data: " + f1 + "\r");
        add("\revent: inference\rdata: " + f2.left(f2.size() / 2));
        add(f2.mid(f2.size() / 2) + "\r");
        add("\r");
    } else if (name == "crlf_split") {
        // A CR ends each write and its LF starts the next.
        add("event: inference\r");
        add("\ndata: " + f1 + "\r");
        add("\n\r");
        add("\nevent: inference\r\ndata: " + f2 + "\r\n\r");
        add("\n");
    } else if (name == "oversized") {
        // One event of 1.5 MiB of data in 64 KiB lines, then a good one.
        const QByteArray line = "data: " + QByteArray(64 * 1024, 'x') + "\n";
        add("event: inference\n");
        for (int i = 0; i < 24; ++i) add(line);
        add("\n" + inferenceEvent(f2));
    } else if (name == "endless_line") {
        // A data line of 2 MiB whose end never comes; the connection closes after it.
        add("event: inference\ndata: {\"type\": \"");
        for (int i = 0; i < 8; ++i) add(QByteArray(256 * 1024, 'y'));
    } else if (name == "bom") {
        // A byte-order mark before the first event, split over two writes.
        add("\xEF\xBB");
        add("\xBF" + inferenceEvent(f1) + inferenceEvent(f2));
    } else if (name == "flood") {
        // A good event, then "data:" lines without end, as fast as the client reads.
        add(inferenceEvent(f1) + "event: inference\n");
        script.floodUnit = "data: " + QByteArray(1000, 'x') + "\n";
        script.closeAtEnd = false;
    } else if (name == "flood_events") {
        // A good event, then small events of another name without end, as fast as the client reads.
        add(inferenceEvent(f1));
        script.floodUnit = "event: status\ndata: " + QByteArray(200, 's') + "\n\n";
        script.closeAtEnd = false;
    } else {
        return std::nullopt;
    }
    return script;
}

}  // namespace

QStringList sseScriptPresetNames() {
    return {"comments",    "id_retry", "two_data_lines", "no_blank",  "cr",
            "crlf",        "cr_split", "crlf_split",     "bad_json",  "last_without_blank",
            "other_event", "cut",      "bad_utf8",       "oversized", "endless_line",
            "bom",         "flood",    "flood_events"};
}

std::optional<SseScript> sseScriptPreset(const QString& name, const QString& metadataType) {
    const QByteArray f1 = inferenceFrameJson(metadataType, 1, 1920, 1080, 1'000'000);
    const QByteArray f2 = inferenceFrameJson(metadataType, 2, 1920, 1080, 1'033'333);
    QByteArray bytes;
    if (name == "comments") {
        bytes = ": keep-alive\n\n:another comment\nevent: inference\n: inside an event\ndata: " + f1 + "\n\n";
    } else if (name == "id_retry") {
        bytes = "id: 41\nretry: 1500\nevent: inference\ndata: " + f1 + "\nid: 42\n\n";
    } else if (name == "two_data_lines") {
        // Split after the first member: the line feed that joins the two lines is JSON white space.
        const qsizetype cut = f1.indexOf(",\"result\"") + 1;
        bytes = "event: inference\ndata: " + f1.left(cut) + "\ndata: " + f1.mid(cut) + "\n\n";
    } else if (name == "no_blank") {
        bytes = "event:inference\ndata:" + f1 + "\n\nevent:inference\ndata:    " + f2 + "\n\n";
    } else if (name == "cr") {
        bytes = "event: inference\rdata: " + f1 + "\r\r";
    } else if (name == "crlf") {
        bytes = "event: inference\r\ndata: " + f1 + "\r\n\r\n";
    } else if (name == "bad_json") {
        bytes = "event: inference\ndata: {\"type\": \"detection\", \"result\": \n\n" + inferenceEvent(f2);
    } else if (name == "last_without_blank") {
        bytes = inferenceEvent(f1) + "event: inference\ndata: " + f2 + "\n";
    } else if (name == "other_event") {
        bytes = "event: status\ndata: " + f1 + "\n\ndata: " + f1 + "\n\n" + inferenceEvent(f2);
    } else if (name == "cut") {
        bytes = inferenceEvent(f1) + "event: inference\ndata: " + f2.left(f2.size() / 2);
    } else if (name == "bad_utf8") {
        // A good event, then a byte that is not UTF-8 inside the next one.
        bytes =
            inferenceEvent(f1) + "event: inference\ndata: {\"label\": \"caf\xff\"}\n\n" + inferenceEvent(f2);
    } else {
        return splitPreset(name, f1, f2);
    }
    SseScript script;
    script.steps.append(SseStep{bytes, 0});
    return script;
}

}  // namespace bralixsim

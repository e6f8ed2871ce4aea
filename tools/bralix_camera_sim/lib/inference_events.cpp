#include "inference_events.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace bralixsim {

using Json = nlohmann::ordered_json;

namespace {

// A value that swings smoothly between lo and hi as frames go by.
double swing(qint64 frameId, double period, double lo, double hi, double phase = 0) {
    const double t = (std::sin(double(frameId) / period * 6.283185307179586 + phase) + 1) / 2;
    return std::round((lo + t * (hi - lo)) * 10) / 10;
}

Json detection(int classId, const char* label, double confidence, double x, double y, double w, double h) {
    auto tenth = [](double v) { return std::round(v * 10) / 10; };
    Json box = Json::object();
    box["x"] = tenth(x);
    box["y"] = tenth(y);
    box["w"] = tenth(w);
    box["h"] = tenth(h);
    Json j = Json::object();
    j["class_id"] = classId;
    j["label"] = label;
    j["confidence"] = confidence;
    j["bbox"] = box;
    return j;
}

Json classification(int classId, const char* label, double confidence) {
    Json j = Json::object();
    j["class_id"] = classId;
    j["label"] = label;
    j["confidence"] = confidence;
    return j;
}

Json result(const QString& type, qint64 f, int width, int height) {
    const double w = width > 0 ? width : 1920;
    const double h = height > 0 ? height : 1080;
    Json r = Json::object();
    if (type == "classification") {
        Json top = Json::array();
        top.push_back(classification(281, "tabby cat", swing(f, 40, 0.55, 0.8)));
        top.push_back(classification(285, "Egyptian cat", 0.12));
        top.push_back(classification(282, "tiger cat", 0.05));
        r["top_k"] = top;
    } else if (type == "landmarks") {
        const double cx = swing(f, 60, w * 0.35, w * 0.65);
        const double cy = swing(f, 45, h * 0.35, h * 0.6, 1.0);
        const double size = h * 0.3;
        Json points = Json::array();
        const double offsets[][3] = {{-0.2, -0.15, 0.0},  {0.2, -0.15, 0.0},  {0.0, 0.05, -0.02},
                                     {-0.15, 0.25, 0.01}, {0.15, 0.25, 0.01}, {0.0, 0.4, 0.0}};
        for (const auto& o : offsets) {
            Json p = Json::object();
            p["x"] = std::round((cx + o[0] * size) * 10) / 10;
            p["y"] = std::round((cy + o[1] * size) * 10) / 10;
            p["z"] = o[2];
            points.push_back(p);
        }
        Json set = Json::object();
        set["landmarks"] = points;
        set["label"] = "face";
        set["score"] = 0.93;
        r["sets"] = Json::array({set});
        r["objects"] =
            Json::array({detection(0, "face", 0.91, cx - size / 2, cy - size / 2, size, size * 1.2)});
    } else {
        Json objects = Json::array();
        objects.push_back(detection(0, "person", swing(f, 50, 0.7, 0.95), swing(f, 90, 0.1 * w, 0.6 * w),
                                    0.25 * h, 0.18 * w, 0.6 * h));
        objects.push_back(
            detection(2, "car", 0.81, swing(f, 70, 0.5 * w, 0.75 * w, 2.0), 0.55 * h, 0.22 * w, 0.25 * h));
        r["objects"] = objects;
    }
    return r;
}

}  // namespace

bool isMetadataType(const QString& type) {
    return type == "detection" || type == "classification" || type == "landmarks";
}

QByteArray inferenceFrameJson(const QString& type, qint64 frameId, int width, int height,
                              qint64 timestampUs) {
    Json frame = Json::object();
    frame["type"] = type.toStdString();
    frame["result"] = result(type, frameId, width, height);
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

QStringList sseScriptPresetNames() {
    return {"comments", "id_retry", "two_data_lines",     "no_blank",    "cr",
            "crlf",     "bad_json", "last_without_blank", "other_event", "cut"};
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
    } else {
        return std::nullopt;
    }
    SseScript script;
    script.steps.append(SseStep{bytes, 0});
    return script;
}

}  // namespace bralixsim

/*
 * Decodes one inference event from JSON into a frame and stops at the first field that breaks the
 * rules. Text and bytes both pass through the bounded reader and meet in fromJson(), which reads
 * the type, picks the matching list in the result and turns its elements into detections,
 * classifications or landmark sets. Small helpers look up a key, check its kind and throw a
 * FormatException naming it. The sequence of these checks is part of the behaviour, since it
 * decides which key is reported when several are wrong.
 */
#include "features/bralix/data/dto/bralix_inference_frame_dto.h"

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "core/utils/bounded_json.h"

namespace zv {

namespace {

using Json = nlohmann::ordered_json;

// Never returns, which lets the callers use a value right after their check and lets requireInt()
// end without a return statement.
[[noreturn]] void fieldMust(const std::string& key, const char* what) {
    throw FormatException(
        QStringLiteral("Field \"%1\" %2").arg(QString::fromStdString(key), QLatin1String(what)));
}

// Returns a pointer into the document, valid only while that document lives. A key that is present
// with the value null gives a non-null pointer, so callers that accept null must test for it
// themselves.
const Json* member(const Json& object, const std::string& key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Unlike the other require helpers, it reports an absent key and a wrong kind with different
// messages.
const Json& requireObject(const Json& object, const std::string& key) {
    const Json* v = member(object, key);
    if (!v)
        throw FormatException(
            QStringLiteral("Missing required field \"%1\"").arg(QString::fromStdString(key)));
    if (!v->is_object()) fieldMust(key, "must be an object");
    return *v;
}

const Json& requireList(const Json& object, const std::string& key) {
    const Json* v = member(object, key);
    if (!v || !v->is_array()) fieldMust(key, "must be a list");
    return *v;
}

QString requireString(const Json& object, const std::string& key) {
    const Json* v = member(object, key);
    if (!v || !v->is_string()) fieldMust(key, "must be a string");
    return QString::fromStdString(v->get<std::string>());
}

// A JSON integer that fits 64 bits; 12.0 or 1e3 is not one.
qint64 requireInt(const Json& object, const std::string& key) {
    const Json* v = member(object, key);
    if (v && v->is_number_integer()) {
        // The JSON library keeps unsigned integers apart from signed ones, and only the unsigned
        // ones can exceed qint64. 9223372036854775807 is accepted, while 9223372036854775808 falls
        // through to the error below instead of wrapping to a negative number.
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            if (u <= std::uint64_t(std::numeric_limits<qint64>::max())) return qint64(u);
        } else {
            return v->get<std::int64_t>();
        }
    }
    fieldMust(key, "must be an int");
}

double numberOf(const Json& v) {
    // Must be tested first, because is_number_integer() is also true for unsigned values and
    // reading a very large one as signed would make it negative. Integers beyond 2^53 may be
    // rounded in the double.
    if (v.is_number_unsigned()) return double(v.get<std::uint64_t>());
    if (v.is_number_integer()) return double(v.get<std::int64_t>());
    return v.get<double>();
}

double requireNumber(const Json& object, const std::string& key) {
    const Json* v = member(object, key);
    if (!v || !v->is_number()) fieldMust(key, "must be a number");
    return numberOf(*v);
}

// Absent or null gives the fallback.
double optionalNumber(const Json& object, const std::string& key, double fallback) {
    const Json* v = member(object, key);
    if (!v || v->is_null()) return fallback;
    if (!v->is_number()) fieldMust(key, "must be a number");
    return numberOf(*v);
}

// A list element must be an object; it is named by its kind.
const Json& element(const Json& value, const char* kind) {
    // The kind takes the place of the key in the message, as in Field "detection" must be an
    // object; the position in the list is not given.
    if (!value.is_object()) fieldMust(kind, "must be an object");
    return value;
}

BralixDetectionDto detectionFrom(const Json& value) {
    const Json& j = element(value, "detection");
    BralixDetectionDto d;
    d.classId = requireInt(j, "class_id");
    d.label = requireString(j, "label");
    d.confidence = requireNumber(j, "confidence");
    const Json& box = requireObject(j, "bbox");
    d.bbox.x = requireNumber(box, "x");
    d.bbox.y = requireNumber(box, "y");
    d.bbox.w = requireNumber(box, "w");
    d.bbox.h = requireNumber(box, "h");
    return d;
}

BralixClassificationResultDto classificationFrom(const Json& value) {
    const Json& j = element(value, "classification");
    BralixClassificationResultDto c;
    c.classId = requireInt(j, "class_id");
    c.label = requireString(j, "label");
    c.confidence = requireNumber(j, "confidence");
    return c;
}

BralixLandmarkDto landmarkFrom(const Json& value) {
    const Json& j = element(value, "landmark");
    BralixLandmarkDto p;
    p.x = requireNumber(j, "x");
    p.y = requireNumber(j, "y");
    // A point without z, or with z null, lies at depth 0, but a z of another kind such as a string
    // is an error.
    p.z = optionalNumber(j, "z", 0);
    return p;
}

BralixLandmarkSetDto landmarkSetFrom(const Json& value) {
    const Json& j = element(value, "landmark_set");
    BralixLandmarkSetDto s;
    // The list is looked up before label and score, yet its points are read after them. A set
    // lacking both landmarks and label is thus reported for landmarks, and a bad point shows up
    // only once label and score have passed.
    const Json& points = requireList(j, "landmarks");
    s.label = requireString(j, "label");
    s.score = optionalNumber(j, "score", 1);
    for (const Json& p : points) s.landmarks.append(landmarkFrom(p));
    return s;
}

}  // namespace

BralixInferenceFrameDto BralixInferenceFrameDto::fromJsonString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The parsed document is a temporary that lives until fromJson() returns. That is enough,
    // because the frame holds its own copies and no pointers into the JSON.
    return fromJson(readBoundedJson(bytes, {}, QStringLiteral("inference event")));
}

BralixInferenceFrameDto BralixInferenceFrameDto::fromJsonBytes(QByteArrayView bytes) {
    return fromJson(readBoundedJson(bytes, {}, QStringLiteral("inference event")));
}

BralixInferenceFrameDto BralixInferenceFrameDto::fromJson(const Json& json) {
    if (!json.is_object()) fieldMust("root", "must be an object");
    BralixInferenceFrameDto frame;
    frame.type = requireString(json, "type");
    const Json& result = requireObject(json, "result");
    const Json& stream = requireObject(json, "stream");
    frame.stream.width = requireInt(stream, "width");
    frame.stream.height = requireInt(stream, "height");

    // The lists are looked up before the frame's own fields; their elements are read last.
    const Json* objects = nullptr;
    const Json* topK = nullptr;
    const Json* sets = nullptr;
    if (frame.type == QLatin1String("detection")) {
        objects = &requireList(result, "objects");
    } else if (frame.type == QLatin1String("classification")) {
        topK = &requireList(result, "top_k");
    } else if (frame.type == QLatin1String("landmarks")) {
        sets = &requireList(result, "sets");
        const Json* optionalObjects = member(result, "objects");
        // Detections are optional beside landmarks: an absent or null "objects" gives none, while
        // a value such as 5 fails as not being a list.
        if (optionalObjects && !optionalObjects->is_null()) objects = &requireList(result, "objects");
    } else {
        // An unknown type is refused after the stream size has been checked but before
        // schema_version is read.
        throw FormatException(QStringLiteral("Unsupported inference metadata type \"%1\"").arg(frame.type));
    }

    frame.schemaVersion = requireString(json, "schema_version");
    frame.frameId = requireInt(json, "frame_id");
    frame.timestampUs = requireInt(json, "timestamp_us");

    // For a landmarks frame the sets are decoded before the objects, so a fault in a set is
    // reported ahead of one in a detection. Empty lists are valid and add nothing.
    if (topK) {
        for (const Json& c : *topK) frame.classifications.append(classificationFrom(c));
    }
    if (sets) {
        for (const Json& s : *sets) frame.landmarkSets.append(landmarkSetFrom(s));
    }
    if (objects) {
        for (const Json& o : *objects) frame.detections.append(detectionFrom(o));
    }
    return frame;
}

}  // namespace zv

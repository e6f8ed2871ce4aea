/*
 * Drives a camera's HTTP side with tables of requests and checks status, headers, JSON keys and
 * types, and the record the camera keeps of the request. Well-formed requests go through request()
 * or get(); broken ones and split bodies go through exchange(), which sends bytes as given. The
 * rows of a table run against one camera and its state, so an earlier row can prepare or spoil a
 * later one. The last test feeds the request parser directly, without a socket.
 */
#include <QSet>

#include "http_connection.h"
#include "sim_client.h"

namespace bralixsim::test {
namespace {

// Expected JSON shape: key -> type ("bool", "int", "string", "array", "object", "null", or two
// joined by "|"). The keys of the answer must be exactly these, in this order.
using Shape = std::vector<std::pair<std::string, std::string>>;

// Signed and unsigned whole numbers both count as "int". A floating-point number falls through to
// "other", which no shape here names, so 12.0 in place of 12 fails.
std::string typeOf(const Json& v) {
    if (v.is_boolean()) return "bool";
    if (v.is_number_integer()) return "int";
    if (v.is_string()) return "string";
    if (v.is_array()) return "array";
    if (v.is_object()) return "object";
    if (v.is_null()) return "null";
    return "other";
}

// Compares the list of keys first, then the type of each wanted key. The order check relies on
// Json keeping keys as they were parsed: a sorted map would put device_name before initialized.
// The ASSERT leaves this function only, so the calling test goes on.
void expectShape(const Json& j, const Shape& shape, const std::string& where) {
    ASSERT_TRUE(j.is_object()) << where << ": " << j.dump();
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    std::vector<std::string> wanted;
    for (const auto& [k, t] : shape) wanted.push_back(k);
    EXPECT_EQ(keys, wanted) << where << ": " << j.dump();
    for (const auto& [k, t] : shape) {
        // A missing key has already failed the comparison above. Skipping it also keeps j[k] from
        // being used on a const object without that key, which the JSON library does not allow.
        if (!j.contains(k)) continue;
        const std::string actual = typeOf(j[k]);
        // The bars on both sides make whole words match: "|null|" is found in "|string|null|",
        // while part of a word would not be.
        EXPECT_NE(("|" + t + "|").find("|" + actual + "|"), std::string::npos)
            << where << " key " << k << " is " << actual << ", wanted " << t;
    }
}

// Shared by the elements of the model list, the answer to an upload and the object inside the
// answer to a load, so the three have to stay alike.
const Shape kModel = {{"id", "string"},
                      {"name", "string"},
                      {"type", "string"},
                      {"source", "string"},
                      {"status", "string"},
                      {"support_level", "string"},
                      {"can_load", "bool"},
                      {"loaded", "bool"},
                      {"adapter", "string|null"},
                      {"pipeline_supported", "bool"},
                      {"metadata_supported", "bool"},
                      {"metadata_type", "string|null"},
                      {"validation_errors", "array"}};

// Covers the top level only; what CameraProfile, ISPProfiles and UVCProfiles hold is not checked.
const Shape kProfile = {{"CameraProfile", "object"}, {"ControlMode", "string"}, {"GenerateDate", "string"},
                        {"ProductName", "string"},   {"ProfileName", "string"}, {"ProfileVersion", "string"},
                        {"ISPProfiles", "object"},   {"UVCProfiles", "object"}};

// One request and the answer it must get. An empty shape does not skip the check: the keys are
// compared exactly, so the answer must then be an empty object. The event stream is the exception,
// as it takes its own branch in the loop.
struct RouteCase {
    QByteArray method;
    QByteArray path;
    QByteArray body;
    int status;
    Shape shape;
    // The key the camera logs, with placeholders where path has real values:
    // /image/settings/brightness is logged as "GET /image/settings/{name}".
    QString route;
    Shape elementShape = {};  // for the elements of the single list in the answer
};

using HttpRoutes = SimFixture;

// Every route once, in an order in which each finds the state it needs.
TEST_F(HttpRoutes, EveryRouteAnswersItsShape) {
    QByteArray multipartType;
    // Also fills multipartType, which the upload row sends as its Content-Type; the boundary named
    // there has to be the one used in this body.
    const QByteArray upload =
        multipartBody("package", "det.zip", makeZip(goodPackageFiles()), &multipartType);
    const QByteArray profile = R"({"ProfileName":"Bright","ISPProfiles":{"Brightness":12}})";
    // The event stream needs a running stream, so its row stands after /stream/start and before
    // /stream/stop. The row for /stream/status comes before the start, where its details may still
    // be null.
    const QList<RouteCase> cases = {
        {"GET",
         "/system/status",
         {},
         200,
         {{"initialized", "bool"}, {"device_name", "string"}},
         "GET /system/status"},
        {"GET",
         "/stream/codecs",
         {},
         200,
         {{"codecs", "array"}},
         "GET /stream/codecs",
         {{"name", "string"}, {"description", "string"}, {"available", "bool"}}},
        {"GET",
         "/stream/formats",
         {},
         200,
         {{"formats", "array"}},
         "GET /stream/formats",
         {{"format", "string"}, {"width", "int"}, {"height", "int"}, {"framerate", "int"}}},
        {"GET",
         "/stream/status",
         {},
         200,
         {{"running", "bool"},
          {"width", "int|null"},
          {"height", "int|null"},
          {"framerate", "int|null"},
          {"codec", "string|null"},
          {"rtsp_url", "string|null"}},
         "GET /stream/status"},
        {"PUT",
         "/stream/format",
         R"({"format":"NV12","width":1280,"height":720,"framerate":30})",
         200,
         {},
         "PUT /stream/format"},
        {"PUT", "/stream/codec", R"({"codec":"mjpeg"})", 200, {}, "PUT /stream/codec"},
        {"POST",
         "/stream/start",
         R"({"width":1920,"height":1080,"framerate":60,"format":"NV12","codec":"h264"})",
         200,
         {{"message", "string"}},
         "POST /stream/start"},
        {"GET", "/ai/inference/stream", {}, 200, {}, "GET /ai/inference/stream"},
        {"POST", "/stream/stop", {}, 200, {}, "POST /stream/stop"},
        {"GET", "/ai/models", {}, 200, {{"models", "array"}}, "GET /ai/models", kModel},
        {"POST",
         "/ai/models/demo-mobilenet-v1/load",
         {},
         200,
         {{"model", "object"}},
         "POST /ai/models/{id}/load"},
        {"POST", "/ai/models/upload", upload, 200, kModel, "POST /ai/models/upload"},
        {"GET",
         "/image/settings/brightness",
         {},
         200,
         {{"id", "int"}, {"name", "string"}, {"supported", "bool"}, {"value", "int"}, {"is_auto", "bool"}},
         "GET /image/settings/{name}"},
        {"PUT",
         "/image/settings/brightness",
         R"({"value":7})",
         200,
         {{"id", "int"}, {"name", "string"}, {"supported", "bool"}, {"value", "int"}, {"is_auto", "bool"}},
         "PUT /image/settings/{name}"},
        {"GET",
         "/image/settings/brightness/range",
         {},
         200,
         {{"name", "string"},
          {"supported", "bool"},
          {"min", "int"},
          {"max", "int"},
          {"step", "int"},
          {"default", "int"}},
         "GET /image/settings/{name}/range"},
        {"POST", "/image/settings/reset", {}, 200, {}, "POST /image/settings/reset"},
        {"GET", "/image/current-gain", {}, 200, {{"current_gain", "int"}}, "GET /image/current-gain"},
        {"GET",
         "/image/current-exposure",
         {},
         200,
         {{"current_exposure", "int"}},
         "GET /image/current-exposure"},
        {"PUT", "/profile/config", profile, 200, {{"message", "string"}}, "PUT /profile/config"},
        {"POST",
         "/profile/activate/image-processing",
         {},
         200,
         {},
         "POST /profile/activate/image-processing"},
        {"GET", "/profile/osp/config", {}, 200, kProfile, "GET /profile/osp/config"},
        {"PUT", "/profile/osp/flag", R"({"flag":"enabled"})", 200, {}, "PUT /profile/osp/flag"},
        {"GET", "/profile/osp/flag", {}, 200, {{"flag", "string"}}, "GET /profile/osp/flag"},
    };

    QSet<QString> covered;
    for (const RouteCase& c : cases) {
        const std::string where = (c.method + ' ' + c.path).toStdString();
        SCOPED_TRACE(where);
        // Reading stops once event data has come in, because this answer stays open while the
        // camera streams. Completeness and close are therefore not asked for here.
        if (c.route == "GET /ai/inference/stream") {
            // The event stream has no length; its head is what this table checks.
            const RawExchange x =
                exchange(cam().address(), cam().httpPort(),
                         {"GET /ai/inference/stream HTTP/1.1\r\nAccept: text/event-stream\r\n\r\n"},
                         [](const QByteArray& b) { return b.contains("\n\n{") || b.contains("data: "); });
            const HttpResponse r = parseResponse(x.bytes);
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(r.header("Content-Type"), "text/event-stream");
            EXPECT_EQ(r.header("Connection"), "close");
        } else {
            const QList<QByteArray> headers = c.route == "POST /ai/models/upload"
                                                  ? QList<QByteArray>{"Content-Type: " + multipartType}
                                                  : QList<QByteArray>{};
            const HttpResponse r = request(cam(), c.method, c.path, c.body, headers);
            EXPECT_TRUE(r.complete);
            EXPECT_TRUE(r.closedByPeer);
            EXPECT_EQ(r.status, c.status) << r.body.toStdString();
            EXPECT_EQ(r.header("Connection"), "close");
            EXPECT_EQ(r.header("Content-Type"), "application/json");
            const Json j = r.json();
            expectShape(j, c.shape, where);
            if (!c.elementShape.empty()) {
                // These answers have a single key, so begin() is the list. An empty list has to
                // fail, or the loop below would pass without having checked anything.
                const Json& list = j.begin().value();
                ASSERT_FALSE(list.empty());
                for (const Json& element : list) expectShape(element, c.elementShape, where + " element");
            }
            // A load wraps the model in an outer object; the row's shape covers the wrapper, this
            // line the model inside.
            if (c.route == "POST /ai/models/{id}/load") expectShape(j["model"], kModel, where + " model");
        }
        ASSERT_FALSE(cam().requests().isEmpty());
        EXPECT_EQ(cam().requests().last().route, c.route);
        covered << c.route;
    }
    const QStringList all = routeKeys();
    // Compares both ways: a route in routeKeys() without a row here fails, and so does a logged
    // route that routeKeys() doesn't list.
    EXPECT_EQ(covered, QSet<QString>(all.begin(), all.end()));
    // The fixed number catches a route dropped from routeKeys() and from the table together, which
    // the comparison of the sets would let pass. It has to change whenever a route is added.
    EXPECT_EQ(all.size(), 23);
}

TEST_F(HttpRoutes, EncodedSlashAndBlankStayInOneSettingName) {
    // The path must be split at its slashes before the escapes are decoded.
    // /image/settings/a%2Fb%20c then gives three segments; decoding first would give four and miss
    // the route.
    ImageSetting odd;
    odd.id = 99;
    odd.name = "a/b c";
    odd.min = 0;
    odd.max = 10;
    odd.value = 4;
    cam().state().settings.append(odd);

    const HttpResponse value = get("/image/settings/a%2Fb%20c");
    ASSERT_EQ(value.status, 200) << value.body.toStdString();
    EXPECT_EQ(value.json()["name"], "a/b c");
    EXPECT_EQ(value.json()["value"], 4);
    const RequestRecord& logged = cam().requests().last();
    EXPECT_EQ(logged.rawPath, "/image/settings/a%2Fb%20c");
    EXPECT_EQ(logged.segments, (QStringList{"image", "settings", "a/b c"}));

    // The suffix is a segment of its own, so the range route still matches after a name that holds
    // a slash.
    const HttpResponse range = get("/image/settings/a%2Fb%20c/range");
    EXPECT_EQ(range.status, 200);
    EXPECT_EQ(range.json()["max"], 10);

    // Unencoded, the slash splits the path and no route matches.
    EXPECT_EQ(get("/image/settings/a/b%20c").status, 404);
    EXPECT_EQ(cam().requests().last().segments, (QStringList{"image", "settings", "a", "b c"}));
}

TEST_F(HttpRoutes, UnknownPathsMethodsAndBrokenRequests) {
    struct Case {
        QByteArray raw;
        int status;
    };
    // A known path with a wrong method gives 405, an unknown path 404, and a trailing slash makes
    // a path unknown. Two differing lengths leave the end of the body unclear, and "zz" is no
    // hexadecimal chunk size, so both give 400. The last row is sound HTTP with a full 9-byte
    // body; it is the JSON that fails.
    const QList<Case> cases = {
        {"GET /nothing/here HTTP/1.1\r\n\r\n", 404},
        {"DELETE /system/status HTTP/1.1\r\n\r\n", 405},
        {"GET /system/status/ HTTP/1.1\r\n\r\n", 404},
        {"GARBAGE\r\n\r\n", 400},
        {"GET /system/status HTTP/2.0\r\n\r\n", 505},
        {"PUT /stream/codec HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n12345", 400},
        {"PUT /stream/codec HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        {"PUT /stream/codec HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"PUT /image/settings/brightness HTTP/1.1\r\nContent-Length: 9\r\n\r\nnot json!", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        const RawExchange x = exchange(cam().address(), cam().httpPort(), {c.raw});
        const HttpResponse r = parseResponse(x.bytes);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(x.closedByPeer);
        EXPECT_TRUE(r.json().contains("error"));
        // Requests that never reach a route, such as the GARBAGE line, are logged with their
        // status too.
        EXPECT_EQ(cam().requests().last().status, c.status);
    }
}

// Bodies arrive in any split: with Content-Length, chunked (with extensions and trailers), and
// after "100 Continue".
TEST_F(HttpRoutes, BodiesInEveryFraming) {
    // Left without the blank line that ends a head, so that each case can add its own framing
    // header first.
    const QByteArray head = "PUT /image/settings/contrast HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        int value;
    };
    // Each case sets a different value, so none can pass on what an earlier one left behind. The
    // bodies are 12 bytes long; the chunked one comes as 5 and 7, with the second chunk in a later
    // write. "head split" cuts after "PUT /image" and again before the blank line, so the parser
    // must keep unfinished lines between reads.
    const QList<Case> cases = {
        {"length split", {head + "Content-Length: 12\r\n\r\n{\"val", "ue\":61}"}, 61},
        {"head split", {head.left(10), head.mid(10) + "Content-Length: 12\r\n", "\r\n{\"value\":62}"}, 62},
        {"chunked",
         {head + "Transfer-Encoding: chunked\r\n\r\n5;ext=1\r\n{\"val\r\n",
          "7\r\nue\":63}\r\n0\r\nX-Trailer: 1\r\n\r\n"},
         63},
        {"bare line feeds",
         {"PUT /image/settings/contrast HTTP/1.1\nContent-Length: 12\n\n{\"value\":64}"},
         64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawExchange x = exchange(cam().address(), cam().httpPort(), c.chunks);
        const HttpResponse r = parseResponse(x.bytes);
        EXPECT_EQ(r.status, 200) << x.bytes.toStdString();
        EXPECT_EQ(r.json()["value"], c.value);
        EXPECT_EQ(cam().state().setting("contrast")->value, c.value);
        // The log holds the body as decoded, without chunk sizes, extensions or trailers.
        EXPECT_EQ(cam().requests().last().body,
                  QByteArray("{\"value\":") + QByteArray::number(c.value) + "}");
    }

    // The client that asks waits for "100 Continue" before sending its body.
    const RawExchange x = exchange(cam().address(), cam().httpPort(),
                                   {head + "Expect: 100-continue\r\nContent-Length: 12\r\n\r\n"},
                                   [](const QByteArray& b) { return b.contains("100 Continue\r\n\r\n"); });
    // The promised 12 bytes are never sent. Reading stops at the interim answer, so contrast keeps
    // the 64 from the last case.
    EXPECT_TRUE(x.bytes.startsWith("HTTP/1.1 100 Continue\r\n\r\n")) << x.bytes.toStdString();
}

// Feeding single bytes puts a break at every possible place, inside line ends, chunk sizes and
// escapes alike, and must lead to the same result as one call.
TEST(HttpRequestParser, ByteByByteEqualsAllAtOnce) {
    const QByteArray raw =
        "POST /a%20b?x=1 HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n";
    HttpRequestParser whole;
    ASSERT_EQ(whole.feed(raw), HttpRequestParser::Result::Complete);
    HttpRequestParser bytewise;
    HttpRequestParser::Result last = HttpRequestParser::Result::NeedMore;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Tested before each feed, so a completion or an error ahead of the last byte fails with
        // its position. Starting from NeedMore lets the first round through.
        ASSERT_EQ(last, HttpRequestParser::Result::NeedMore) << "completed early at byte " << i;
        last = bytewise.feed(raw.mid(i, 1));
    }
    EXPECT_EQ(last, HttpRequestParser::Result::Complete);
    EXPECT_EQ(bytewise.body, "abc");
    EXPECT_EQ(whole.body, "abc");
    EXPECT_EQ(bytewise.target, "/a%20b?x=1");
    // The target keeps its escapes and its query; splitting it into segments drops "?x=1" and
    // decodes %20.
    EXPECT_EQ(decodePathSegments(bytewise.target), QStringList{"a b"});
    // An invalid escape stays as it is instead of failing the path. Hex digits may be lower case,
    // and the slash from %2f does not start a new segment.
    EXPECT_EQ(decodePathSegments("/x/%zz/%41%2f"), (QStringList{"x", "%zz", "A/"}));
}

}  // namespace
}  // namespace bralixsim::test

#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace zv {

// The readers of a Bralix camera's answer bodies (the body of a 2xx answer), each through the
// bounded JSON reader (core/utils/bounded_json). They throw FormatException for a body that is no
// JSON, passes a limit or has the wrong shape; `route` ("GET /ai/models") names the answer in the
// text. The data source reads every answer with one of them.
struct BralixAnswers {
    // A JSON object.
    static nlohmann::ordered_json object(const QByteArray& body, const QString& route);
    // An answer nobody reads: empty, or any JSON.
    static void ignored(const QByteArray& body, const QString& route);
    // The list under "formats".
    static std::vector<nlohmann::ordered_json> streamFormats(const QByteArray& body, const QString& route);
    // The list of objects under "models".
    static std::vector<nlohmann::ordered_json> models(const QByteArray& body, const QString& route);
    // The object under "model".
    static nlohmann::ordered_json loadedModel(const QByteArray& body, const QString& route);
    // The integer under key (no fraction, in range).
    static int integerField(const QByteArray& body, const QString& route, const char* key);
    // Any JSON value; one that is not an object comes wrapped as {"data": value}.
    static nlohmann::ordered_json anyValue(const QByteArray& body, const QString& route);
};

}  // namespace zv

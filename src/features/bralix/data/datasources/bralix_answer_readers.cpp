/*
 * Parses an answer body through readBoundedJson, checks the one shape the caller needs and hands
 * out just that part. object() is the base step: listField, loadedModel and integerField start
 * from it, and streamFormats and models build on listField. A missing or mistyped field ends in
 * wrongField, so its message names both key and route. No state is kept between calls.
 */
#include "features/bralix/data/datasources/bralix_answer_readers.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "core/utils/bounded_json.h"
#include "features/bralix/data/dto/lenient_json_values.h"

namespace zv {

using Json = nlohmann::ordered_json;

namespace {

// Never returns, so callers may use their iterator or optional right after the check.
[[noreturn]] void wrongField(const QString& route, const char* key, const char* what) {
    throw FormatException(QStringLiteral("Field \"") + QLatin1String(key) +
                          QStringLiteral("\" of the answer to ") + route + QStringLiteral(" must be ") +
                          QLatin1String(what));
}

Json listField(const QByteArray& body, const QString& route, const char* key) {
    Json answer = BralixAnswers::object(body, route);
    const auto it = answer.find(key);
    // The end() test has to come first, as the end iterator must not be dereferenced.
    if (it == answer.end() || !it->is_array()) wrongField(route, key, "a list");
    // answer is a non-const local, which lets the list be moved out instead of copied.
    return std::move(*it);
}

}  // namespace

Json BralixAnswers::object(const QByteArray& body, const QString& route) {
    Json answer = readBoundedJson(body);
    if (!answer.is_object()) {
        throw FormatException(QStringLiteral("The answer to ") + route +
                              QStringLiteral(" is not a JSON object"));
    }
    return answer;
}

void BralixAnswers::ignored(const QByteArray& body, const QString&) {
    // A non-empty body is parsed only so that malformed JSON still throws; the value is dropped.
    if (!body.isEmpty()) readBoundedJson(body);
}

std::vector<Json> BralixAnswers::streamFormats(const QByteArray& body, const QString& route) {
    Json list = listField(body, route, "formats");
    return std::vector<Json>(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
}

std::vector<Json> BralixAnswers::models(const QByteArray& body, const QString& route) {
    Json list = listField(body, route, "models");
    std::vector<Json> out;
    out.reserve(list.size());
    for (Json& model : list) {
        // One entry of another type fails the whole answer; the models already moved to out are
        // discarded.
        if (!model.is_object()) wrongField(route, "models", "a list of objects");
        out.push_back(std::move(model));
    }
    return out;
}

Json BralixAnswers::loadedModel(const QByteArray& body, const QString& route) {
    Json answer = object(body, route);
    const auto it = answer.find("model");
    if (it == answer.end() || !it->is_object()) wrongField(route, "model", "an object");
    return std::move(*it);
}

int BralixAnswers::integerField(const QByteArray& body, const QString& route, const char* key) {
    const Json answer = object(body, route);
    const auto it = answer.find(key);
    // A missing key and a value strictInt rejects both give an empty optional, so they share one
    // error.
    const std::optional<int> value = it == answer.end() ? std::nullopt : strictInt(*it);
    if (!value) wrongField(route, key, "an integer");
    return *value;
}

Json BralixAnswers::anyValue(const QByteArray& body, const QString&) {
    Json answer = readBoundedJson(body);
    // {"a": 1} comes back as it is, while [1, 2] becomes {"data": [1, 2]}.
    if (answer.is_object()) return answer;
    Json wrapped = Json::object();
    wrapped["data"] = std::move(answer);
    return wrapped;
}

}  // namespace zv

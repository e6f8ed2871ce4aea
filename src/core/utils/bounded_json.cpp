/*
 * Decodes JSON text from outside under a byte limit and a nesting limit. readBoundedJson checks
 * the size, then lets the parser feed events to a DOM builder that counts open containers and
 * stops the parse at the first one too deep. Refusals leave it as a FormatException.
 * jsonNestingExceeds answers the depth question alone with a character scan and builds no tree.
 */
#include "core/utils/bounded_json.h"

#include <cstddef>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"

namespace zv {

namespace {

using Json = nlohmann::ordered_json;
using DomParser = nlohmann::detail::json_sax_dom_parser<Json>;

// nlohmann's DOM builder with a depth gate in front: the parser itself keeps its own stack on the
// heap, so refusing the level past the limit is all that keeps the tree shallow.
class DepthLimitedDomParser : public DomParser {
public:
    DepthLimitedDomParser(Json& root, int maxDepth) : DomParser(root, true), maxDepth_(maxDepth) {}

    bool start_object(std::size_t size) { return enter() && DomParser::start_object(size); }
    bool end_object() {
        --depth_;
        return DomParser::end_object();
    }
    bool start_array(std::size_t size) { return enter() && DomParser::start_array(size); }
    bool end_array() {
        --depth_;
        return DomParser::end_array();
    }

    bool tooDeep() const { return tooDeep_; }

private:
    // Returning false makes the parser stop, and the base class never sees the container. With
    // maxDepth_ 2, the text [[[ counts 1, 2, 3 and fails on the third bracket.
    bool enter() {
        if (++depth_ <= maxDepth_) return true;
        tooDeep_ = true;
        return false;
    }

    int maxDepth_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

}  // namespace

Json readBoundedJson(QByteArrayView text, JsonReadLimits limits, const QString& what) {
    if (text.size() > limits.maxBytes) {
        throw FormatException(what + QStringLiteral(" larger than %1 bytes").arg(limits.maxBytes));
    }
    Json root;
    DepthLimitedDomParser sax(root, limits.maxDepth);
    try {
        const char* begin = text.data();
        const char* end = begin + text.size();
        // A false return comes from the depth gate, which tooDeep() tells apart; malformed text
        // raises a parser exception instead, because the builder was constructed with exceptions
        // allowed.
        if (!Json::sax_parse(begin, end, &sax)) {
            throw FormatException(
                sax.tooDeep()
                    ? what + QStringLiteral(" nested too deeply: more than %1 levels").arg(limits.maxDepth)
                    : what + QStringLiteral(" is not valid JSON"));
        }
    } catch (const nlohmann::json::exception& e) {
        throw FormatException(QString::fromUtf8(e.what()));
    }
    return root;
}

bool jsonNestingExceeds(QByteArrayView text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char ch : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (ch == '\\') {
                escaped = true;
            } else if (ch == '"') {
                inString = false;
            }
            continue;
        }
        if (ch == '"') {
            inString = true;
        } else if (ch == '{' || ch == '[') {
            if (++depth > limit) return true;
        } else if (ch == '}' || ch == ']') {
            --depth;
        }
    }
    return false;
}

}  // namespace zv

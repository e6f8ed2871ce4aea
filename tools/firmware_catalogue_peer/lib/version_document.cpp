/*
 * Holds a sample version document and wraps a given document in a route that the peer tries before
 * its own paths. The route keeps the bytes itself, so they need not outlive the call that built
 * it.
 */
#include "version_document.h"

namespace fwpeer {

QByteArray builtInVersionDocument() {
    return QByteArrayLiteral(
        "{\n"
        "  \"latest_version\": \"26.09.0\",\n"
        "  \"download_url\": \"https://downloads.zantri-cameras.example/zantriviewer/26.09.0/"
        "ZantriViewer-26.09.0-linux-x86_64.tar.gz\",\n"
        "  \"release_notes\": [\"Simulated release of the firmware catalogue peer.\", "
        "\"Nothing is downloaded from this address.\"],\n"
        "  \"file_size_bytes\": 104857600\n"
        "}\n");
}

Route versionDocumentRoute(QByteArray document) {
    return [document = std::move(document)](const RequestRecord& record) -> std::optional<RouteAnswer> {
        const QStringList expected{QStringLiteral(".zantriviewer"), QStringLiteral(".version_info.json")};
        // Segments arrive percent-decoded, so /%2Ezantriviewer/.version_info.json matches too;
        // nullopt passes the request on to the next route.
        if (record.pathSegments != expected) return std::nullopt;
        if (record.method != "GET")
            return RouteAnswer{405, QByteArrayLiteral("{\"detail\": \"Only GET is served\"}")};
        return RouteAnswer{200, document};
    };
}

}  // namespace fwpeer

#pragma once

#include <QByteArray>

#include "firmware_catalogue_peer.h"

namespace fwpeer {

// Where the application asks for its version document.
inline constexpr const char* kVersionDocumentPath = "/.zantriviewer/.version_info.json";

// The built-in version document: a newer release, 26.09.0 (README: "Version document").
QByteArray builtInVersionDocument();

// A route for addRoute: GET of the version document's path is answered 200 with `document`
// verbatim (whatever it holds), other methods 405; any other path is not its own.
Route versionDocumentRoute(QByteArray document = builtInVersionDocument());

}  // namespace fwpeer

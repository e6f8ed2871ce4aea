/*
 * Simulates a driver registry from memory: it lists the drivers of a family, resolves a chosen one
 * to a release with its package and installer, and serves the package itself. loadFixture checks a
 * JSON fixture, builds the archives for its release version and replaces both together; answer
 * then only reads them. The constructor loads the built-in fixture, so requests can be answered
 * from the start. One table of special profile ids drives the unusual cases: the built-in
 * catalogues offer them, and the resolution looks up there which level and package to answer.
 */
#include "driver_registry.h"

#include <archive_entry.h>

#include <QUrl>

#include <archive.h>
#include <nlohmann/json.hpp>

#include "firmware_catalogue_peer.h"

namespace fwpeer {

using Json = nlohmann::ordered_json;

namespace {

// Used both to match the download route and to build the address in a resolution, so the two
// cannot drift apart.
constexpr const char* kPackageFolder = "driver-packages";

QByteArray dumpJson(const Json& j) { return QByteArray::fromStdString(j.dump()); }

// The body of an HTTP error. A driver that is merely refused is answered with status 200 and a
// support level instead; see refuse in answer.
RouteAnswer detail(int status, const QString& text) {
    return {status, dumpJson(Json{{"detail", text.toStdString()}})};
}

// Reads input leniently: a map that is no object, a missing key and a value that is no text all
// give an empty string, so that answer needs no type checks of its own.
QString textAt(const Json& map, const char* key) {
    if (!map.is_object()) return {};
    auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Returns a reference into the given map, or to a shared empty object when there is nothing
// fitting. The map must outlive the result, so do not pass a temporary.
const Json& objectAt(const Json& map, const char* key) {
    static const Json empty = Json::object();
    if (!map.is_object()) return empty;
    auto it = map.find(key);
    return it != map.end() && it->is_object() ? *it : empty;
}

// As objectAt, for arrays: a missing or wrongly typed list loops zero times.
const Json& listAt(const Json& map, const char* key) {
    static const Json empty = Json::array();
    if (!map.is_object()) return empty;
    auto it = map.find(key);
    return it != map.end() && it->is_array() ? *it : empty;
}

// The installer scripts. Each prints what it was given and writes nothing outside its own folder,
// so running one as root on a developer's machine changes nothing else.
const char* const kStandardScript = R"sh(#!/bin/bash
# Simulated camera driver installer: about two seconds of progress, on standard output as an
# installer's progress belongs (standard error is for what went wrong).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
echo "Simulated camera driver installer"
echo "Arguments: $*"
for step in 1 2 3 4 5 6 7 8;
do
  echo "[$step/8] Installing driver files"
  echo "[$step/8] Checking the board"
  sleep 0.25
done
printf '%s\n' "$@" > "$here/installed-arguments.txt"
echo "Driver installed."
)sh";

// Reports on both streams and ends with code 3, to show how a failing installer is handled.
const char* const kExitThreeScript = R"sh(#!/bin/bash
# Simulated camera driver installer that fails.
echo "Simulated camera driver installer"
echo "Arguments: $*"
sleep 0.5
echo "Simulated failure: the board refused the driver" >&2
exit 3
)sh";

// Prints 1001 lines without a pause, the arguments and then the numbered ones, so that they arrive
// in a burst.
const char* const kManyLinesScript = R"sh(#!/bin/bash
# Simulated camera driver installer with a long log.
echo "Arguments: $*"
for i in $(seq 1 1000); do
  echo "Log line $i of 1000"
done
)sh";

// The shell's printf turns the octal escapes into the bytes 0xFF and 0xFE, which never occur in
// UTF-8. The raw string passes the backslashes on untouched.
const char* const kNotUtf8Script = R"sh(#!/bin/bash
# Simulated camera driver installer whose output is not UTF-8.
echo "Arguments: $*"
printf 'Driver output \377\376 that is not UTF-8\n'
)sh";

// One archive entry. tarGz tells its kind in this order: a link target makes it a symbolic link, a
// path ending in a slash a folder, and anything else a regular file.
struct PackageFile {
    QString path;
    QByteArray bytes;
    bool executable = false;
    QString symlinkTo;  // non-empty: a symbolic link entry to this target
};

// The write callback of libarchive: buffer is the byte array given to archive_write_open.
// Returning the full size says that everything was taken; a negative value would mean an error.
la_ssize_t appendToBuffer(struct archive*, void* buffer, const void* data, size_t size) {
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return static_cast<la_ssize_t>(size);
}

// Packs the files into a gzip-compressed tar in memory. Times and modes come from the code and not
// from the clock or the disk, so equal input gives equal bytes and thus a stable digest.
QByteArray tarGz(const QList<PackageFile>& files) {
    QByteArray out;
    struct archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    // No time stamp in the gzip head: the same fixture gives the same digest.
    archive_write_set_filter_option(a, "gzip", "timestamp", nullptr);
    archive_write_set_format_pax_restricted(a);
    // Not padded to tape blocks: the package ends where the gzip stream does.
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(a, &out, nullptr, appendToBuffer, nullptr);
    for (const PackageFile& f : files) {
        struct archive_entry* e = archive_entry_new();
        const QByteArray path = f.path.toUtf8();
        archive_entry_set_pathname(e, path.constData());
        if (!f.symlinkTo.isEmpty()) {
            const QByteArray target = f.symlinkTo.toUtf8();
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_perm(e, 0777);
            archive_entry_set_symlink(e, target.constData());
        } else if (f.path.endsWith('/')) {
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, f.executable ? 0755 : 0644);
            // Set before the header is written, because tar stores the size ahead of the data.
            archive_entry_set_size(e, f.bytes.size());
        }
        // A constant time for the entries, as the current time would change the digest at each
        // start.
        archive_entry_set_mtime(e, 1700000000, 0);
        archive_write_header(a, e);
        // Folders and links have no bytes and consist of their header alone.
        if (!f.bytes.isEmpty()) archive_write_data(a, f.bytes.constData(), size_t(f.bytes.size()));
        archive_entry_free(e);
    }
    // Closing writes the end of the tar and of the gzip stream through the callback, so out is
    // complete only after this.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

// What one special driver profile id does.
struct Special {
    const char* profileId;
    const char* level;    // the support level answered
    const char* package;  // the package answered (none: not installable)
};

// A row added here shows up by itself in specialProfileIds and in the built-in catalogues. Its
// package must be a name that buildPackages creates, or null for a refusal, because answer looks
// it up with at(), which throws on an unknown name.
const Special kSpecials[] = {
    {"zv-test-metadata-outdated", "metadata_outdated", "zv_camera_driver.tar.gz"},
    {"zv-test-selection-required", "selection_required", nullptr},
    {"zv-test-release-unavailable", "release_unavailable", nullptr},
    {"zv-test-unsupported", "unsupported", nullptr},
    {"zv-test-exit-3", "supported", "zv_camera_driver_exit_3.tar.gz"},
    {"zv-test-top-folder", "supported", "zv_camera_driver_top_folder.tar.gz"},
    {"zv-test-many-lines", "supported", "zv_camera_driver_many_lines.tar.gz"},
    {"zv-test-not-utf8", "supported", "zv_camera_driver_not_utf8.tar.gz"},
    {"zv-test-linked-installer", "supported", "zv_camera_driver_linked_installer.tar.gz"},
    {"zv-test-slow-download", "supported", "zv_camera_driver_slow.tar.gz"},
};

// Null means an ordinary profile. The pointer leads into the static table and stays valid.
const Special* specialOf(const QString& profileId) {
    for (const Special& s : kSpecials) {
        if (profileId == QLatin1String(s.profileId)) return &s;
    }
    return nullptr;
}

// Makes the archives by file name, the same name that the download route looks up. The version is
// written into the VERSION file of each archive, so another release version changes all digests.
std::map<QString, QByteArray> buildPackages(const QString& version) {
    const QByteArray versionFile = ("zv-camera-driver " + version + "\n").toUtf8();
    // The folder is either empty or ends with a slash, as it is put straight before the file
    // names: "zv-camera-driver/" gives "zv-camera-driver/install.sh".
    auto standard = [&](const QString& folder, const char* script) {
        return QList<PackageFile>{{folder + "install.sh", script, true}, {folder + "VERSION", versionFile}};
    };
    std::map<QString, QByteArray> out;
    out["zv_camera_driver.tar.gz"] = tarGz(standard(QString(), kStandardScript));
    out["zv_camera_driver_exit_3.tar.gz"] = tarGz(standard(QString(), kExitThreeScript));
    // Here the files lie one folder down, while the resolution still names plain "install.sh" as
    // the script path. The reader of the package has to cope with the extra folder.
    QList<PackageFile> wrapped{{"zv-camera-driver/", {}}};
    wrapped += standard(QStringLiteral("zv-camera-driver/"), kStandardScript);
    out["zv_camera_driver_top_folder.tar.gz"] = tarGz(wrapped);
    out["zv_camera_driver_many_lines.tar.gz"] = tarGz(standard(QString(), kManyLinesScript));
    out["zv_camera_driver_not_utf8.tar.gz"] = tarGz(standard(QString(), kNotUtf8Script));
    // The standard package under its own name, so a fault knob can slow its download alone.
    out["zv_camera_driver_slow.tar.gz"] = out["zv_camera_driver.tar.gz"];
    // install.sh only a link to the real script: unpacked, it holds nothing to run.
    out["zv_camera_driver_linked_installer.tar.gz"] =
        tarGz({{"real-install.sh", kStandardScript, true},
               {"install.sh", {}, false, QStringLiteral("real-install.sh")},
               {"VERSION", versionFile}});
    return out;
}

// One driver choice of a model, in the key order the catalogue prints. An empty interfaceLabel is
// kept as an empty text and not left out.
Json option(const char* profile, const char* module, const char* moduleLabel, const char* interfaceType,
            const char* interfaceLabel, bool isDefault) {
    return Json{{"driverProfileId", profile},
                {"cameraModule", module},
                {"cameraModuleLabel", moduleLabel},
                {"interfaceType", interfaceType},
                {"interfaceLabel", interfaceLabel},
                {"supportedVersions", Json::array()},
                {"default", isDefault}};
}

// KROA with its interface label, KROB the default.
Json kroOptions(const char* prefix) {
    // The prefix keeps the ids of different models apart: "pi5" gives "pi5-kroa-ar0144" and
    // "pi5-krob-ar0144". The temporaries behind c_str() last until the whole expression ends, by
    // which time option has copied them into JSON.
    const std::string p(prefix);
    return Json::array(
        {option((p + "-kroa-ar0144").c_str(), "KROA-AR0144-C", "KROA AR0144", "mipi_csi2", "MIPI CSI-2",
                false),
         option((p + "-krob-ar0144").c_str(), "KROB-AR0144-C", "KROB AR0144", "gmsl2", "", true)});
}

// Appends to its own copy. The ten test options follow the two ordinary ones and are not default,
// so KROB stays the default of the model.
Json withSpecials(Json options) {
    for (const Special& s : kSpecials) {
        options.push_back(option(s.profileId, "KROA-AR0144-C", (std::string("Test: ") + s.profileId).c_str(),
                                 "mipi_csi2", "", false));
    }
    return options;
}

}  // namespace

// Defined here and not in the header, which therefore needs only a forward declaration of it.
struct DriverRegistry::Fixture {
    // Holds when a fixture names no release version.
    QString releaseVersion = QStringLiteral("1.4.0");
    std::map<QString, Json> catalogs;  // by family path segment
};

// The empty Fixture is made first, so that fixture_ is never null, whatever loadFixture does.
DriverRegistry::DriverRegistry() : fixture_(std::make_unique<Fixture>()) { loadFixture(builtInFixture()); }

// Placed where Fixture is complete, since unique_ptr needs the full type to delete it.
DriverRegistry::~DriverRegistry() = default;

QStringList DriverRegistry::specialProfileIds() {
    QStringList ids;
    for (const Special& s : kSpecials) ids << QString::fromLatin1(s.profileId);
    return ids;
}

// Builds the catalogues in code but returns them as text, so they pass through the same checks in
// loadFixture as a fixture given from outside. The special profiles are attached to one model per
// family: the Jetson AGX Orin kit and the Raspberry Pi 5.
QByteArray DriverRegistry::builtInFixture() {
    const Json orinVersions = Json::array({"36.3", "36.4"});
    Json nvidiaModels = Json::array();
    nvidiaModels.push_back({{"id", "jetson-orin-nano-devkit"},
                            {"label", "Jetson Orin Nano Developer Kit"},
                            {"supportedVersions", orinVersions},
                            {"driverOptions", kroOptions("orin-nano")}});
    nvidiaModels.push_back({{"id", "jetson-agx-orin-devkit"},
                            {"label", "Jetson AGX Orin Developer Kit"},
                            {"supportedVersions", orinVersions},
                            {"driverOptions", withSpecials(kroOptions("agx-orin"))}});
    // The carrier board lists only 36.3, whereas the two developer kits also list 36.4, so the
    // version lists differ between models of one family.
    const Json thirdParty = Json::array({Json{{"id", "orin-nx-carrier"},
                                              {"label", "Orin NX carrier board"},
                                              {"supportedVersions", Json::array({"36.3"})},
                                              {"driverOptions", kroOptions("orin-nx-carrier")}}});
    const Json nvidia{{"schemaVersion", "1.0"},
                      {"catalogRevision", "2026.12-sim"},
                      {"family",
                       {{"id", "nvidia"},
                        {"label", "NVIDIA Jetson"},
                        {"categories", Json::array({Json{{"id", "nvidia_jetson_devkit"},
                                                         {"label", "NVIDIA Jetson developer kits"},
                                                         {"models", nvidiaModels}},
                                                    Json{{"id", "third_party_carrier"},
                                                         {"label", "Third-party carrier boards"},
                                                         {"models", thirdParty}}})}}}};
    Json piModels = Json::array();
    piModels.push_back({{"id", "pi4"},
                        {"label", "Raspberry Pi 4"},
                        {"supportedVersions", Json::array({"bookworm"})},
                        {"driverOptions", kroOptions("pi4")}});
    piModels.push_back({{"id", "pi5"},
                        {"label", "Raspberry Pi 5"},
                        {"supportedVersions", Json::array({"bookworm"})},
                        {"driverOptions", withSpecials(kroOptions("pi5"))}});
    const Json pi{
        {"schemaVersion", "1.0"},
        {"catalogRevision", "2026.12-sim"},
        {"family",
         {{"id", "raspberry-pi"},
          {"label", "Raspberry Pi"},
          {"categories",
           Json::array(
               {Json{{"id", "raspberry_pi"}, {"label", "Raspberry Pi boards"}, {"models", piModels}}})}}}};
    return dumpJson(
        Json{{"releaseVersion", "1.4.0"}, {"catalogs", {{"nvidia", nvidia}, {"raspberry-pi", pi}}}});
}

// Takes over a fixture entirely or not at all: everything is built aside, and on failure the
// previous fixture and packages stay in use. Returns false and, if error is given, sets the
// reason. Only the outer shape is checked; answer reads the inside of the catalogues leniently.
bool DriverRegistry::loadFixture(const QByteArray& json, QString* error) {
    try {
        const Json doc = Json::parse(json.constBegin(), json.constEnd());
        if (!doc.is_object()) throw std::runtime_error("the driver fixture must be a JSON object");
        auto next = std::make_unique<Fixture>();
        if (doc.contains("releaseVersion")) {
            if (!doc["releaseVersion"].is_string())
                throw std::runtime_error("\"releaseVersion\" must be a text");
            next->releaseVersion = QString::fromStdString(doc["releaseVersion"].get<std::string>());
        }
        if (!doc.contains("catalogs") || !doc["catalogs"].is_object())
            throw std::runtime_error("\"catalogs\" must be an object of catalogs by family");
        // One unknown family rejects the whole fixture. A family left out is accepted, and
        // requests for it get a 404.
        for (const auto& [family, catalog] : doc["catalogs"].items()) {
            if (family != "nvidia" && family != "raspberry-pi")
                throw std::runtime_error("unknown family \"" + family + "\" (nvidia, raspberry-pi)");
            if (!catalog.is_object())
                throw std::runtime_error("the catalog of " + family + " must be an object");
            next->catalogs[QString::fromStdString(family)] = catalog;
        }
        // Built before the new fixture is moved in: if it throws, neither member has changed, and
        // the move after it cannot fail.
        packages_ = buildPackages(next->releaseVersion);
        fixture_ = std::move(next);
    } catch (const std::exception& e) {
        if (error) *error = QStringLiteral("driver fixture: ") + QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

// In alphabetical order, as the map is sorted by name.
QStringList DriverRegistry::packageNames() const {
    QStringList names;
    for (const auto& [name, bytes] : packages_) names << name;
    return names;
}

// An empty optional means an unknown name, which differs from a package without bytes.
std::optional<QByteArray> DriverRegistry::packageBytes(const QString& name) const {
    auto it = packages_.find(name);
    if (it == packages_.end()) return std::nullopt;
    return it->second;
}

// Handles three routes: GET driver-packages/<name>, GET api/v1/driver/catalog/<family> and POST
// api/v1/driver/resolutions/<family>. An empty optional says that the path is none of the driver
// registry's; an unknown path below api/v1/driver does get a 404 here. The family is checked
// before the method, so a wrong method on an unknown family also gives 404.
std::optional<RouteAnswer> DriverRegistry::answer(const RequestRecord& r, const QString& baseUrl) const {
    const QStringList& s = r.pathSegments;
    if (s.size() == 2 && s[0] == QLatin1String(kPackageFolder)) {
        if (r.method != "GET") return detail(405, QStringLiteral("Only GET is served"));
        auto it = packages_.find(s[1]);
        if (it == packages_.end()) return detail(404, QStringLiteral("Driver package not found"));
        RouteAnswer a{200, it->second, "application/gzip"};
        // Marks the download apart from the JSON answers, which do not set this.
        a.artifact = true;
        return a;
    }
    // The size is tested first, so the three segments exist when they are compared.
    if (s.size() < 3 || s[0] != "api" || s[1] != "v1" || s[2] != "driver") return std::nullopt;
    const bool catalogPath = s.size() == 5 && s[3] == "catalog";
    const bool resolutionPath = s.size() == 5 && s[3] == "resolutions";
    if (!catalogPath && !resolutionPath) return detail(404, QStringLiteral("Route not found"));
    auto catalog = fixture_->catalogs.find(s[4]);
    if (catalog == fixture_->catalogs.end()) return detail(404, QStringLiteral("Driver family not found"));

    if (catalogPath) {
        if (r.method != "GET") return detail(405, QStringLiteral("Only GET is served"));
        return RouteAnswer{200, dumpJson(catalog->second)};
    }
    if (r.method != "POST") return detail(405, QStringLiteral("Only POST is served"));
    Json request;
    try {
        request = Json::parse(r.body.constBegin(), r.body.constEnd());
    } catch (const std::exception&) {
        return detail(400, QStringLiteral("Request body must be a JSON object"));
    }
    // Text such as [] or 5 parses well but has no fields, hence this second check.
    if (!request.is_object()) return detail(400, QStringLiteral("Request body must be a JSON object"));

    const QString family = s[4];
    const bool nvidia = family == QLatin1String("nvidia");
    // A reference into request, which must stay alive and unchanged for the rest of the function.
    const Json& selection = objectAt(request, "selection");
    const QString profile = textAt(selection, "driverProfileId");
    const QString categoryId = textAt(request, "categoryId");
    const QString modelId = textAt(request, "platformModelId");

    // Echoes what was asked. For NVIDIA the category and the model stand at the top level of the
    // request; the keys below come from its selection.
    Json resolvedSelection = Json::object();
    if (nvidia) {
        resolvedSelection["categoryId"] = categoryId.toStdString();
        resolvedSelection["platformModelId"] = modelId.toStdString();
    }
    for (const char* key : {"driverProfileId", "interfaceType", "cameraModule", "adapter"}) {
        // Reading an absent key of a constant JSON object is undefined, so contains comes first.
        // Absent keys stay out of the echo, and present ones keep the type they came with.
        if (selection.contains(key)) resolvedSelection[key] = selection[key];
    }
    const QString revision = textAt(catalog->second, "catalogRevision");
    Json out{{"supported", false},
             {"supportLevel", "unsupported"},
             {"message", ""},
             {"catalogRevision", revision.toStdString()},
             {"resolvedEnvironment", objectAt(request, "rawEnvironment")},
             {"resolvedSelection", resolvedSelection}};
    // Answers a refusal with status 200: the request was understood, but the driver cannot be
    // installed. It changes the shared out, where supported is still false, so it must be called
    // before that is set to true.
    auto refuse = [&](const char* level, const QString& message) {
        out["supportLevel"] = level;
        out["message"] = message.toStdString();
        return RouteAnswer{200, dumpJson(out)};
    };

    // Where the option may be: the named model (NVIDIA), or any model of the family (Raspberry Pi).
    const Json* found = nullptr;
    // For Raspberry Pi the model named in the request is not checked, so it counts as known from
    // the start.
    bool modelKnown = !nvidia;
    for (const Json& category : listAt(objectAt(catalog->second, "family"), "categories")) {
        // Category and model must fit together: "jetson-agx-orin-devkit" asked under
        // "third_party_carrier" ends as an unknown platform model.
        if (nvidia && textAt(category, "id") != categoryId) continue;
        for (const Json& model : listAt(category, "models")) {
            if (nvidia && textAt(model, "id") != modelId) continue;
            modelKnown = true;
            for (const Json& o : listAt(model, "driverOptions")) {
                // The first match wins. The pointer leads into the catalogue held by fixture_,
                // which does not change during this const call.
                if (!found && textAt(o, "driverProfileId") == profile) found = &o;
            }
        }
    }
    if (!modelKnown) return refuse("unsupported", QStringLiteral("Unknown platform model: ") + modelId);
    // Model, option and adapter are checked in this order, and the first problem decides the
    // answer.
    if (!found) return refuse("selection_required", QStringLiteral("Choose a driver option of this model."));
    const QString adapter = textAt(selection, "adapter");
    // NVIDIA requests need no adapter; for Raspberry Pi it becomes an installer option further
    // down.
    if (!nvidia && adapter != QLatin1String("rpi15") && adapter != QLatin1String("rpi22"))
        return refuse("selection_required", QStringLiteral("Choose an adapter: rpi15 or rpi22."));

    // Looked up only after the option was found on the model. "zv-test-exit-3" on the Orin Nano
    // kit, which does not offer it in the built-in fixture, therefore gets selection_required and
    // not its table row.
    const Special* special = specialOf(profile);
    const char* level = special ? special->level : "supported";
    const char* packageName = special ? special->package : "zv_camera_driver.tar.gz";
    const std::string version = fixture_->releaseVersion.toStdString();
    // Joined from family, profile and version, for example "nvidia-agx-orin-krob-ar0144-1.4.0".
    Json release{{"releaseId", (family + '-' + profile).toStdString() + '-' + version},
                 {"family", family.toStdString()}};
    if (nvidia) {
        release["categoryId"] = categoryId.toStdString();
        release["platformModelId"] = modelId.toStdString();
    }
    release["version"] = version;
    out["release"] = release;
    if (!packageName) {
        const QString why = QStringLiteral("Simulated registry answer: ") + QString::fromLatin1(level);
        // The release was already put in above; a refused driver must not carry one.
        out.erase("release");
        return refuse(level, why);
    }

    // The same bytes that the download route serves, so the digest and the size below match what a
    // client receives.
    const QByteArray& bytes = packages_.at(QString::fromLatin1(packageName));
    // Supported here means installable and may go with a level other than "supported":
    // "zv-test-metadata-outdated" gives true together with "metadata_outdated".
    out["supported"] = true;
    out["supportLevel"] = level;
    out["message"] = special ? "Simulated registry answer" : "Driver release found";
    out["artifacts"] = {{"driverPackage",
                         {{"id", packageName},
                          {"type", "tar.gz"},
                          {"url", (baseUrl + '/' + kPackageFolder + '/' +
                                   QString::fromUtf8(QUrl::toPercentEncoding(packageName)))
                                      .toStdString()},
                          {"fileName", packageName},
                          {"sha256", FirmwareCataloguePeer::sha256Hex(bytes).toStdString()},
                          {"sizeBytes", bytes.size()}}}};
    // The installer options depend on the family. NVIDIA gets the camera module as a hidden, fixed
    // value, read from the catalogue and not from the request. Raspberry Pi gets a visible choice
    // of two adapters, with the requested one selected and rpi15 as the default.
    Json options = Json::array();
    if (nvidia) {
        options.push_back({{"id", "camera_module"},
                           {"label", "Camera module"},
                           {"flag", "--module"},
                           {"value", textAt(*found, "cameraModule").toStdString()},
                           {"visible", false},
                           {"values", Json::array()}});
    } else {
        options.push_back(
            {{"id", "adapter"},
             {"label", "Adapter"},
             {"flag", "--adapter"},
             {"uiControl", "dropdown"},
             {"defaultValueId", "rpi15"},
             {"selectedValueId", adapter.toStdString()},
             {"visible", true},
             {"values", Json::array({Json{{"id", "rpi15"}, {"label", "15-pin"}, {"argValue", "rpi15"}},
                                     Json{{"id", "rpi22"}, {"label", "22-pin"}, {"argValue", "rpi22"}}})}});
    }
    // The same description for each package, including the one with a top folder and the one whose
    // install.sh is a link. fixedArgs mixes two forms that a reader must both accept: a plain text
    // and an object with flag and value.
    out["installer"] = {
        {"runner", "bash_pkexec"},
        {"scriptSource", "package"},
        {"requiresReplacementScript", false},
        {"packageScriptPath", "install.sh"},
        {"fixedArgs",
         Json::array({"--non-interactive",
                      Json{{"flag", "--profile"}, {"value", profile.toStdString()}, {"visible", true}}})},
        {"options", options}};
    return RouteAnswer{200, dumpJson(out)};
}

}  // namespace fwpeer

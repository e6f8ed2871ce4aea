#include "features/camera_driver/data/dto/driver_registry_dtos.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "core/utils/bounded_json.h"
#include "features/camera_driver/domain/exceptions/driver_registry_api_exception.h"

namespace zv {

using Json = nlohmann::ordered_json;

namespace {

const Json& emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

const Json& emptyList() {
    static const Json empty = Json::array();
    return empty;
}

const Json* member(const Json& map, const char* key) {
    if (!map.is_object()) return nullptr;
    auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

const Json& objectAt(const Json& map, const char* key) {
    const Json* v = member(map, key);
    return v && v->is_object() ? *v : emptyObject();
}

const Json& listAt(const Json& map, const char* key) {
    const Json* v = member(map, key);
    return v && v->is_array() ? *v : emptyList();
}

// A value's text form: strings as they are, numbers as written, bools "true"/"false"; null and
// missing have none (empty).
QString textForm(const Json* v) {
    if (!v || v->is_null()) return {};
    if (v->is_string()) return QString::fromStdString(v->get_ref<const std::string&>());
    if (v->is_boolean()) return v->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v->is_number_integer()) return QString::number(v->get<qint64>());
    if (v->is_number_unsigned()) return QString::number(v->get<quint64>());
    if (v->is_number_float()) return zv::textForm(v->get<double>());
    return QString::fromStdString(v->dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString text(const Json& map, const char* key, const QString& fallback = {}) {
    const QString t = textForm(member(map, key)).trimmed();
    return t.isEmpty() ? fallback : t;
}

std::optional<QString> optionalText(const Json& map, const char* key) {
    QString t = textForm(member(map, key)).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// The first key's text, or the second's when the first gives none.
std::optional<QString> optionalTextEither(const Json& map, const char* key, const char* fallbackKey) {
    auto first = optionalText(map, key);
    return first ? first : optionalText(map, fallbackKey);
}

QStringList texts(const Json& map, const char* key) {
    QStringList out;
    for (const Json& e : listAt(map, key)) {
        const QString t = textForm(&e).trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

bool isTrue(const Json& map, const char* key) {
    const Json* v = member(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

bool isNotFalse(const Json& map, const char* key) {
    const Json* v = member(map, key);
    return !(v && v->is_boolean() && !v->get<bool>());
}

// An integer, or a text holding only a decimal integer (blanks around it allowed).
std::optional<qint64> integer(const Json& map, const char* key) {
    const Json* v = member(map, key);
    if (!v) return std::nullopt;
    if (v->is_number_integer()) return v->get<qint64>();
    if (v->is_number_unsigned()) {
        const quint64 u = v->get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (!v->is_string()) return std::nullopt;
    QString t = QString::fromStdString(v->get_ref<const std::string&>()).trimmed();
    const QString digits = t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')) ? t.mid(1) : t;
    if (digits.isEmpty()) return std::nullopt;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const qint64 n = t.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

const Json& asObject(const Json& v) { return v.is_object() ? v : emptyObject(); }

DriverCatalogOption readOption(const Json& m) {
    DriverCatalogOption o;
    o.driverProfileId = text(m, "driverProfileId");
    o.cameraModule = text(m, "cameraModule");
    o.cameraModuleLabel = text(m, "cameraModuleLabel");
    o.interfaceType = text(m, "interfaceType");
    o.interfaceLabel = text(m, "interfaceLabel");
    o.supportedVersions = texts(m, "supportedVersions");
    o.isDefault = isTrue(m, "default");
    return o;
}

DriverCatalogModel readModel(const Json& m) {
    DriverCatalogModel model;
    model.id = text(m, "id");
    model.label = text(m, "label");
    model.supportedVersions = texts(m, "supportedVersions");
    for (const Json& o : listAt(m, "driverOptions")) model.driverOptions.push_back(readOption(asObject(o)));
    return model;
}

DriverCatalogCategory readCategory(const Json& m) {
    DriverCatalogCategory category;
    category.id = text(m, "id");
    category.label = text(m, "label");
    for (const Json& model : listAt(m, "models")) category.models.push_back(readModel(asObject(model)));
    return category;
}

const char* jsonTypeName(const Json& v) {
    if (v.is_object()) return "an object";
    if (v.is_array()) return "a list";
    if (v.is_string()) return "a text";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number()) return "a number";
    return "null";
}

// Why a present field is not a list of objects; none when it is missing or fine.
std::optional<QString> listOfObjectsProblem(const Json& map, const char* key, const QString& where) {
    const Json* v = member(map, key);
    if (!v) return std::nullopt;
    const QString field = where + QStringLiteral("\"") + QLatin1String(key) + QStringLiteral("\"");
    if (!v->is_array())
        return field + QStringLiteral(" is ") + QLatin1String(jsonTypeName(*v)) +
               QStringLiteral(", not a list");
    for (const Json& e : *v) {
        if (!e.is_object()) {
            return field + QStringLiteral(" holds ") + QLatin1String(jsonTypeName(e)) +
                   QStringLiteral(" where an object belongs");
        }
    }
    return std::nullopt;
}

DriverRelease readRelease(const Json& m) {
    DriverRelease r;
    r.releaseId = optionalTextEither(m, "releaseId", "id");
    r.family = optionalText(m, "family");
    r.categoryId = optionalText(m, "categoryId");
    r.platformModelId = optionalText(m, "platformModelId");
    r.version = optionalText(m, "version");
    return r;
}

std::optional<DriverPackageArtifact> readPackage(const Json& m) {
    DriverPackageArtifact a;
    a.url = text(m, "url");
    a.sha256 = text(m, "sha256");
    if (a.url.isEmpty() && a.sha256.isEmpty()) return std::nullopt;
    a.id = optionalText(m, "id");
    a.type = optionalText(m, "type");
    a.fileName = optionalText(m, "fileName");
    a.sizeBytes = integer(m, "sizeBytes");
    return a;
}

std::optional<DriverInstallerFixedArg> readFixedArg(const Json& e) {
    DriverInstallerFixedArg arg;
    if (e.is_string()) {
        arg.flag = QString::fromStdString(e.get_ref<const std::string&>()).trimmed();
        return arg;
    }
    if (!e.is_object()) return std::nullopt;
    arg.flag = optionalTextEither(e, "flag", "argument").value_or(QString());
    arg.value = optionalText(e, "value");
    arg.visible = isNotFalse(e, "visible");
    return arg;
}

DriverInstallerOption readInstallerOption(const Json& m) {
    DriverInstallerOption o;
    o.id = text(m, "id");
    o.label = optionalText(m, "label");
    o.flag = optionalTextEither(m, "flag", "argument");
    o.uiControl = optionalText(m, "uiControl");
    o.checkboxLabel = optionalText(m, "checkboxLabel");
    o.defaultValueId = optionalText(m, "defaultValueId");
    o.selectedValueId = optionalText(m, "selectedValueId");
    o.value = optionalText(m, "value");
    o.visible = isNotFalse(m, "visible");
    for (const Json& e : listAt(m, "values")) {
        const Json& v = asObject(e);
        o.values.push_back(
            {text(v, "id"), optionalText(v, "label"), optionalTextEither(v, "argValue", "value")});
    }
    return o;
}

DriverInstallerContract readInstaller(const Json& m) {
    DriverInstallerContract c;
    c.runner = text(m, "runner");
    c.scriptSource = text(m, "scriptSource");
    c.requiresReplacementScript = isTrue(m, "requiresReplacementScript");
    c.packageScriptPath = optionalText(m, "packageScriptPath");
    for (const Json& e : listAt(m, "fixedArgs")) {
        if (auto arg = readFixedArg(e)) c.fixedArgs.push_back(std::move(*arg));
    }
    for (const Json& e : listAt(m, "options")) c.options.push_back(readInstallerOption(asObject(e)));
    return c;
}

}  // namespace

Json driverRegistryAnswerObject(const QByteArray& body) {
    Json value = readBoundedJson(body);
    if (!value.is_object()) {
        throw DriverRegistryApiException(
            QStringLiteral("Driver registry API response was not a JSON object."));
    }
    return value;
}

DriverCatalogDto DriverCatalogDto::fromMap(const Json& map) {
    DriverCatalogDto dto;
    DriverCatalog& c = dto.catalog;
    c.schemaVersion = text(map, "schemaVersion", QStringLiteral("1.0"));
    c.catalogRevision = text(map, "catalogRevision");
    const Json& family = objectAt(map, "family");
    c.family.id = text(family, "id");
    c.family.label = text(family, "label");
    for (const Json& category : listAt(family, "categories"))
        c.family.categories.push_back(readCategory(asObject(category)));
    return dto;
}

DriverResolutionDto DriverResolutionDto::fromMap(const Json& map) {
    DriverResolutionDto dto;
    DriverResolution& r = dto.resolution;
    r.supported = isTrue(map, "supported");
    r.supportLevel = text(map, "supportLevel", QStringLiteral("unknown"));
    r.message = optionalText(map, "message");
    r.catalogRevision = optionalText(map, "catalogRevision");
    r.resolvedEnvironment = DriverJsonObject::fromJson(objectAt(map, "resolvedEnvironment"));
    r.resolvedSelection = DriverJsonObject::fromJson(objectAt(map, "resolvedSelection"));
    if (const Json* release = member(map, "release"); release && release->is_object())
        r.release = readRelease(*release);
    if (const Json* artifacts = member(map, "artifacts"); artifacts && artifacts->is_object()) {
        if (const Json* package = member(*artifacts, "driverPackage"); package && package->is_object())
            r.artifacts.driverPackage = readPackage(*package);
    }
    if (const Json* installer = member(map, "installer"); installer && installer->is_object())
        r.installer = readInstaller(*installer);
    return dto;
}

std::optional<QString> driverCatalogStructureProblem(const nlohmann::ordered_json& map) {
    const Json* family = member(map, "family");
    if (family && !family->is_object())
        return QStringLiteral("\"family\" is ") + QLatin1String(jsonTypeName(*family)) +
               QStringLiteral(", not an object");
    const Json& f = objectAt(map, "family");
    if (auto problem = listOfObjectsProblem(f, "categories", QStringLiteral("the family's "))) return problem;
    for (const Json& category : listAt(f, "categories")) {
        if (auto problem = listOfObjectsProblem(category, "models", QStringLiteral("a category's ")))
            return problem;
        for (const Json& model : listAt(category, "models")) {
            if (auto problem = listOfObjectsProblem(model, "driverOptions", QStringLiteral("a model's ")))
                return problem;
        }
    }
    return std::nullopt;
}

}  // namespace zv

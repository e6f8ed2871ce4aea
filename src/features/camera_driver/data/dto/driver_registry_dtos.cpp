/*
 * Maps the registry's two JSON answers onto the catalog and resolution entities. Small readers at
 * the top fetch one key each and turn missing or unfit values into defaults, so the mapping
 * functions above them need no error handling. The catalog is walked by CatalogReader, which also
 * remembers the first structural fault; unusableReason later weighs that fault against what could
 * still be read. The resolution is mapped without recording faults.
 */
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
    // Static, because objectAt returns a reference to it; a local object would be gone by the time
    // the caller reads it. emptyList does the same for listAt.
    static const Json empty = Json::object();
    return empty;
}

const Json& emptyList() {
    static const Json empty = Json::array();
    return empty;
}

const Json* member(const Json& map, const char* key) {
    // Gives nullptr for a missing key and for a map that is no object. A key holding null still
    // gives a pointer, to a null value, which lets CatalogReader tell "missing" from "wrong type".
    // The pointer leads into map and is valid only while that document lives unchanged.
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
    // Qualified, because the textForm in this unnamed namespace hides the one that takes a double.
    if (v->is_number_float()) return zv::textForm(v->get<double>());
    // Objects and lists end up here and become their compact JSON text. The replace handler keeps
    // dump from throwing on bytes that are not valid UTF-8.
    return QString::fromStdString(v->dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString text(const Json& map, const char* key, const QString& fallback = {}) {
    // Blank counts as missing: "  " trims to nothing and gives the fallback, while " 2.0 " gives
    // "2.0".
    const QString t = textForm(member(map, key)).trimmed();
    return t.isEmpty() ? fallback : t;
}

std::optional<QString> optionalText(const Json& map, const char* key) {
    // Like text, but a missing or blank value stays distinguishable as nullopt instead of becoming
    // an empty text.
    QString t = textForm(member(map, key)).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// The first key's text, or the second's when the first gives none.
std::optional<QString> optionalTextEither(const Json& map, const char* key, const char* fallbackKey) {
    auto first = optionalText(map, key);
    return first ? first : optionalText(map, fallbackKey);
}

// The texts of a list: strings, numbers and booleans in their text form, trimmed; an empty one and an
// entry that is no single value (null, an object, a list) are skipped.
QStringList texts(const Json& map, const char* key) {
    QStringList out;
    // For example, [" 1.2 ", 3, null, {}, ""] gives "1.2" and "3". A key that holds no list gives
    // no texts.
    for (const Json& e : listAt(map, key)) {
        if (e.is_structured()) continue;
        const QString t = textForm(&e).trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

bool isTrue(const Json& map, const char* key) {
    // Only a JSON true counts; the text "true", the number 1 and a missing key all give false.
    const Json* v = member(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

bool isNotFalse(const Json& map, const char* key) {
    // The counterpart of isTrue for flags that are on unless switched off: only a JSON false gives
    // false, so a missing key or the text "false" gives true.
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
    // The sign is set aside so that the loop can insist on plain digits: "-12" leaves "12" and
    // passes, "-" leaves nothing, and "1.5" or "0x10" stops at its first other character.
    const QString digits = t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')) ? t.mid(1) : t;
    if (digits.isEmpty()) return std::nullopt;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const qint64 n = t.toLongLong(&ok, 10);
    // Digits alone can still be too large for 64 bits: "9223372036854775808", one past the
    // maximum, ends here as nullopt.
    if (!ok) return std::nullopt;
    return n;
}

DriverCatalogOption readOption(const Json& m) {
    // Even an empty object yields an option, with empty texts and isDefault false, and such an
    // option counts for offersSelection.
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

const char* jsonTypeName(const Json& v) {
    if (v.is_object()) return "an object";
    if (v.is_array()) return "a list";
    if (v.is_string()) return "a text";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number()) return "a number";
    return "null";
}

// Reads a catalog's structure (family, categories, models, driver options), skipping an entry that
// is not an object and taking a field of the wrong type as empty, and remembers the first such fault
// in the order of the answer.
class CatalogReader {
public:
    // Written by fault during the walk that family starts, and moved out by readDriverCatalog
    // afterwards, so a reader serves one answer.
    std::optional<QString> firstFault;

    DriverCatalogFamily family(const Json& answer) {
        DriverCatalogFamily f;
        const Json* value = member(answer, "family");
        // A missing family is no fault, but a null one is: "family is null, not an object". Either
        // way reading goes on with an empty object and yields a family without categories.
        if (value && !value->is_object()) fault(QStringLiteral("family is %1, not an object"), *value);
        const Json& map = objectAt(answer, "family");
        f.id = text(map, "id");
        f.label = text(map, "label");
        forEachObject(map, "categories", QStringLiteral("family.categories"),
                      [&](const Json& category, const QString& where) {
                          f.categories.push_back(readCategory(category, where));
                      });
        return f;
    }

private:
    void fault(const QString& pattern, const Json& value) {
        // Later faults are dropped. The walk finishes each entry with everything nested in it
        // before the next, so a bad "models" in categories[0] is recorded ahead of a categories[1]
        // that is no object. The pattern's %1 takes the name of the type found.
        if (!firstFault) firstFault = pattern.arg(QLatin1String(jsonTypeName(value)));
    }

    // Calls read for every object in the list at key; where names the list in a fault.
    template <class Read>
    void forEachObject(const Json& map, const char* key, const QString& where, Read read) {
        const Json* list = member(map, key);
        // A missing list is read as empty without a fault; a null one fails the next test and is
        // recorded.
        if (!list) return;
        if (!list->is_array()) {
            fault(where + QStringLiteral(" is %1, not a list"), *list);
            return;
        }
        int index = 0;
        for (const Json& e : *list) {
            // The index advances for skipped entries too, so the path gives the position in the
            // answer: with categories [{}, 5] the fault reads "family.categories[1] is a number,
            // not an object".
            const QString at = where + u'[' + QString::number(index++) + u']';
            if (e.is_object())
                read(e, at);
            else
                fault(at + QStringLiteral(" is %1, not an object"), e);
        }
    }

    DriverCatalogCategory readCategory(const Json& m, const QString& where) {
        DriverCatalogCategory category;
        category.id = text(m, "id");
        category.label = text(m, "label");
        forEachObject(
            m, "models", where + QStringLiteral(".models"),
            [&](const Json& model, const QString& at) { category.models.push_back(readModel(model, at)); });
        return category;
    }

    DriverCatalogModel readModel(const Json& m, const QString& where) {
        DriverCatalogModel model;
        model.id = text(m, "id");
        model.label = text(m, "label");
        model.supportedVersions = texts(m, "supportedVersions");
        // The path is not needed below this level: readOption records no faults of its own.
        forEachObject(
            m, "driverOptions", where + QStringLiteral(".driverOptions"),
            [&](const Json& option, const QString&) { model.driverOptions.push_back(readOption(option)); });
        return model;
    }
};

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
    // One of the two is enough to count as a package, so a returned artifact may still have an
    // empty url or an empty sha256. With neither, the package is treated as absent.
    if (a.url.isEmpty() && a.sha256.isEmpty()) return std::nullopt;
    a.id = optionalText(m, "id");
    a.type = optionalText(m, "type");
    a.fileName = optionalText(m, "fileName");
    // The number 1024 and the text "1024" read the same; anything that is no integer leaves the
    // size unset.
    a.sizeBytes = integer(m, "sizeBytes");
    return a;
}

std::optional<DriverInstallerFixedArg> readFixedArg(const Json& e) {
    DriverInstallerFixedArg arg;
    // The short form: a bare text is the flag alone, and the other fields keep the entity's
    // defaults. The object form below can carry a value and a visibility as well.
    if (e.is_string()) {
        arg.flag = QString::fromStdString(e.get_ref<const std::string&>()).trimmed();
        return arg;
    }
    // Entries of other types give nullopt, which readInstaller skips. An object without a flag is
    // kept, with an empty flag.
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
    for (const Json& v : listAt(m, "values")) {
        // Unlike in the catalog, an unfit entry is dropped here without a record. The same goes
        // for the two lists in readInstaller.
        if (!v.is_object()) continue;
        // The argument text comes from "argValue", or from "value" when that is missing or blank.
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
    for (const Json& e : listAt(m, "options")) {
        if (e.is_object()) c.options.push_back(readInstallerOption(e));
    }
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

DriverCatalogReading readDriverCatalog(const Json& map) {
    DriverCatalogReading reading;
    DriverCatalog& c = reading.catalog;
    c.schemaVersion = text(map, "schemaVersion", QStringLiteral("1.0"));
    c.catalogRevision = text(map, "catalogRevision");
    CatalogReader reader;
    c.family = reader.family(map);
    // Taken only after family has walked the whole answer; before that the fault may not have been
    // found yet.
    reading.firstFault = std::move(reader.firstFault);
    return reading;
}

bool DriverCatalogReading::offersSelection() const {
    for (const DriverCatalogCategory& category : catalog.family.categories) {
        for (const DriverCatalogModel& model : category.models) {
            // One option anywhere is enough; categories without models and models without options
            // are passed over.
            if (!model.driverOptions.empty()) return true;
        }
    }
    return false;
}

std::optional<QString> DriverCatalogReading::unusableReason() const {
    // A fault beside usable options is tolerated: if categories[0] is a text but a model in
    // categories[1] has an option, the result is nullopt and the catalog is used without the
    // broken entry.
    if (firstFault && !offersSelection()) return firstFault;
    return std::nullopt;
}

// Drops the recorded fault; a caller that must tell a broken answer from an empty one needs
// readDriverCatalog.
DriverCatalogDto DriverCatalogDto::fromMap(const Json& map) { return {readDriverCatalog(map).catalog}; }

DriverResolutionDto DriverResolutionDto::fromMap(const Json& map) {
    DriverResolutionDto dto;
    DriverResolution& r = dto.resolution;
    r.supported = isTrue(map, "supported");
    r.supportLevel = text(map, "supportLevel", QStringLiteral("unknown"));
    r.message = optionalText(map, "message");
    r.catalogRevision = optionalText(map, "catalogRevision");
    // A missing or unfit value is converted from an empty object, so these two fields are filled
    // in either case.
    r.resolvedEnvironment = DriverJsonObject::fromJson(objectAt(map, "resolvedEnvironment"));
    r.resolvedSelection = DriverJsonObject::fromJson(objectAt(map, "resolvedSelection"));
    // member instead of objectAt, so that without an object the release stays unset rather than
    // being filled from an empty one. The package and the installer below follow the same rule.
    if (const Json* release = member(map, "release"); release && release->is_object())
        r.release = readRelease(*release);
    if (const Json* artifacts = member(map, "artifacts"); artifacts && artifacts->is_object()) {
        // Both levels must be objects, and readPackage may still return nothing, so driverPackage
        // can be unset even when the answer has the key.
        if (const Json* package = member(*artifacts, "driverPackage"); package && package->is_object())
            r.artifacts.driverPackage = readPackage(*package);
    }
    if (const Json* installer = member(map, "installer"); installer && installer->is_object())
        r.installer = readInstaller(*installer);
    return dto;
}

}  // namespace zv

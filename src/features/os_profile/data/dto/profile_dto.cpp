/*
 * Converts profile records between the store's JSON, the DTOs and the domain entities. Reading is
 * tolerant about numbers but strict about the type of texts and sections, and it notes missing
 * required fields instead of failing on most of them. toEntity() turns a record with gaps into a
 * MinimalProfile and a full one into a CompleteProfile. The original JSON text travels along with
 * the minimal form, so an incomplete record can be written back with its content intact. Static
 * tables tie the JSON keys to the settings fields and drive reading, checking and writing alike.
 */
#include "features/os_profile/data/dto/profile_dto.h"

#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/os_profile/data/dto/profile_record_format_exception.h"

namespace zv {

using Json = nlohmann::ordered_json;

namespace {

// Pairs a JSON key with a pointer to the member it fills, so one generic reader and one generic
// writer serve both kinds of settings.
template <class Settings>
using FieldTable = std::vector<std::pair<const char*, qint64 Settings::*>>;

// Field order, which is also the order of the required-key check.
const FieldTable<UVCProfileSettings>& uvcFieldTable() {
    // Built once on first use and then shared. Each key listed here is also a required key: adding
    // one turns stored profiles that lack it into minimal profiles.
    static const FieldTable<UVCProfileSettings> table{
        {"Brightness", &UVCProfileSettings::brightness},
        {"Contrast", &UVCProfileSettings::contrast},
        {"Saturation", &UVCProfileSettings::saturation},
        {"Sharpness", &UVCProfileSettings::sharpness},
        {"WhiteBalanceMode", &UVCProfileSettings::whiteBalanceMode},
        {"WhiteBalanceTemperature", &UVCProfileSettings::whiteBalanceTemperature},
        {"ExposureMode", &UVCProfileSettings::exposureMode},
        {"ExposureTime", &UVCProfileSettings::exposureTime},
        {"ExposureGain", &UVCProfileSettings::exposureGain},
        {"Gamma", &UVCProfileSettings::gamma},
        {"BacklightCompensation", &UVCProfileSettings::backlightCompensation},
        {"Pan", &UVCProfileSettings::pan},
        {"Tilt", &UVCProfileSettings::tilt},
        {"Zoom", &UVCProfileSettings::zoom}};
    return table;
}

// A new field needs an entry here and one in kIspWriteOrder. With the table entry alone it would
// be read and required but never written, and the saved profile would then lack a required key on
// the next read.
const FieldTable<ISPProfileSettings>& ispFieldTable() {
    static const FieldTable<ISPProfileSettings> table{
        {"Brightness", &ISPProfileSettings::brightness},
        {"Contrast", &ISPProfileSettings::contrast},
        {"Saturation", &ISPProfileSettings::saturation},
        {"Sharpness", &ISPProfileSettings::sharpness},
        {"WhiteBalanceMode", &ISPProfileSettings::whiteBalanceMode},
        {"WhiteBalanceTemperature", &ISPProfileSettings::whiteBalanceTemperature},
        {"ExposureMode", &ISPProfileSettings::exposureMode},
        {"ExposureTime", &ISPProfileSettings::exposureTime},
        {"ExposureMinTime", &ISPProfileSettings::exposureMinTime},
        {"ExposureMaxTime", &ISPProfileSettings::exposureMaxTime},
        {"ExposureGain", &ISPProfileSettings::exposureGain},
        {"Gamma", &ISPProfileSettings::gamma},
        {"BacklightCompensation", &ISPProfileSettings::backlightCompensation},
        {"SpecialEffectMode", &ISPProfileSettings::specialEffectMode},
        {"Denoise", &ISPProfileSettings::denoise},
        {"FlipMode", &ISPProfileSettings::flipMode},
        {"Pan", &ISPProfileSettings::pan},
        {"Tilt", &ISPProfileSettings::tilt},
        {"Zoom", &ISPProfileSettings::zoom},
        {"FlickMode", &ISPProfileSettings::flickMode},
        {"JpegQual", &ISPProfileSettings::jpegQual},
        {"eHDRMode", &ISPProfileSettings::eHDRMode},
        {"eHDRExposureMinNumber", &ISPProfileSettings::eHDRExposureMinNumber},
        {"eHDRExposureMaxNumber", &ISPProfileSettings::eHDRExposureMaxNumber},
        {"eHDRRatioMin", &ISPProfileSettings::eHDRRatioMin},
        {"eHDRRatioMax", &ISPProfileSettings::eHDRRatioMax}};
    return table;
}

// The orders in which the objects are written.
const std::vector<const char*> kUvcWriteOrder{"BacklightCompensation",
                                              "Brightness",
                                              "Contrast",
                                              "ExposureGain",
                                              "ExposureMode",
                                              "ExposureTime",
                                              "Gamma",
                                              "Pan",
                                              "Saturation",
                                              "Sharpness",
                                              "Tilt",
                                              "WhiteBalanceMode",
                                              "WhiteBalanceTemperature",
                                              "Zoom"};
// Holds the same 26 keys as the ISP table in another order. A key that is not in the table is
// skipped without an error when writing.
const std::vector<const char*> kIspWriteOrder{"BacklightCompensation",
                                              "Brightness",
                                              "Contrast",
                                              "Denoise",
                                              "ExposureGain",
                                              "ExposureMaxTime",
                                              "ExposureMinTime",
                                              "ExposureMode",
                                              "ExposureTime",
                                              "FlickMode",
                                              "FlipMode",
                                              "Gamma",
                                              "JpegQual",
                                              "Pan",
                                              "Saturation",
                                              "Sharpness",
                                              "SpecialEffectMode",
                                              "Tilt",
                                              "WhiteBalanceMode",
                                              "WhiteBalanceTemperature",
                                              "Zoom",
                                              "eHDRMode",
                                              "eHDRExposureMinNumber",
                                              "eHDRExposureMaxNumber",
                                              "eHDRRatioMin",
                                              "eHDRRatioMax"};
const std::vector<const char*> kCameraProfileKeys{"Width", "Height", "Framerate", "PixelFormat"};
// UID is read and written but is not listed, so a record without it still counts as complete.
const std::vector<const char*> kTopLevelRequired{"ProfileName",  "ProductName", "ProfileVersion",
                                                 "GenerateDate", "ControlMode", "CameraProfile",
                                                 "ISPProfiles",  "UVCProfiles"};

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

// A key with a null value counts as missing, just like one that is not there.
bool isAbsentOrNull(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

// Names the JSON type that was found, for example: ProductName must be a string, not number.
[[noreturn]] void wrongType(const QString& what, const Json& value, const char* expected) {
    throw FormatException(what + QStringLiteral(" must be ") + QLatin1String(expected) +
                          QStringLiteral(", not ") + QString::fromLatin1(value.type_name()));
}

// A missing or null value is a normal result here, while a value of another type is an error that
// rejects the record.
std::optional<QString> optionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) wrongType(QLatin1String(key), *it, "a string");
    return qs(it->get<std::string>());
}

// The pointer leads into the given object, so it is valid only as long as that object lives and is
// not changed.
const Json* optionalObject(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    if (!it->is_object()) wrongType(QLatin1String(key), *it, "an object");
    return &*it;
}

// A missing key reads as 0. Its absence is not lost, because findMissingRequiredFields() reports
// it separately.
qint64 integerAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? 0 : readTolerantInteger(*it);
}

template <class Settings>
Settings readSettings(const Json& json, const FieldTable<Settings>& table) {
    Settings s;
    for (const auto& [key, field] : table) s.*field = integerAt(json, key);
    return s;
}

template <class Settings>
Json writeSettings(const Settings& s, const FieldTable<Settings>& table,
                   const std::vector<const char*>& order) {
    Json out = Json::object();
    for (const char* key : order) {
        for (const auto& [k, field] : table) {
            // string_view compares the characters; comparing the two char pointers would only
            // compare addresses. The keys go into an ordered object, so the sequence in order
            // becomes the sequence in the file.
            if (std::string_view(k) == key) out[key] = static_cast<std::int64_t>(s.*field);
        }
    }
    return out;
}

}  // namespace

// Gives an integer for any JSON value and does not reject one: numbers are cut or clamped to the
// 64-bit range, strings are parsed, and null, booleans, arrays and objects become 0.
qint64 readTolerantInteger(const Json& value) {
    if (value.is_number_integer()) {
        // The parser stores non-negative integers as unsigned, so values above the signed maximum
        // can arrive here. For example, 18446744073709551615 becomes 9223372036854775807 and does
        // not wrap to -1.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())
                       ? std::numeric_limits<qint64>::max()
                       : static_cast<qint64>(u);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // Cuts towards zero: 12.9 becomes 12 and -12.9 becomes -12.
        const double d = std::trunc(value.get<double>());
        // The constant is 2 to the power of 63, the first double beyond the signed range.
        // Converting such a value to qint64 is undefined behaviour, so the limits are tested
        // before the cast.
        if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    if (value.is_string()) {
        // Traced for " -0x1F ": trimming leaves "-0x1F", the sign is noted and removed, the prefix
        // selects base 16, "1F" gives 31 and the result is -31.
        QString text = qs(value.get<std::string>()).trimmed();
        bool negative = false;
        if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
            negative = text.startsWith(QLatin1Char('-'));
            text.remove(0, 1);
        }
        // The base is fixed to 10 unless the prefix says otherwise, so leading zeros do not mean
        // octal: "010" is 10.
        int base = 10;
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            base = 16;
            text.remove(0, 2);
        }
        // Signs were taken above; another one here is not a number.
        if (text.isEmpty() || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
            return 0;
        bool ok = false;
        const qint64 n = text.toLongLong(&ok, base);
        // Text such as "12.5" or "abc" gives 0. So does a magnitude above 9223372036854775807, in
        // contrast to JSON numbers, which are clamped.
        if (!ok) return 0;
        return negative ? -n : n;
    }
    return 0;
}

// Lists what is missing and throws nothing. Top-level keys come first, then the gaps inside the
// sections, written like "CameraProfile.Width". An empty list is what lets toEntity() try for a
// complete profile.
QStringList ProfileRequiredFieldsValidator::findMissingRequiredFields(const Json& json) {
    QStringList missing;
    for (const char* key : kTopLevelRequired) {
        if (isAbsentOrNull(json, key)) missing.append(QLatin1String(key));
    }
    auto checkSection = [&](const char* section, const std::vector<const char*>& keys) {
        const auto it = json.find(section);
        if (it == json.end() || it->is_null()) return;  // listed above
        if (!it->is_object()) {
            // A section of the wrong type is named as a whole because its keys cannot be looked
            // up. ProfileDto::fromJson() goes on to reject such a record.
            missing.append(QLatin1String(section));
            return;
        }
        for (const char* key : keys) {
            if (isAbsentOrNull(*it, key))
                missing.append(QLatin1String(section) + QLatin1Char('.') + QLatin1String(key));
        }
    };
    std::vector<const char*> ispKeys;
    // Taken from the field tables, so the required keys always match the keys that are read.
    for (const auto& [k, f] : ispFieldTable()) ispKeys.push_back(k);
    std::vector<const char*> uvcKeys;
    for (const auto& [k, f] : uvcFieldTable()) uvcKeys.push_back(k);
    checkSection("CameraProfile", kCameraProfileKeys);
    checkSection("ISPProfiles", ispKeys);
    checkSection("UVCProfiles", uvcKeys);
    return missing;
}

CameraProfileDto CameraProfileDto::fromJson(const Json& json) {
    CameraProfileDto dto;
    dto.width = integerAt(json, "Width");
    dto.height = integerAt(json, "Height");
    dto.framerate = integerAt(json, "Framerate");
    const auto it = json.find("PixelFormat");
    if (it == json.end() || it->is_null()) {
        dto.pixelFormat.clear();
    } else if (it->is_string()) {
        dto.pixelFormat = qs(it->get<std::string>());
    } else {
        // A value that is neither text nor null is kept as its JSON text, so the number 5 becomes
        // "5".
        dto.pixelFormat = qs(it->dump());
    }
    return dto;
}

Json CameraProfileDto::toJson() const {
    Json out = Json::object();
    // The order of these assignments is the order of the keys in the file.
    out["Framerate"] = static_cast<std::int64_t>(framerate);
    out["Height"] = static_cast<std::int64_t>(height);
    out["PixelFormat"] = ss(pixelFormat);
    out["Width"] = static_cast<std::int64_t>(width);
    return out;
}

CameraProfileDto CameraProfileDto::fromEntity(const CameraProfile& e) {
    // Filled by position, so this depends on the order in which the members are declared. Width,
    // height and framerate are all integers, and swapping two of them would still compile.
    return {e.width, e.height, e.framerate, e.pixelFormat};
}

CameraProfile CameraProfileDto::toEntity() const { return {width, height, framerate, pixelFormat}; }

UVCProfileSettingsDto UVCProfileSettingsDto::fromJson(const Json& json) {
    return {readSettings(json, uvcFieldTable())};
}
Json UVCProfileSettingsDto::toJson() const { return writeSettings(values, uvcFieldTable(), kUvcWriteOrder); }

ISPProfileSettingsDto ISPProfileSettingsDto::fromJson(const Json& json) {
    return {readSettings(json, ispFieldTable())};
}
Json ISPProfileSettingsDto::toJson() const { return writeSettings(values, ispFieldTable(), kIspWriteOrder); }

// Only ProfileName must be there as a string. The other fields may be missing, but a text or
// section that is present with the wrong type throws, and ProfileCollectionDto::fromJson() adds
// the profile's index to that error.
ProfileDto ProfileDto::fromJson(const Json& json) {
    if (!json.is_object()) wrongType(QStringLiteral("A profile"), json, "an object");
    ProfileDto dto;
    dto.missingFields = ProfileRequiredFieldsValidator::findMissingRequiredFields(json);
    const auto name = json.find("ProfileName");
    if (name == json.end()) throw FormatException(QStringLiteral("ProfileName must be a string, not absent"));
    // A null name ends up here as well, since null is not a string.
    if (!name->is_string()) wrongType(QStringLiteral("ProfileName"), *name, "a string");
    dto.profileName = qs(name->get<std::string>());
    dto.productName = optionalText(json, "ProductName");
    dto.uid = optionalText(json, "UID");
    dto.profileVersion = optionalText(json, "ProfileVersion");
    dto.generateDate = optionalText(json, "GenerateDate");
    dto.controlMode = optionalText(json, "ControlMode");
    if (const Json* o = optionalObject(json, "CameraProfile"))
        dto.cameraProfile = CameraProfileDto::fromJson(*o);
    if (const Json* o = optionalObject(json, "ISPProfiles"))
        dto.ispSettings = ISPProfileSettingsDto::fromJson(*o);
    if (const Json* o = optionalObject(json, "UVCProfiles"))
        dto.uvcSettings = UVCProfileSettingsDto::fromJson(*o);
    // Keeps the whole record, unknown keys included, so that toJson() can give back an incomplete
    // profile without losing anything.
    dto.storedRecord = QByteArray::fromStdString(json.dump());
    return dto;
}

Json ProfileDto::toJson() const {
    // A missing product name selects the stored form. fromEntity() leaves it unset for a
    // MinimalProfile, which is how such a profile gets its original record back.
    if (!productName) {
        if (!storedRecord.isEmpty()) {
            // The last argument turns parser exceptions off. Broken text yields a discarded value
            // that is no object, and the code falls through to the record with only a name.
            Json stored = Json::parse(storedRecord.toStdString(), nullptr, false);
            if (stored.is_object()) {
                // The name is the one thing taken from the DTO here, so a rename takes effect
                // while the other keys keep their values and places.
                stored["ProfileName"] = ss(profileName);
                return stored;
            }
        }
        Json minimal = Json::object();
        minimal["ProfileName"] = ss(profileName);
        return minimal;
    }
    // Fields without a value are left out and not written as null. The ordered object makes the
    // sequence of these lines the sequence in the file.
    Json out = Json::object();
    if (cameraProfile) out["CameraProfile"] = cameraProfile->toJson();
    if (controlMode) out["ControlMode"] = ss(*controlMode);
    if (generateDate) out["GenerateDate"] = ss(*generateDate);
    out["ProductName"] = ss(*productName);
    out["ProfileName"] = ss(profileName);
    if (profileVersion) out["ProfileVersion"] = ss(*profileVersion);
    if (uid) out["UID"] = ss(*uid);
    if (ispSettings) out["ISPProfiles"] = ispSettings->toJson();
    if (uvcSettings) out["UVCProfiles"] = uvcSettings->toJson();
    return out;
}

ProfileDto ProfileDto::fromEntity(const Profile& entity) {
    ProfileDto dto;
    dto.profileName = entity.profileName();
    // Only the name and the stored text are carried over. Setting productName here would send
    // toJson() down the field-by-field path, and the stored record would not be used.
    if (const MinimalProfile* m = entity.minimal()) {
        dto.storedRecord = m->storedRecord;
        return dto;
    }
    // Relies on a profile that is not minimal being complete; the pointer is not tested.
    const CompleteProfile& c = *entity.complete();
    dto.cameraProfile = CameraProfileDto::fromEntity(c.cameraProfile);
    dto.controlMode = controlModeText(c.controlMode);
    dto.generateDate = c.generateDate;
    dto.productName = c.productName;
    dto.profileVersion = c.profileVersion;
    dto.uid = c.uid;
    dto.ispSettings = ISPProfileSettingsDto::fromEntity(c.ispSettings);
    dto.uvcSettings = UVCProfileSettingsDto::fromEntity(c.uvcSettings);
    return dto;
}

Profile ProfileDto::toEntity() const {
    // One missing field is enough for the minimal form, even when all the others were read. The
    // list goes along to tell which ones they are.
    if (!missingFields.isEmpty()) return MinimalProfile{profileName, missingFields, storedRecord};
    try {
        CompleteProfile p;
        p.profileName = profileName;
        // The fallbacks matter for a DTO that did not come from fromJson(): its optionals may be
        // empty although missingFields is empty too.
        p.productName = productName.value_or(QString());
        p.uid = uid;
        p.profileVersion = profileVersion.value_or(QString());
        p.generateDate = generateDate.value_or(QString());
        p.controlMode = controlModeFromString(controlMode.value_or(QString()));
        p.cameraProfile = cameraProfile.value_or(CameraProfileDto{}).toEntity();
        p.ispSettings = ispSettings.value_or(ISPProfileSettingsDto{}).toEntity();
        p.uvcSettings = uvcSettings.value_or(UVCProfileSettingsDto{}).toEntity();
        return p;
    } catch (const std::exception&) {
        // An exception during the conversion costs only this profile its complete form and does
        // not fail the collection. The empty list sets this case apart from a record with missing
        // fields.
        return MinimalProfile{profileName, {}, storedRecord};
    }
}

// Reads one camera's entry and stops at the first profile that cannot be read, so a collection is
// returned whole or not at all.
ProfileCollectionDto ProfileCollectionDto::fromJson(const Json& json) {
    if (!json.is_object()) wrongType(QStringLiteral("A camera entry"), json, "an object");
    const auto def = json.find("DefaultProfile");
    if (def == json.end())
        throw FormatException(QStringLiteral("DefaultProfile must be an integer, not absent"));
    // Stricter than the settings: 2.0 and "2" are refused although readTolerantInteger() would
    // accept them. That function then only clamps oversized values. The index is not compared with
    // the length of the list here.
    if (!def->is_number_integer()) wrongType(QStringLiteral("DefaultProfile"), *def, "an integer");
    const auto list = json.find("profiles");
    if (list == json.end()) throw FormatException(QStringLiteral("profiles must be a list, not absent"));
    if (!list->is_array()) wrongType(QStringLiteral("profiles"), *list, "a list");
    ProfileCollectionDto dto;
    dto.defaultProfile = readTolerantInteger(*def);
    int index = 0;
    for (const Json& element : *list) {
        try {
            dto.profiles.push_back(ProfileDto::fromJson(element));
        } catch (const FormatException& e) {
            // Adds the position, counted from 0, so that the data source can name the profile in
            // its message.
            throw ProfileRecordFormatException(e.message(), index);
        }
        ++index;
    }
    return dto;
}

// Without profiles the entry still gets an empty "profiles" list, which fromJson() requires to be
// present.
Json ProfileCollectionDto::toJson() const {
    Json out = Json::object();
    out["DefaultProfile"] = static_cast<std::int64_t>(defaultProfile);
    Json list = Json::array();
    for (const ProfileDto& p : profiles) list.push_back(p.toJson());
    out["profiles"] = std::move(list);
    return out;
}

ProfileCollectionDto ProfileCollectionDto::fromEntity(const ProfileCollection& entity) {
    ProfileCollectionDto dto;
    dto.defaultProfile = entity.defaultProfileIndex;
    // Keeps the order of the profiles, because the default profile is stored as an index into this
    // list.
    for (const Profile& p : entity.profiles) dto.profiles.push_back(ProfileDto::fromEntity(p));
    return dto;
}

// The key is passed in because a camera's entry does not contain it; in the store it is the name
// under which the entry is filed.
ProfileCollection ProfileCollectionDto::toEntity(const QString& deviceKey) const {
    ProfileCollection collection;
    collection.deviceKey = deviceKey;
    // Each profile yields exactly one entity, minimal or complete. None is skipped, so the default
    // index still points at the same profile.
    for (const ProfileDto& p : profiles) collection.profiles.append(p.toEntity());
    collection.defaultProfileIndex = defaultProfile;
    return collection;
}

}  // namespace zv

/*
 * Implements the value types for a camera's stored profiles: filling settings records from flat
 * value lists, looking profiles up in a collection and producing changed copies. A Profile holds
 * either a complete or a minimal record, and its methods visit whichever one is there. Lookups in
 * a collection go through getProfileAt, which checks the bounds, while the builder's edits hand
 * their index straight to the list. Nothing is changed in place, so the returned value has to be
 * used.
 */
#include "features/os_profile/domain/entities/profile.h"

namespace zv {

QString CameraProfile::toString() const {
    return QStringLiteral("CameraProfile(%1x%2@%3fps, %4)")
        .arg(QString::number(width), QString::number(height), QString::number(framerate), pixelFormat);
}

namespace {
// Reads 0 past the end, which lets the loops below run over the full record even when the list is
// shorter.
qint64 valueAt(const std::vector<qint64>& values, std::size_t i) { return i < values.size() ? values[i] : 0; }
}  // namespace

UVCProfileSettings uvcProfileSettingsFromValues(const std::vector<qint64>& v) {
    UVCProfileSettings s;
    // The pointer order is the contract with the caller's list: position 8 is exposureGain here
    // but exposureMinTime in the ISP record. Moving an entry silently puts values into the wrong
    // fields.
    qint64* fields[] = {&s.brightness,
                        &s.contrast,
                        &s.saturation,
                        &s.sharpness,
                        &s.whiteBalanceMode,
                        &s.whiteBalanceTemperature,
                        &s.exposureMode,
                        &s.exposureTime,
                        &s.exposureGain,
                        &s.gamma,
                        &s.backlightCompensation,
                        &s.pan,
                        &s.tilt,
                        &s.zoom};
    // For {10, 20, 30}, brightness, contrast and saturation are set and the other eleven fields
    // become 0.
    for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = valueAt(v, i);
    return s;
}

ISPProfileSettings ispProfileSettingsFromValues(const std::vector<qint64>& v) {
    ISPProfileSettings s;
    qint64* fields[] = {&s.brightness,
                        &s.contrast,
                        &s.saturation,
                        &s.sharpness,
                        &s.whiteBalanceMode,
                        &s.whiteBalanceTemperature,
                        &s.exposureMode,
                        &s.exposureTime,
                        &s.exposureMinTime,
                        &s.exposureMaxTime,
                        &s.exposureGain,
                        &s.gamma,
                        &s.backlightCompensation,
                        &s.specialEffectMode,
                        &s.denoise,
                        &s.flipMode,
                        &s.pan,
                        &s.tilt,
                        &s.zoom,
                        &s.flickMode,
                        &s.jpegQual,
                        &s.eHDRMode,
                        &s.eHDRExposureMinNumber,
                        &s.eHDRExposureMaxNumber,
                        &s.eHDRRatioMin,
                        &s.eHDRRatioMax};
    for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = valueAt(v, i);
    return s;
}

CompleteProfile CompleteProfile::copyWith(const QString& newName) const {
    CompleteProfile copy = *this;
    copy.profileName = newName;
    return copy;
}

QString CompleteProfile::toString() const {
    return QStringLiteral("CompleteProfile(") + profileName + QStringLiteral(", ") + productName +
           QLatin1Char(')');
}

MinimalProfile MinimalProfile::copyWith(const QString& newName) const {
    // storedRecord is copied unchanged, so only profileName carries the new name.
    MinimalProfile copy = *this;
    copy.profileName = newName;
    return copy;
}

QString MinimalProfile::toString() const {
    return QStringLiteral("MinimalProfile(") + profileName + QStringLiteral(", [") +
           missingFields.join(QStringLiteral(", ")) + QStringLiteral("])");
}

const QString& Profile::profileName() const {
    // The spelled-out reference return type matters: without it the lambda would return a copy and
    // the method a dangling reference.
    return std::visit([](const auto& p) -> const QString& { return p.profileName; }, value_);
}

Profile Profile::renamed(const QString& newName) const {
    // The two copyWith calls return different types, and std::visit needs a single one, hence the
    // wrapping in Profile.
    return std::visit([&](const auto& p) { return Profile(p.copyWith(newName)); }, value_);
}

QString Profile::toString() const {
    return std::visit([](const auto& p) { return p.toString(); }, value_);
}

std::optional<Profile> ProfileCollection::getProfileAt(qint64 index) const {
    // With three profiles, 0 to 2 pass while -1 and 3 give none; an empty collection gives none
    // for every index.
    if (index < 0 || index >= profiles.size()) return std::nullopt;
    return profiles.at(index);
}

QString ProfileCollection::defaultProfileName() const {
    const auto p = defaultProfile();
    return p ? p->profileName() : QString();
}

QStringList ProfileCollection::profileNames() const {
    QStringList names;
    for (const Profile& p : profiles) names.append(p.profileName());
    return names;
}

bool ProfileCollection::isProfileActivatable(qint64 index) const {
    // False covers both an index outside the list and a minimal profile, so callers needing the
    // reason must check separately.
    const auto p = getProfileAt(index);
    return p && p->isComplete();
}

ProfileCollection ProfileCollection::copyWith(std::optional<QList<Profile>> newProfiles,
                                              std::optional<qint64> newDefaultIndex) const {
    ProfileCollection copy = *this;
    // An empty list given here clears the profiles; only nullopt keeps them. The default index is
    // not adjusted to a shorter list.
    if (newProfiles) copy.profiles = std::move(*newProfiles);
    if (newDefaultIndex) copy.defaultProfileIndex = *newDefaultIndex;
    return copy;
}

QString ProfileCollection::toString() const {
    return QStringLiteral("ProfileCollection(%1, %2 profiles, default: %3)")
        .arg(deviceKey, QString::number(profiles.size()), QString::number(defaultProfileIndex));
}

ProfileCollectionBuilder ProfileCollectionBuilder::addProfile(const Profile& profile) const {
    ProfileCollection next = collection_;
    next.profiles.append(profile);
    return ProfileCollectionBuilder(std::move(next));
}

ProfileCollectionBuilder ProfileCollectionBuilder::updateProfileAt(qint64 index,
                                                                   const Profile& profile) const {
    ProfileCollection next = collection_;
    next.profiles.replace(index, profile);
    return ProfileCollectionBuilder(std::move(next));
}

ProfileCollectionBuilder ProfileCollectionBuilder::removeProfileAt(qint64 index) const {
    ProfileCollection next = collection_;
    // The default index stays as it was. Removing index 0 from [A, B, C] with default 1 moves the
    // default from B to C; keeping B takes a following setDefaultIndex(0).
    next.profiles.removeAt(index);
    return ProfileCollectionBuilder(std::move(next));
}

ProfileCollectionBuilder ProfileCollectionBuilder::setDefaultIndex(qint64 index) const {
    ProfileCollection next = collection_;
    next.defaultProfileIndex = index;
    return ProfileCollectionBuilder(std::move(next));
}

}  // namespace zv

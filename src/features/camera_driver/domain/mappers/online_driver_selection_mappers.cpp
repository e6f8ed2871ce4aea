/*
 * Turns the user's indexes into what the registry and the installer need. The normalizer first
 * repairs the indexes against the catalog and the board; the resolution mapper then looks them up
 * strictly and yields nothing if one is out of range. That mapper and the options mapper use the
 * same adapter rule with the same inputs, so the driver resolved and the option handed to the
 * installer agree.
 */
#include "features/camera_driver/domain/mappers/online_driver_selection_mappers.h"

#include <algorithm>

namespace zv {

namespace {

// Gives nullptr for a negative or too large index. The pointer refers into the list, so it is
// valid only while the list lives unchanged.
template <class T>
const T* at(const std::vector<T>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

// The count must be at least 1: for 0 the upper bound would be -1, and std::clamp is undefined
// when the bounds cross. With 3 entries, 7 becomes 2 and -1 becomes 0.
int clampIndex(int index, std::size_t count) { return std::clamp(index, 0, static_cast<int>(count) - 1); }

std::optional<QString> boardFamilyOf(const std::optional<DriverEnvironment>& environment) {
    return environment ? environment->raspberryPiBoardFamily : std::nullopt;
}

}  // namespace

QString RaspberryPiAdapterMapper::map(const std::optional<QString>& boardFamily, bool twoLaneProfile) const {
    // An empty optional is unequal to any string, so an unknown board gets rpi15.
    return boardFamily == QStringLiteral("pi5") && !twoLaneProfile ? QStringLiteral("rpi22")
                                                                   : QStringLiteral("rpi15");
}

OnlineDriverSelection OnlineDriverSelectionNormalizer::normalize(
    const std::optional<DriverCatalog>& catalog, const std::optional<DriverEnvironment>& environment,
    OnlineDriverFamily family, const OnlineDriverSelection& selection) const {
    if (!catalog || catalog->family.categories.empty()) return selection;
    const auto& categories = catalog->family.categories;
    const int categoryIndex = clampIndex(selection.selectedCategoryIndex, categories.size());
    const auto& models = categories[static_cast<std::size_t>(categoryIndex)].models;

    int modelIndex = selection.selectedModelIndex;
    const std::optional<QString> board = boardFamilyOf(environment);
    if (family == OnlineDriverFamily::raspberryPi && board) {
        // The detected board overrides the model the user chose; if the category has no model with
        // the board's id, the chosen index stays.
        const auto match = std::find_if(models.begin(), models.end(),
                                        [&](const DriverCatalogModel& m) { return m.id == *board; });
        if (match != models.end()) modelIndex = static_cast<int>(match - models.begin());
    }
    // Must come before the clamp below, which needs a model to point at.
    if (models.empty()) return selection.copyWith(categoryIndex, 0, 0);

    modelIndex = clampIndex(modelIndex, models.size());
    const auto& options = models[static_cast<std::size_t>(modelIndex)].driverOptions;
    int optionIndex = selection.selectedDriverOptionIndex;
    // An option index out of range goes to the default option, not to the nearest one: with three
    // options and the second as default, 5 becomes 1. An index that fits is kept, even if the
    // model has just changed. Without options the result is 0, which tryBuild then rejects.
    if (!at(options, optionIndex)) {
        const auto isDefault = std::find_if(options.begin(), options.end(),
                                            [](const DriverCatalogOption& o) { return o.isDefault; });
        optionIndex = isDefault == options.end() ? 0 : static_cast<int>(isDefault - options.begin());
    }
    return selection.copyWith(categoryIndex, modelIndex, optionIndex);
}

std::optional<DriverResolutionSelection> DriverResolutionSelectionMapper::tryBuild(
    const std::optional<DriverCatalog>& catalog, const std::optional<DriverEnvironment>& environment,
    OnlineDriverFamily family, const OnlineDriverSelection& selection) const {
    if (!catalog) return std::nullopt;
    // Each lookup depends on the one before, so a bad category or model ends in a null option, and
    // the single test below covers the three levels.
    const DriverCatalogCategory* category = at(catalog->family.categories, selection.selectedCategoryIndex);
    const DriverCatalogModel* model = category ? at(category->models, selection.selectedModelIndex) : nullptr;
    const DriverCatalogOption* option =
        model ? at(model->driverOptions, selection.selectedDriverOptionIndex) : nullptr;
    if (!option) return std::nullopt;

    DriverResolutionSelection out;
    out.family = family;
    out.driverProfileId = option->driverProfileId;
    out.interfaceType = option->interfaceType;
    out.cameraModule = option->cameraModule;
    // NVIDIA drivers are identified by category and model, Raspberry Pi drivers by adapter; the
    // fields of the other family keep their defaults.
    if (family == OnlineDriverFamily::nvidia) {
        out.categoryId = category->id;
        out.platformModelId = model->id;
    } else {
        out.adapter = adapter_.map(boardFamilyOf(environment), selection.useRaspberryPiTwoLaneProfile);
    }
    return out;
}

QMap<QString, QString> OnlineDriverInstallerOptionsMapper::map(
    const std::optional<DriverEnvironment>& environment, OnlineDriverFamily family,
    const OnlineDriverSelection& selection) const {
    QMap<QString, QString> out;
    if (family == OnlineDriverFamily::raspberryPi) {
        out.insert(QStringLiteral("adapter"),
                   adapter_.map(boardFamilyOf(environment), selection.useRaspberryPiTwoLaneProfile));
    }
    return out;
}

}  // namespace zv

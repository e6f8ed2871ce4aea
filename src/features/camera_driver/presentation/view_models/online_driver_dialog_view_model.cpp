/*
 * Turns a snapshot of the dialog's state into the plain values its screens show. map() chooses a
 * loading, failure or ready body, and a ready body gets the section of the state's family, put
 * together by shared helpers for catalog lookup, installed signals and text fallbacks. The mapper
 * keeps nothing between calls, so equal input gives equal output. The notifier near the end maps
 * once when it is constructed and again whenever its controller reports a change.
 */
#include "features/camera_driver/presentation/view_models/online_driver_dialog_view_model.h"

#include "core/di/provider_container.h"
#include "features/camera_driver/presentation/providers/online_driver_dialog_notifier.h"

namespace zv {

namespace {

// Takes a selection index unchecked: in a list of two, 1 gives the last entry, while 2 and -1 both
// give null. The pointer leads into the caller's list, so it is good only while that list lives
// and is not resized.
template <class T>
const T* at(const std::vector<T>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

// The catalog entries the selection's indexes name; each none when out of range or its parent is.
struct SelectedItems {
    // These are borrowed from the state's catalog and must not outlive it. A set option implies a
    // set model, and a set model implies a set category.
    const DriverCatalogCategory* category = nullptr;
    const DriverCatalogModel* model = nullptr;
    const DriverCatalogOption* option = nullptr;
};

// Each index is read against the list of the level above. With a valid category but model index 5
// among three models, the category is set and both model and option are null.
SelectedItems selectedItems(const OnlineDriverDialogState& state) {
    SelectedItems s;
    if (!state.catalog) return s;
    s.category = at(state.catalog->family.categories, state.selection.selectedCategoryIndex);
    s.model = s.category ? at(s.category->models, state.selection.selectedModelIndex) : nullptr;
    s.option = s.model ? at(s.model->driverOptions, state.selection.selectedDriverOptionIndex) : nullptr;
    return s;
}

// No environment reads the same as no value, so callers handle a single empty case.
std::optional<QString> rawValue(const OnlineDriverDialogState& state, const QString& key) {
    return state.environment ? state.environment->rawValue(key) : std::nullopt;
}

// The first entry with the key wins. Both a missing environment and a missing key give
// std::monostate, which the callers read as "no signal".
DriverSignalValue signal(const OnlineDriverDialogState& state, const QString& key) {
    if (!state.environment) return std::monostate{};
    for (const auto& [k, v] : state.environment->installedDriverSignals) {
        if (k == key) return v;
    }
    return std::monostate{};
}

// A value that is neither text nor bool, such as std::monostate, gives an empty string, in which
// recognisedModule() finds nothing.
QString signalText(const DriverSignalValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Only a bool that is true counts; a signal holding the text "true" reads as not detected.
bool driverDetected(const OnlineDriverDialogState& state) {
    // Kept in a local because get_if returns a pointer into the variant, which has to live until
    // the flag is read.
    const DriverSignalValue v = signal(state, QStringLiteral("driverDetected"));
    const bool* flag = std::get_if<bool>(&v);
    return flag && *flag;
}

// "krob" before "kroa": a text naming both is a KROB setup.
std::optional<QString> recognisedModule(const QString& text) {
    // The search ignores case and matches inside longer words. The result is in lower case, which
    // the comparison in raspberryPiDetection() depends on.
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("krob"))) return QStringLiteral("krob");
    if (lower.contains(QLatin1String("kroa"))) return QStringLiteral("kroa");
    return std::nullopt;
}

// Text made only of whitespace counts as missing, so a lone line break shows as "Unknown".
QString trimmedOrUnknown(const std::optional<QString>& value) {
    const QString t = value ? value->trimmed() : QString();
    return t.isEmpty() ? QStringLiteral("Unknown") : t;
}

OnlineDriverStatusTextViewModel plainDetection(bool detected) {
    return detected ? OnlineDriverStatusTextViewModel{QStringLiteral("Driver Detected"), std::nullopt,
                                                      OnlineDriverStatusTone::pass}
                    : OnlineDriverStatusTextViewModel{QStringLiteral("Driver Not Detected"), std::nullopt,
                                                      OnlineDriverStatusTone::fail};
}

// The label is decoded as Latin-1, so characters outside that set would come out wrong. emptyText
// keeps the default from its struct.
OnlineDriverDropdownViewModel dropdown(const char* label, QStringList items, int selectedIndex, bool busy) {
    OnlineDriverDropdownViewModel d;
    d.label = QString::fromLatin1(label);
    d.items = std::move(items);
    d.selectedIndex = selectedIndex;
    d.disabled = busy;
    return d;
}

}  // namespace

// A message carried by the resolution wins over the wording for its support level, which is used
// only when no message is set.
QString DriverResolutionDisplayMapper::messageFor(const std::optional<DriverResolution>& resolution) const {
    if (!resolution) return QStringLiteral("Driver resolution has not completed yet.");
    if (resolution->message) return *resolution->message;
    switch (resolution->supportLevelType()) {
        case DriverSupportLevel::supported:
            return QStringLiteral("Driver package is available.");
        case DriverSupportLevel::metadataOutdated:
            return QStringLiteral("Driver package is available, but metadata should be reviewed.");
        case DriverSupportLevel::selectionRequired:
            return QStringLiteral("Select the required driver options.");
        case DriverSupportLevel::releaseUnavailable:
            return QStringLiteral("No published release is available for this selection.");
        case DriverSupportLevel::unsupported:
            return QStringLiteral("This environment is not supported.");
        // Leaves the switch for the shared return below, which also answers for a value that
        // matches no case.
        case DriverSupportLevel::unknown:
            break;
    }
    return QStringLiteral("Resolution status is unknown.");
}

namespace {

// While resolving, the loading variant replaces an earlier result or error. Otherwise the flag
// comes from canInstall() alone, and the text from the state's error first, then from the
// resolution.
OnlineDriverResolutionSummaryViewModel resolutionSummary(const OnlineDriverDialogState& state,
                                                         const DriverResolutionDisplayMapper& display) {
    if (state.phase == OnlineDriverDialogPhase::resolving) return OnlineDriverResolutionLoadingViewModel{};
    const bool available = state.resolution && state.resolution->canInstall();
    return OnlineDriverResolutionResultViewModel{
        available ? QStringLiteral("Available") : QStringLiteral("Unavailable"),
        state.errorMessage ? *state.errorMessage : display.messageFor(state.resolution), available};
}

OnlineNvidiaDriverSectionViewModel nvidiaSection(const OnlineDriverDialogState& state,
                                                 const DriverResolutionDisplayMapper& display) {
    const bool busy = state.isBusy();
    const SelectedItems selected = selectedItems(state);
    QStringList categories;
    if (state.catalog) {
        for (const DriverCatalogCategory& c : state.catalog->family.categories) categories << c.label;
    }
    QStringList models;
    // Without a category in range the list stays empty, but the model dropdown is still built;
    // only the camera module dropdown can be left out.
    if (selected.category) {
        for (const DriverCatalogModel& m : selected.category->models) models << m.label;
    }
    std::optional<OnlineDriverDropdownViewModel> modules;
    if (selected.model && !selected.model->driverOptions.empty()) {
        QStringList items;
        for (const DriverCatalogOption& o : selected.model->driverOptions) items << o.label();
        modules = dropdown("Camera module", items, state.selection.selectedDriverOptionIndex, busy);
    }
    // Filled by position, so the order must follow the struct's fields. The first two have the
    // same type, and swapping them would still compile.
    return OnlineNvidiaDriverSectionViewModel{
        dropdown("Platform category", categories, state.selection.selectedCategoryIndex, busy),
        dropdown("Platform model", models, state.selection.selectedModelIndex, busy),
        modules,
        plainDetection(driverDetected(state)),
        {QStringLiteral("Detected L4T core"),
         trimmedOrUnknown(rawValue(state, QStringLiteral("dpkgNvidiaL4tCore")))},
        resolutionSummary(state, display)};
}

// Warns when the module found on the system differs from the chosen one; in every other case the
// driverDetected signal alone decides. The option may be null, which rules the warning out.
OnlineDriverStatusTextViewModel raspberryPiDetection(const OnlineDriverDialogState& state,
                                                     const DriverCatalogOption* option) {
    const bool detected = driverDetected(state);
    std::optional<QString> detectedModule =
        recognisedModule(signalText(signal(state, QStringLiteral("detectedCameraModule"))));
    // The dedicated signal takes precedence; the other traces are read only when it names neither
    // module.
    if (!detectedModule) {
        const QStringList traces{signalText(signal(state, QStringLiteral("overlay"))),
                                 signalText(signal(state, QStringLiteral("bootConfig"))),
                                 signalText(signal(state, QStringLiteral("module")))};
        // The line break keeps the end of one trace and the start of the next from forming a name
        // together. Since the three are searched as one text, an overlay naming kroa and a boot
        // config naming krob give krob.
        detectedModule = recognisedModule(traces.join(QLatin1Char('\n')));
    }
    // Brought to the lower-case form recognisedModule() returns, so " KROA " equals "kroa" and
    // causes no false warning.
    const std::optional<QString> selectedModule =
        option ? std::optional<QString>(option->cameraModule.trimmed().toLower()) : std::nullopt;
    // selectedModule is set only when option is not null, so option can be dereferenced inside
    // this block. A detected kroa with krob selected comes here; without a recognised module there
    // is nothing to compare.
    if (detected && detectedModule && selectedModule && *detectedModule != *selectedModule) {
        const QString chosen = option->cameraModuleLabel.isEmpty() ? QStringLiteral("Selected module")
                                                                   : option->cameraModuleLabel;
        return {QStringLiteral("Driver Detected - Selection differs"),
                QStringLiteral("Detected ") + detectedModule->toUpper() + QStringLiteral(", but ") + chosen +
                    QStringLiteral(" is selected. Install again to switch the active camera module to ") +
                    chosen + u'.',
                OnlineDriverStatusTone::warning};
    }
    return plainDetection(detected);
}

// Shows no category dropdown, yet the selection's category index must still be in range, because
// the model is looked up through it.
OnlineRaspberryPiDriverSectionViewModel raspberryPiSection(const OnlineDriverDialogState& state,
                                                           const DriverResolutionDisplayMapper& display) {
    const bool busy = state.isBusy();
    const SelectedItems selected = selectedItems(state);
    QStringList modules;
    if (selected.model) {
        for (const DriverCatalogOption& o : selected.model->driverOptions) modules << o.cameraModuleLabel;
    }
    const std::optional<QString> board =
        state.environment ? state.environment->raspberryPiBoardFamily : std::nullopt;
    // An empty optional is unequal to any string, so an unknown board needs no test of its own and
    // is treated like a board that is not a Pi 5.
    const bool pi5 = board == QStringLiteral("pi5");
    const bool twoLane = state.selection.useRaspberryPiTwoLaneProfile;

    OnlineDriverProfileCardViewModel card;
    card.title = board == QStringLiteral("pi4") ? QStringLiteral("Raspberry Pi 4")
                 : pi5                          ? QStringLiteral("Raspberry Pi 5")
                                                : QStringLiteral("Raspberry Pi");
    // The two-lane choice matters only on a Pi 5, which shows 4 lanes by default and 2 with the
    // choice on. A pi4 with the choice still set reads "Default 2-lane profile" all the same.
    card.profileText = !pi5      ? QStringLiteral("Default 2-lane profile")
                       : twoLane ? QStringLiteral("2-lane cable profile")
                                 : QStringLiteral("Default 4-lane profile");
    std::optional<OnlineDriverAdvancedOptionsViewModel> advanced;
    if (pi5) {
        // Starts from the struct's defaults, which supply the title and description not assigned
        // here.
        advanced.emplace();
        advanced->expanded = state.showRaspberryPiAdvancedOptions;
        advanced->disabled = busy;
        advanced->summaryText = twoLane ? QStringLiteral("2-lane cable") : QStringLiteral("Default profile");
        advanced->value = twoLane;
    }
    return OnlineRaspberryPiDriverSectionViewModel{
        dropdown("Camera module", modules, state.selection.selectedDriverOptionIndex, busy),
        card,
        advanced,
        raspberryPiDetection(state, selected.option),
        {QStringLiteral("Kernel release"), trimmedOrUnknown(rawValue(state, QStringLiteral("unameRelease")))},
        resolutionSummary(state, display)};
}

// Like trimmedOrUnknown(), but with a lower-case word for use in the middle of a log line.
QString orUnknown(const std::optional<QString>& text) {
    return text && !text->trimmed().isEmpty() ? text->trimmed() : QStringLiteral("unknown");
}

}  // namespace

// Adds its lines in a fixed order and leaves out each one whose source is absent, so a state
// without environment, selection or resolution gives an empty list.
QStringList installerLogSupportFacts(const OnlineDriverDialogState& state) {
    QStringList lines;
    if (state.environment) {
        const bool nvidia = state.family == OnlineDriverFamily::nvidia;
        QString board = nvidia ? QStringLiteral("NVIDIA Jetson") : QStringLiteral("Raspberry Pi");
        // The model read from the device tree replaces the generic family name, unless it is
        // missing or empty.
        if (const auto model = rawValue(state, QStringLiteral("deviceTreeModel")); model && !model->isEmpty())
            board = *model;
        QString line = QStringLiteral("Board: ") + board;
        if (nvidia) {
            // Trimming removes tabs only at the ends; one inside the value becomes a space so that
            // the line reads as running text.
            line += QStringLiteral(", L4T ") +
                    orUnknown(rawValue(state, QStringLiteral("dpkgNvidiaL4tCore"))).replace(u'\t', u' ');
        }
        line += QStringLiteral(", kernel ") + orUnknown(rawValue(state, QStringLiteral("unameRelease"))) +
                QStringLiteral(", ") + orUnknown(rawValue(state, QStringLiteral("architecture")));
        if (state.environment->developerDemo) line += QStringLiteral(" (developer-mode demonstration)");
        lines << line;
    }
    const SelectedItems selected = selectedItems(state);
    QStringList choice;
    // With a category the line reads "category / model"; for a Raspberry Pi it holds the model
    // label alone.
    if (selected.category && state.family == OnlineDriverFamily::nvidia) choice << selected.category->label;
    if (selected.model) choice << selected.model->label;
    if (!choice.isEmpty()) lines << QStringLiteral("Model: ") + choice.join(QStringLiteral(" / "));
    if (selected.option) {
        lines << QStringLiteral("Camera module: ") + selected.option->label() + QStringLiteral(" (") +
                     selected.option->cameraModule + u')';
    }
    if (state.resolution) {
        const std::optional<DriverRelease>& release = state.resolution->release;
        if (release) {
            QString text = QStringLiteral("Driver release: ") + orUnknown(release->version);
            if (release->releaseId) text += QStringLiteral(" (") + *release->releaseId + u')';
            lines << text;
        }
        // The digest is put in lower case so that it can be compared as plain text whatever case
        // the package gave it in.
        if (const auto& package = state.resolution->artifacts.driverPackage) {
            lines << QStringLiteral("Package: ") + orUnknown(package->fileName) +
                         QStringLiteral(", SHA-256 ") + package->sha256.toLower();
        }
    }
    return lines;
}

OnlineDriverDialogViewModel OnlineDriverDialogViewModelMapper::map(
    const OnlineDriverDialogArgs& args, const OnlineDriverDialogState& state) const {
    const bool busy = state.isBusy();
    OnlineDriverDialogViewModel vm;
    vm.title = args.title;
    vm.iconName = args.iconName;
    vm.busy = busy;
    // Independent of the body: a ready body can carry an error message too, and then this is also
    // true.
    vm.hasError = state.errorMessage.has_value();
    vm.confirmLabel = busy ? QStringLiteral("Working") : QStringLiteral("Confirm");
    vm.canConfirm = state.canConfirm();
    // Loading with a catalog already held falls through to the ready body, so a reload does not
    // take the lists off the screen.
    if (state.phase == OnlineDriverDialogPhase::loading && !state.catalog) {
        vm.body = OnlineDriverDialogLoadingViewModel{};
    } else if (state.phase == OnlineDriverDialogPhase::failure) {
        vm.body = OnlineDriverDialogFailureViewModel{
            state.errorMessage.value_or(QStringLiteral("Driver registry is unavailable."))};
    } else {
        OnlineDriverDialogReadyViewModel ready;
        ready.family = state.family;
        ready.errorMessage = state.errorMessage;
        // Exactly one of the two sections is set, and a family other than nvidia gets the
        // Raspberry Pi one.
        if (state.family == OnlineDriverFamily::nvidia) {
            ready.nvidiaSection = nvidiaSection(state, display_);
        } else {
            ready.raspberryPiSection = raspberryPiSection(state, display_);
        }
        vm.body = std::move(ready);
    }
    const bool demonstration = state.environment && state.environment->developerDemo;
    vm.demonstration = demonstration;
    // Filled by position, and neighbouring bools would swap without a compile error, so keep the
    // order of the struct. The install can be cancelled only in the preparing phase, and not in a
    // demonstration.
    vm.installLog = {state.installerLogs,
                     state.installerRunning,
                     state.installerSucceeded,
                     state.installerCancelled,
                     state.droppedInstallerLogLines,
                     state.phase == OnlineDriverDialogPhase::preparing && !demonstration,
                     demonstration,
                     installerLogSupportFacts(state)};
    vm.installDialogRequestId = state.installDialogRequestId;
    return vm;
}

// The base class is initialised first, while the parameter still holds the controller; only then
// is it moved into controller_. The mapper is kept by reference and must outlive this object.
OnlineDriverDialogViewModelNotifier::OnlineDriverDialogViewModelNotifier(
    std::shared_ptr<OnlineDriverDialogNotifier> controller, const OnlineDriverDialogViewModelMapper& mapper)
    : StateNotifier<OnlineDriverDialogViewModel>(mapper.map(controller->args(), controller->state())),
      controller_(std::move(controller)),
      mapper_(mapper) {
    // Maps the whole state anew on each change. With this as the context object, the connection
    // ends when the notifier is destroyed.
    connect(controller_.get(), &NotifierBase::changed, this,
            [this] { setState(mapper_.map(controller_->args(), controller_->state())); });
}

const Provider<const OnlineDriverDialogViewModelMapper> onlineDriverDialogViewModelMapperProvider{
    [](ProviderContainer&) { return std::make_unique<const OnlineDriverDialogViewModelMapper>(); },
    "onlineDriverDialogViewModelMapperProvider"};

const AutoDisposeFamily<OnlineDriverDialogViewModelNotifier, OnlineDriverDialogArgs,
                        OnlineDriverDialogArgsHash>
    onlineDriverDialogViewModelProvider{[](ProviderContainer& c, const OnlineDriverDialogArgs& args) {
                                            // The same args select the controller and the view
                                            // model, so the two belong to the same dialog. The
                                            // container has to keep the mapper alive for as long
                                            // as the notifier uses it.
                                            return std::make_unique<OnlineDriverDialogViewModelNotifier>(
                                                onlineDriverDialogStateProvider.watch(c, args),
                                                c.read(onlineDriverDialogViewModelMapperProvider));
                                        },
                                        "onlineDriverDialogViewModelProvider"};

}  // namespace zv

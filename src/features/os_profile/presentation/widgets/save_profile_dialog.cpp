/*
 * Asks for a folder and a file name and hands both back to the caller of show(), or nothing when
 * the dialog closes without a save. show() pushes the dialog on the root navigator and waits;
 * finish() or closeWithoutResult() pops the route, and the popped value becomes the result. The
 * constructor starts a task that fills in the proposed folder and name, and the folder button
 * starts another that runs the directory picker. Both tasks may outlast the dialog, so they hold
 * it by QPointer and check it after waiting. Each edit of either field decides anew whether Save
 * has a handler.
 */
#include "features/os_profile/presentation/widgets/save_profile_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/errors/app_errors.h"
#include "core/platform/app_directories.h"
#include "core/utils/app_logger.h"
#include "features/file_picker/presentation/file_picker_dialog_factory.h"
#include "features/os_profile/presentation/widgets/profile_file_widgets.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

namespace {

const QString kSaveProfileLogTag = QStringLiteral("SaveProfileDialog");

// Has nothing to wait for; it is a coroutine so that the provider can offer the folder as a task,
// which initializeDefaultValues() awaits.
QCoro::Task<QString> saveProfileDocumentsFolder() { co_return AppDirectories::documentsWithFallback(); }

QLineEdit* saveProfileField(const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setFixedHeight(36);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: %1; border: 1px solid #B0B0B0; "
                       "border-radius: 6px; padding: 0 8px; font-size: 14px; }")
            .arg(kKitDialogInk.name()));
    return field;
}

// Both slashes are in the set, so a profile name with a slash in it proposes one file name and not
// a subfolder.
bool isFileNameUnsafe(QChar c) {
    static const QString kUnsafe = QStringLiteral("<>:\"|?*\\/");
    return kUnsafe.contains(c);
}

// Unicode white space as regular expressions know it, the byte order mark included.
bool isFileNameSpace(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

}  // namespace

const Provider<SaveProfileDocumentsDirectory> saveProfileDocumentsDirectoryProvider{
    [](ProviderContainer&) {
        return std::make_unique<SaveProfileDocumentsDirectory>(
            SaveProfileDocumentsDirectory{&saveProfileDocumentsFolder});
    },
    "saveProfileDocumentsDirectoryProvider"};

const Provider<SaveProfileDirectoryPicker> saveProfileDirectoryPickerProvider{
    [](ProviderContainer& c) {
        // The picker keeps the container's address for later calls, so the container must outlive
        // it.
        ProviderContainer* container = &c;
        return std::make_unique<SaveProfileDirectoryPicker>(
            SaveProfileDirectoryPicker{[container](QWidget* context, std::optional<QString> initial) {
                return FilePickerDialogFactory::showDirectoryPicker(*container, context, std::move(initial));
            }});
    },
    "saveProfileDirectoryPickerProvider"};

// Turns each run of unsafe characters, white space and underscores into one underscore, then
// strips underscores from both ends. For example, " My: Cam__1 " becomes "_My_Cam_1_" and then
// "My_Cam_1".
QString SaveProfileDialog::sanitizeFileName(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("profile");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool separator = isFileNameUnsafe(c) || isFileNameSpace(c) || c == QLatin1Char('_');
        if (!separator) {
            out += c;
        } else if (!out.endsWith(QLatin1Char('_'))) {
            out += QLatin1Char('_');
        }
    }
    while (out.startsWith(QLatin1Char('_'))) out.remove(0, 1);
    while (out.endsWith(QLatin1Char('_'))) out.chop(1);
    // A name made only of separators, such as "***", is down to nothing here and gets the same
    // default as an empty one.
    if (out.isEmpty()) return QStringLiteral("profile");
    // The limit covers the base name only; initializeDefaultValues() adds ".json" after it.
    return out.left(kMaxFileNameLength);
}

SaveProfileDialog::SaveProfileDialog(ProviderContainer& container, QString profileName, QWidget* parent)
    : KitDialogFrame(parent), picker_(container.read(saveProfileDirectoryPickerProvider)) {
    setObjectName(QStringLiteral("saveProfileDialog"));
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    column->setSpacing(14);
    column->addLayout(kitDialogTitleRow(
        QStringLiteral("Save Profile"), QStringLiteral("saveProfile"), [this] { closeWithoutResult(); }, this,
        nullptr));

    auto* locationRow = new QHBoxLayout;
    locationRow->setSpacing(10);
    QLabel* locationLabel =
        kitDialogLabel(QStringLiteral("Location"), KitDialogTextRole::text, 15, 400, this);
    locationLabel->setFixedWidth(90);
    locationRow->addWidget(locationLabel);
    location_ = saveProfileField(QStringLiteral("saveProfileLocationField"), this);
    locationRow->addWidget(location_, 1);
    folderButton_ = ButtonFactory::createIconActionButton(
        QStringLiteral("folder_open"),
        [this] { (void)chooseFolder(QPointer<SaveProfileDialog>(this), &picker_); },
        {.height = 36, .iconColor = Qt::white, .iconSize = 22, .width = 44}, this);
    folderButton_->setObjectName(QStringLiteral("saveProfileFolderButton"));
    folderButton_->setAccessibleName(QStringLiteral("Choose folder"));
    locationRow->addWidget(folderButton_);
    column->addLayout(locationRow);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    QLabel* nameLabel = kitDialogLabel(QStringLiteral("File Name"), KitDialogTextRole::text, 15, 400, this);
    nameLabel->setFixedWidth(90);
    nameRow->addWidget(nameLabel);
    fileName_ = saveProfileField(QStringLiteral("saveProfileFileNameField"), this);
    nameRow->addWidget(fileName_, 1);
    column->addLayout(nameRow);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    save_ = ButtonFactory::createMediumThemedTextButton({}, QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("saveProfileSaveButton"));
    bottom->addWidget(save_);
    column->addLayout(bottom);

    // Connected before the defaults are filled in, so that setting them by code updates Save just
    // as typing does.
    connect(location_, &QLineEdit::textChanged, this, &SaveProfileDialog::updateSaveButton);
    connect(fileName_, &QLineEdit::textChanged, this, &SaveProfileDialog::updateSaveButton);
    // Both fields are still empty here, so Save starts without a handler.
    updateSaveButton();

    (void)initializeDefaultValues(QPointer<SaveProfileDialog>(this), std::move(profileName),
                                  &container.read(saveProfileDocumentsDirectoryProvider));
}

// A static coroutine, so that no step after the wait relies on a live this. profileName is taken
// by value because the coroutine needs it after its caller has returned; documents must stay alive
// through the wait.
QCoro::Task<void> SaveProfileDialog::initializeDefaultValues(QPointer<SaveProfileDialog> self,
                                                             QString profileName,
                                                             SaveProfileDocumentsDirectory* documents) {
    QString location;
    QString fileName;
    try {
        auto resolving = documents->resolve();
        location = co_await std::move(resolving);
        fileName = sanitizeFileName(profileName) + QStringLiteral(".json");
    } catch (const std::exception& e) {
        devLogWarning(QStringLiteral("Could not propose a save location: ") + errorText(e),
                      kSaveProfileLogTag);
        // With no folder to propose the location stays empty, which keeps Save off until the user
        // enters or picks one.
        location.clear();
        fileName = QStringLiteral("profile.json");
    }
    // The dialog may have been closed and deleted during the wait.
    if (!self) co_return;
    // Each setText() that changes a field runs updateSaveButton(); Save turns on only once both
    // have text.
    self->location_->setText(location);
    self->fileName_->setText(fileName);
    // Also reached after the fallback, so it tells that the fields were filled, not that a folder
    // was found.
    self->defaultsApplied_ = true;
}

QCoro::Task<void> SaveProfileDialog::chooseFolder(QPointer<SaveProfileDialog> self,
                                                  SaveProfileDirectoryPicker* picker) {
    // Runs within the button's click, before any wait, so the dialog is still there and needs no
    // check yet.
    const QString current = self->location_->text();
    std::optional<QString> initial;
    // An empty field is passed on as no initial folder, not as an empty path.
    if (!current.isEmpty()) initial = current;
    auto picking = picker->pick(self.data(), initial);
    const std::optional<QString> chosen = co_await std::move(picking);
    // When the picker returns no folder, the location keeps its present text.
    if (!self || !chosen) co_return;
    self->location_->setText(*chosen);
}

void SaveProfileDialog::updateSaveButton() {
    // Text of spaces alone counts as empty. finish() trims in the same way, so a press on Save
    // cannot return an empty part.
    const bool ready = !location_->text().trimmed().isEmpty() && !fileName_->text().trimmed().isEmpty();
    ThemedTextButtonParams params = save_->params();
    if (ready) {
        params.onPressed = [this] { finish(); };
    } else {
        params.onPressed = {};
    }
    save_->setParams(std::move(params));
}

void SaveProfileDialog::finish() {
    auto* route = NavigatorRoute::of(this);
    // Once the route is closed there is nothing left to pop, so a repeated press has no effect.
    if (!route || !route->isOpen()) return;
    // The order matters: show() reads the folder from the first entry and the file name from the
    // second.
    route->navigator()->pop(route, QStringList{location_->text().trimmed(), fileName_->text().trimmed()});
}

void SaveProfileDialog::closeWithoutResult() {
    // Pops without a value, which show() turns into no result.
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

QCoro::Task<std::optional<SaveProfileResult>> SaveProfileDialog::show(ProviderContainer& container,
                                                                      QWidget* context, QString profileName) {
    RootNavigator* navigator = RootNavigator::of(context);
    // Without a navigator the dialog cannot be shown, and the caller gets the same answer as for a
    // cancel.
    if (!navigator) co_return std::nullopt;
    auto* dialog = new SaveProfileDialog(container, std::move(profileName));
    RouteOptions options;
    options.dismissOnPressOutside = true;
    auto closed = navigator->push(dialog, options);
    // Done before the wait, because the dialog may no longer exist once the route has closed;
    // after it only the popped value is used.
    dialog->location_->setFocus();
    const QVariant result = co_await std::move(closed);
    const QStringList parts = result.toStringList();
    // Only a list of exactly two entries is a save; a route closed without a value ends here.
    if (!result.isValid() || parts.size() != 2) co_return std::nullopt;
    co_return SaveProfileResult{parts.at(0), parts.at(1)};
}

}  // namespace zv

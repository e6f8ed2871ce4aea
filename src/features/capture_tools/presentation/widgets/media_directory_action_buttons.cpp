/*
 * Provides two folder buttons of the same look, one to choose the media folder and one to open it.
 * Both fetch the shared actions at the press and pass any error text to one helper, which shows it
 * as a snack bar. Choosing waits in a coroutine, while opening finishes within the click.
 */
#include "features/capture_tools/presentation/widgets/media_directory_action_buttons.h"

#include <QHBoxLayout>
#include <QPointer>

#include "core/di/provider_container.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/media_directory_actions.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

namespace {

ThemedTextButton* mediaFolderButton(QWidget* owner, const QString& text, const QString& icon,
                                    std::function<void()> onPressed) {
    ButtonThemedTextOptions options;
    options.width = 580;
    options.height = 60;
    options.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    options.isBackgroundTransparent = true;
    options.fontSize = 15;
    options.leadingIcon = icon;
    auto* button = ButtonFactory::createThemedTextButton(std::move(onPressed), text, options);
    // The layout makes the button a child of the owner, whose fixed size matches the button's 580
    // by 60.
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    owner->setFixedSize(580, 60);
    return button;
}

// Shown only while the view is still there.
void showMediaFolderError(const QPointer<QWidget>& view, const std::optional<QString>& error) {
    if (error && view) SnackbarService::showError(view, *error);
}

// The view is taken by value, so the coroutine keeps its own QPointer, which turns null if the
// widget is destroyed during the wait. The actions are a plain pointer and must last until the
// choice is made.
QCoro::Task<> chooseMediaFolder(const MediaDirectoryActions* actions, QPointer<QWidget> view) {
    auto choosing = actions->choose(view.data());
    const std::optional<QString> error = co_await std::move(choosing);
    showMediaFolderError(view, error);
}

}  // namespace

ChooseMediaDirectoryAction::ChooseMediaDirectoryAction(ProviderContainer& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ChooseMediaDirectoryAction"));
    ProviderContainer* c = &container;
    button_ = mediaFolderButton(
        this, QStringLiteral("Choose Image/Video save location"), QStringLiteral("folder_open"),
        [this, c] { chooseMediaFolder(&c->read(mediaDirectoryActionsProvider), this); });
    button_->setObjectName(QStringLiteral("choose-media-directory"));
}

OpenMediaDirectoryAction::OpenMediaDirectoryAction(ProviderContainer& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("OpenMediaDirectoryAction"));
    ProviderContainer* c = &container;
    button_ = mediaFolderButton(
        this, QStringLiteral("Open Image/Video Folder"), QStringLiteral("image"),
        [this, c] { showMediaFolderError(this, c->read(mediaDirectoryActionsProvider).open()); });
    button_->setObjectName(QStringLiteral("open-media-directory"));
}

}  // namespace zv

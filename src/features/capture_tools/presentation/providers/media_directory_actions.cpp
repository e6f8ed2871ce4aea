/*
 * Lets the user pick the media folder or open it in a file manager, with each step done by a
 * function held in MediaDirectoryActions. Both operations start from the current folder and
 * resolve one when there is none. A step that throws is returned as a text, and an empty result
 * means there is nothing to report.
 */
#include "features/capture_tools/presentation/providers/media_directory_actions.h"

#include <QPointer>
#include <QWidget>

#include "core/errors/app_errors.h"

namespace zv {

namespace {

// The actions are taken by value and the widget as a QPointer, so the coroutine can outlive both
// originals while the picker is open.
QCoro::Task<std::optional<QString>> chooseMediaDirectory(MediaDirectoryActions actions,
                                                         QPointer<QWidget> context) {
    std::exception_ptr failure;
    try {
        const std::optional<QString> current = actions.currentDirectory();
        const QString start = current ? *current : actions.resolveDirectory();
        if (!context) co_return std::nullopt;
        auto picking = actions.pickDirectory(context.data(), start);
        const std::optional<QString> chosen = co_await std::move(picking);
        // A cancelled pick is no failure and gives the same empty result as success.
        if (!chosen) co_return std::nullopt;
        actions.applyDirectory(*chosen);
        // Follows the applied folder and is skipped when applying throws; this function may be
        // left unset.
        if (actions.syncRecordingDirectory) actions.syncRecordingDirectory();
        co_return std::nullopt;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return QStringLiteral("Failed to choose media directory: ") + errorText(failure);
}

}  // namespace

QCoro::Task<std::optional<QString>> MediaDirectoryActions::choose(QWidget* context) const {
    return chooseMediaDirectory(*this, QPointer<QWidget>(context));
}

std::optional<QString> MediaDirectoryActions::open() const {
    try {
        const std::optional<QString> current = currentDirectory();
        const QString folder = current ? *current : resolveDirectory();
        const QString cannot = QStringLiteral("Cannot open image folder: ");
        if (checkDirectory) {
            if (const std::optional<QString> problem = checkDirectory(folder)) return cannot + *problem;
        }
        if (openDirectory(folder)) return std::nullopt;
        return cannot + QStringLiteral("no file manager could be started for ") + folder;
    } catch (...) {
        return QStringLiteral("Error opening image folder: ") + errorText(std::current_exception());
    }
}

}  // namespace zv

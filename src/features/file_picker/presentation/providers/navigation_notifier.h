#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/state/state_notifier.h"
#include "features/file_picker/domain/entities/file_system_entry.h"
#include "features/file_picker/domain/repositories/file_system_browser.h"

namespace zv {

// Where a picker goes when its start folder cannot be listed: the folders above it, nearest
// first (not the root), then the home folder, then the root; none twice, the start folder never.
std::vector<QString> startFallbacks(const QString& startPath, const QString& homePath);
// Why the start folder could not be listed, as the first half of the picker's notice.
QString startFolderProblem(const QString& path, const std::exception_ptr& failure);

// Folder navigation shared by the folder and file pickers. Never lets a failure escape: its text
// goes into the state's error. After every wait it checks that it is still alive, because the
// dialog that owns it may have closed meanwhile.
template <class State>
class NavigationNotifier : public StateNotifier<State> {
public:
    // Lists the folder and makes it the current one; on failure the last good listing stays.
    QCoro::Task<> navigateToDirectory(QString path) {
        QPointer<QObject> self(this);
        auto browser = browser_;
        this->setState(loadingState(this->state()));
        std::optional<QString> failure;
        try {
            auto listing = co_await list(browser, path);
            if (!self) co_return;
            this->setState(listedState(this->state(), path, std::move(listing)));
            co_return;
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        if (self) this->setState(failedState(this->state(), *failure));
    }

    // Nothing while loading, and nothing before a first folder was listed: the parent of an empty
    // path would be the process's working folder, which the user never chose.
    QCoro::Task<> navigateUp() {
        if (this->state().isLoading || this->state().currentPath.isEmpty()) co_return;
        QPointer<QObject> self(this);
        auto browser = browser_;
        this->setState(loadingState(this->state()));
        std::optional<QString> failure;
        try {
            const QString parent = co_await browser->navigateUp(this->state().currentPath);
            if (!self) co_return;
            co_await navigateToDirectory(parent);
            co_return;
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        if (self) this->setState(failedState(this->state(), *failure));
    }

    // Lists the current folder again; nothing while no folder has been listed.
    QCoro::Task<> refresh() {
        if (this->state().currentPath.isEmpty()) co_return;
        co_await navigateToDirectory(this->state().currentPath);
    }

    bool isAtRoot() const { return browser_->isAtRoot(this->state().currentPath); }

protected:
    NavigationNotifier(std::shared_ptr<FileSystemBrowser> browser, std::optional<QString> initialPath,
                       State initial)
        : StateNotifier<State>(std::move(initial)),
          browser_(std::move(browser)),
          initialPath_(std::move(initialPath)) {
        // The first listing starts right after construction, once the caller holds the notifier.
        QTimer::singleShot(0, this, [this] { startUp(); });
    }

    virtual QCoro::Task<std::vector<FileSystemEntry>> list(std::shared_ptr<FileSystemBrowser> browser,
                                                           QString path) = 0;
    virtual State loadingState(const State& s) const = 0;
    virtual State listedState(const State& s, QString path, std::vector<FileSystemEntry> listing) const = 0;
    virtual State failedState(const State& s, QString error) const = 0;

private:
    // Lists the start folder; when it cannot be listed (missing, unreadable), the nearest folder
    // above it that can, else the home folder, else the root, and says why in the state's notice.
    // Only when none of them lists does the start end in the error.
    QCoro::Task<> startUp() {
        QPointer<QObject> self(this);
        auto browser = browser_;
        QString path;
        std::optional<QString> failure;
        try {
            // Kept out of a conditional expression: GCC evaluates a co_await there in both arms.
            if (initialPath_) {
                path = *initialPath_;
            } else {
                path = co_await browser->getDefaultDirectory();
            }
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        if (!self) co_return;
        QString why;
        if (failure) {
            why = QStringLiteral("The start folder is unknown (") + *failure + u')';
        } else {
            try {
                auto listing = co_await list(browser, path);
                if (!self) co_return;
                this->setState(listedState(this->state(), path, std::move(listing)));
                co_return;
            } catch (...) {
                failure = errorText(std::current_exception());
                why = startFolderProblem(path, std::current_exception());
            }
            if (!self) co_return;
        }
        for (const QString& candidate : startFallbacks(path, browser->homeDirectory())) {
            bool listed = false;
            std::vector<FileSystemEntry> listing;
            try {
                listing = co_await list(browser, candidate);
                listed = true;
            } catch (...) {
            }
            if (!self) co_return;
            if (!listed) continue;
            State next = listedState(this->state(), candidate, std::move(listing));
            next.notice = why + QStringLiteral("; showing ") + candidate + QStringLiteral(" instead.");
            this->setState(std::move(next));
            co_return;
        }
        this->setState(failedState(this->state(), *failure));
    }

    std::shared_ptr<FileSystemBrowser> browser_;
    std::optional<QString> initialPath_;
};

}  // namespace zv

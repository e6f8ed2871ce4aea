/*
 * Works out what a picker does when its start folder cannot be listed: which folders to try
 * instead, and how to word the reason.
 */
#include "features/file_picker/presentation/providers/navigation_notifier.h"

#include "features/file_picker/data/local_file_system_browser.h"
#include "features/file_picker/domain/entities/file_picker_exception.h"

namespace zv {

// A start of /a/b/c with home /a gives /a/b, /a and /, because the second /a is dropped as a
// duplicate.
std::vector<QString> startFallbacks(const QString& startPath, const QString& homePath) {
    std::vector<QString> candidates;
    const auto add = [&](const QString& path) {
        if (path.isEmpty() || path == startPath) return;
        for (const QString& known : candidates)
            if (known == path) return;
        candidates.push_back(path);
    };
    // A relative start has no folder above it worth showing.
    if (startPath.startsWith(u'/')) {
        QString path = startPath;
        // The test against path ends the walk where a folder is its own parent; without it the
        // loop would not finish.
        for (QString parent = LocalFileSystemBrowser::parentOf(path); parent != path && parent != u'/';
             parent = LocalFileSystemBrowser::parentOf(path)) {
            add(parent);
            path = parent;
        }
    }
    add(homePath);
    add(QStringLiteral("/"));
    return candidates;
}

QString startFolderProblem(const QString& path, const std::exception_ptr& failure) {
    try {
        // Rethrowing lets the catch clauses sort the failure by type, so the pointer must not be
        // null.
        std::rethrow_exception(failure);
    } catch (const FileSystemValidationException&) {
        return path + QStringLiteral(" does not exist");
    } catch (const FileSystemBrowserException& e) {
        return path + QStringLiteral(" cannot be opened (") + e.reason().value_or(e.message()) + u')';
    } catch (...) {
        return path + QStringLiteral(" cannot be opened (") + errorText(std::current_exception()) + u')';
    }
}

}  // namespace zv

#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace zv {

// The user's folders with the home-folder fallback.
class AppDirectories {
public:
    // Answers the folder, nullopt when the platform reports none; throws when the resolver fails.
    using FolderResolver = std::function<std::optional<QString>()>;

    // The documents folder; when the resolver fails, a warning is logged and the home folder used.
    static QString documentsWithFallback();
    static QString documentsWithFallback(const FolderResolver& resolver);
    // The downloads folder when it is reported and exists, else the home folder. Only a failing
    // resolver is logged.
    static QString downloadsWithFallback();
    static QString downloadsWithFallback(const FolderResolver& resolver);

    // HOME, else USERPROFILE; throws StateError "HOME and USERPROFILE are both unavailable.".
    static QString homeDirectoryPath();

    static std::optional<QString> systemDocumentsFolder();
    static std::optional<QString> systemDownloadsFolder();
};

}  // namespace zv

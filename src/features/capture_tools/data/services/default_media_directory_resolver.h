#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace zv {

// Where media go when the user chose no folder: "Pictures" beside the documents folder on the
// desktop, HOME itself on the embedded build. Throws when neither can be found; the caller then
// uses "/tmp".
class DefaultMediaDirectoryResolver {
public:
    struct Platform {
        std::function<bool()> isEmbedded;
        // The documents folder; may throw.
        std::function<std::optional<QString>()> documentsFolder;
        std::function<std::optional<QString>()> home;
    };

    // The running platform.
    DefaultMediaDirectoryResolver();
    explicit DefaultMediaDirectoryResolver(Platform platform) : platform_(std::move(platform)) {}

    QString resolve() const;

private:
    Platform platform_;
};

}  // namespace zv

#pragma once

#include <functional>

#include <QString>

namespace zv {

// Where the host profile store lives: $HOME/.local/share/ZantriViewer/{elinux|linux}/profiles.json.
class ProfileFilePathResolver {
public:
    // isElinuxBuild: null asks PlatformUtils.
    explicit ProfileFilePathResolver(std::function<bool()> isElinuxBuild = {});

    // Creates the folder when missing. Throws StateError "HOME environment variable not found."
    // without HOME. Resolved anew on every call.
    QString resolve() const;

private:
    std::function<bool()> isElinuxBuild_;
};

}  // namespace zv

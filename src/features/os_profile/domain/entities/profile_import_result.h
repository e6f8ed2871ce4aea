#pragma once

#include <QString>

namespace zv {

// What an import added: the profile's name as the file held it; it always became the default.
struct ProfileImportResult {
    QString profileName{};
    bool isDefault = true;

    friend bool operator==(const ProfileImportResult&, const ProfileImportResult&) = default;
};

}  // namespace zv

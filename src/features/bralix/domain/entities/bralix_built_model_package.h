#pragma once

#include <functional>

#include <QString>

namespace zv {

// A model package written to its own temporary folder. Whoever receives it calls cleanup once it
// is done with the archive; cleanup deletes the folder with everything in it.
struct BralixBuiltModelPackage {
    QString path;
    std::function<void()> cleanup;
};

}  // namespace zv

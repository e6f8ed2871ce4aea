#pragma once

#include <functional>

#include <QString>
#include <QtGlobal>

namespace zv {

// The largest model package a camera takes (it answers 413 to a larger one).
inline constexpr qint64 kBralixMaxModelPackageBytes = qint64(256) * 1024 * 1024;

// A model package written to its own temporary folder. Whoever receives it calls cleanup once it
// is done with the archive; cleanup deletes the folder with everything in it.
struct BralixBuiltModelPackage {
    QString path;
    std::function<void()> cleanup;
};

}  // namespace zv

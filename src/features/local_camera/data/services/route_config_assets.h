#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace zv {

// The example route files shipped under assets/route_config/ of the installed asset folder.
class RouteConfigAssets {
public:
    static constexpr const char* kAssetPrefix = "assets/route_config/";
    // A route file describes a board's links in a few kilobytes.
    static constexpr qint64 kMaxExampleBytes = 1024 * 1024;

    // assetRoot: the folder holding "assets/" (<executable folder>/data/app_assets).
    explicit RouteConfigAssets(QString assetRoot);
    // The installed asset folder of the running program.
    static RouteConfigAssets installed();

    // Bare names of the .yaml/.yml files below the folder, sub-folders included, sorted; a name
    // found twice is listed once. Throws FileSystemException when the folder cannot be read.
    QStringList listFileNames();

    // Copies the example into this run's private temporary folder and answers the copy's path.
    // Throws FileSystemException when the example cannot be read (something other than a regular
    // file, named by its kind, or larger than kMaxExampleBytes) or the copy not written.
    QString extract(const QString& fileName) const;

    // The folder extracted examples go to: created once per run, private (0700), kept.
    static QString privateTempFolder();

private:
    QString folder() const;

    QString assetRoot_;
    // Bare name -> path relative to the route folder, as found by the latest listing.
    QMap<QString, QString> relativePaths_;
};

}  // namespace zv

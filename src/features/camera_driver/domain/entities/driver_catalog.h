#pragma once

#include <vector>

#include <QString>
#include <QStringList>

namespace zv {

// What a board family's catalog offers: categories of boards, their models and, per model, the
// camera driver options. Immutable records with value equality.
struct DriverCatalogOption {
    QString driverProfileId;
    QString cameraModule;
    QString cameraModuleLabel;
    QString interfaceType;
    QString interfaceLabel;
    QStringList supportedVersions;
    bool isDefault = false;

    // The camera module's label, then " - " and the interface's label when there is one.
    QString label() const;
    bool operator==(const DriverCatalogOption&) const = default;
};

struct DriverCatalogModel {
    QString id;
    QString label;
    QStringList supportedVersions;
    std::vector<DriverCatalogOption> driverOptions;
    bool operator==(const DriverCatalogModel&) const = default;
};

struct DriverCatalogCategory {
    QString id;
    QString label;
    std::vector<DriverCatalogModel> models;
    bool operator==(const DriverCatalogCategory&) const = default;
};

struct DriverCatalogFamily {
    QString id;
    QString label;
    std::vector<DriverCatalogCategory> categories;
    bool operator==(const DriverCatalogFamily&) const = default;
};

struct DriverCatalog {
    QString schemaVersion = QStringLiteral("1.0");
    QString catalogRevision;
    DriverCatalogFamily family;
    bool operator==(const DriverCatalog&) const = default;
};

}  // namespace zv

#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace zv {

// A JSON object the registry sent back as it was (key order and value types kept), held as its
// compact text so that this header needs only the JSON declarations.
class DriverJsonObject {
public:
    DriverJsonObject() = default;
    // Anything but an object is held as an empty object.
    static DriverJsonObject fromJson(const nlohmann::ordered_json& value);
    nlohmann::ordered_json toJson() const;
    const QByteArray& compactText() const { return text_; }
    bool isEmpty() const { return text_ == "{}"; }
    bool operator==(const DriverJsonObject&) const = default;

private:
    QByteArray text_ = "{}";
};

enum class DriverSupportLevel {
    supported,
    metadataOutdated,
    selectionRequired,
    releaseUnavailable,
    unsupported,
    unknown
};

// "supported", "metadata_outdated", "selection_required", "release_unavailable", "unsupported";
// any other text is unknown.
DriverSupportLevel parseDriverSupportLevel(const QString& wire);

struct DriverRelease {
    std::optional<QString> releaseId;
    std::optional<QString> family;
    std::optional<QString> categoryId;
    std::optional<QString> platformModelId;
    std::optional<QString> version;
    bool operator==(const DriverRelease&) const = default;
};

struct DriverPackageArtifact {
    std::optional<QString> id;
    std::optional<QString> type;
    QString url;
    std::optional<QString> fileName;
    QString sha256;
    std::optional<qint64> sizeBytes;

    bool hasRequiredMetadata() const { return !url.isEmpty() && !sha256.isEmpty(); }
    bool operator==(const DriverPackageArtifact&) const = default;
};

struct DriverArtifacts {
    std::optional<DriverPackageArtifact> driverPackage;
    bool operator==(const DriverArtifacts&) const = default;
};

struct DriverInstallerFixedArg {
    QString flag;
    std::optional<QString> value;
    bool visible = true;
    bool operator==(const DriverInstallerFixedArg&) const = default;
};

struct DriverInstallerOptionValue {
    QString id;
    std::optional<QString> label;
    std::optional<QString> argValue;
    bool operator==(const DriverInstallerOptionValue&) const = default;
};

struct DriverInstallerOption {
    QString id;
    std::optional<QString> label;
    std::optional<QString> flag;
    std::optional<QString> uiControl;
    std::optional<QString> checkboxLabel;
    std::optional<QString> defaultValueId;
    std::optional<QString> selectedValueId;
    std::optional<QString> value;
    bool visible = true;
    std::vector<DriverInstallerOptionValue> values;
    bool operator==(const DriverInstallerOption&) const = default;
};

struct DriverInstallerContract {
    QString runner;
    QString scriptSource;
    bool requiresReplacementScript = false;
    std::optional<QString> packageScriptPath;
    std::vector<DriverInstallerFixedArg> fixedArgs;
    std::vector<DriverInstallerOption> options;

    // Runs through pkexec from a script inside the package, with no replacement script needed.
    bool canRunFromPackage() const;
    bool operator==(const DriverInstallerContract&) const = default;
};

// The registry's answer on one board environment and driver selection.
struct DriverResolution {
    bool supported = false;
    QString supportLevel = QStringLiteral("unknown");
    std::optional<QString> message;
    std::optional<QString> catalogRevision;
    DriverJsonObject resolvedEnvironment;
    DriverJsonObject resolvedSelection;
    std::optional<DriverRelease> release;
    DriverArtifacts artifacts;
    std::optional<DriverInstallerContract> installer;

    DriverSupportLevel supportLevelType() const { return parseDriverSupportLevel(supportLevel); }
    // Supported (or supported with outdated metadata), with a package that has an address and a
    // digest, and an installer that runs from the package.
    bool canInstall() const;
    bool operator==(const DriverResolution&) const = default;
};

}  // namespace zv

/*
 * Switches the SDK to the routes of a YAML file in two awaited steps, reset and then load, and
 * turns a failure of either into a RouteConfigurationPersistenceException with text for the user.
 * resultCodeOf() reads the number out of the SDK's failure text, which decides between the two
 * load messages.
 */
#include "features/local_camera/domain/usecases/set_yaml_routes_usecase.h"

#include <QRegularExpression>

#include "core/errors/app_errors.h"
#include "features/local_camera/domain/exceptions/route_configuration_exceptions.h"
#include "zantrisdk/zantrisdk.h"

namespace zv {

std::optional<int> SetYamlRoutesUseCase::resultCodeOf(const QString& failureText) {
    // The first match counts: "failed (code: -10)" yields -10.
    static const QRegularExpression code(QStringLiteral("\\(code: (-?\\d+)\\)"));
    const auto match = code.match(failureText);
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    // The pattern accepts digits of any length, so a number beyond int fails the conversion and
    // counts as no code.
    if (!ok) return std::nullopt;
    return value;
}

QCoro::Task<> SetYamlRoutesUseCase::operator()(QString yamlPath) const {
    ZantriSDK& sdk = sdk_;
    std::optional<QString> resetFailure;
    try {
        auto reset = sdk.resetActiveRoutes();
        co_await std::move(reset);
    } catch (const std::exception& e) {
        resetFailure = errorText(e);
    }
    // A failed reset ends the call here, before the new file is handed to the SDK.
    if (resetFailure) {
        throw RouteConfigurationPersistenceException(
            QStringLiteral("Failed to reset active routes before loading YAML: ") + *resetFailure);
    }

    std::optional<QString> loadFailure;
    try {
        auto load = sdk.setYamlRoutes(yamlPath);
        co_await std::move(load);
    } catch (const std::exception& e) {
        loadFailure = errorText(e);
    }
    if (!loadFailure) co_return;
    const QString quoted = QLatin1Char('"') + yamlPath + QLatin1Char('"');
    // -1 is the SDK's answer for a file it could not read or parse; other codes mean the routes
    // themselves were refused. Compared as a number: "code: -10" is not -1.
    if (resultCodeOf(*loadFailure) == -1) {
        throw RouteConfigurationPersistenceException(
            QStringLiteral("Failed to load YAML route file ") + quoted + QStringLiteral(": ") + *loadFailure +
            QStringLiteral(". Check if the file exists and is valid YAML."));
    }
    // Also taken when the text holds no readable code, as an empty optional does not equal -1.
    throw RouteConfigurationPersistenceException(
        QStringLiteral("Failed to activate YAML routes from ") + quoted + QStringLiteral(": ") +
        *loadFailure + QStringLiteral(". The YAML file was loaded but activation failed."));
}

}  // namespace zv

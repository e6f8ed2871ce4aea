#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

namespace zv {

class ZantriSDK;

// Resets the SDK's active media routes, then loads and activates a YAML route file.
class SetYamlRoutesUseCase {
public:
    explicit SetYamlRoutesUseCase(ZantriSDK& sdk) : sdk_(sdk) {}

    // Throws RouteConfigurationPersistenceException.
    QCoro::Task<> operator()(QString yamlPath) const;

    // The number inside "(code: N)" of an SDK failure text, when there is one.
    static std::optional<int> resultCodeOf(const QString& failureText);

private:
    ZantriSDK& sdk_;
};

}  // namespace zv

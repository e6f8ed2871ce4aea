#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/camera_preview/presentation/providers/bralix_ai_model_application.h"

namespace zv {

// For the life of the container.
inline const Provider<BralixAiModelApplication> bralixAiModelApplicationProvider{
    [](ProviderContainer& c) { return std::make_unique<BralixAiModelApplication>(c); },
    "bralixAiModelApplicationProvider"};

}  // namespace zv

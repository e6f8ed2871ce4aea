#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/domain/usecases/select_bralix_device_usecase.h"
#include "features/bralix/domain/usecases/start_streaming_session_usecase.h"
#include "features/bralix/domain/usecases/stop_streaming_session_usecase.h"
#include "features/bralix/domain/usecases/update_codec_usecase.h"
#include "features/bralix/domain/usecases/update_framerate_usecase.h"
#include "features/bralix/domain/usecases/update_resolution_usecase.h"

namespace zv {

// The stream session and encoder use cases over the one repository, for the life of the container.

inline const Provider<StartStreamingSessionUseCase> startStreamingSessionUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<StartStreamingSessionUseCase>(c.readShared(bralixRepositoryProvider));
    },
    "startStreamingSessionUseCaseProvider"};

inline const Provider<StopStreamingSessionUseCase> stopStreamingSessionUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<StopStreamingSessionUseCase>(c.readShared(bralixRepositoryProvider));
    },
    "stopStreamingSessionUseCaseProvider"};

inline const Provider<SelectBralixDeviceUseCase> selectBralixDeviceUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<SelectBralixDeviceUseCase>(c.readShared(bralixRepositoryProvider));
    },
    "selectBralixDeviceUseCaseProvider"};

inline const Provider<UpdateCodecUseCase> updateCodecUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<UpdateCodecUseCase>(c.readShared(bralixRepositoryProvider));
    },
    "updateCodecUseCaseProvider"};

inline const Provider<UpdateFramerateUseCase> updateFramerateUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<UpdateFramerateUseCase>(c.readShared(bralixRepositoryProvider));
    },
    "updateFramerateUseCaseProvider"};

inline const Provider<UpdateResolutionUseCase> updateResolutionUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<UpdateResolutionUseCase>(c.readShared(bralixRepositoryProvider));
    },
    "updateResolutionUseCaseProvider"};

}  // namespace zv

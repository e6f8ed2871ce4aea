#pragma once

#include <memory>

#include <QString>

#include "core/di/provider_container.h"
#include "features/bralix/data/services/bralix_inference_stream_service_impl.h"
#include "features/bralix/presentation/providers/bralix_inference_frame_notifier.h"

namespace zv {

inline const Provider<BralixInferenceStreamService> bralixInferenceStreamServiceProvider{
    [](ProviderContainer&) { return createBralixInferenceStreamService(); },
    "bralixInferenceStreamServiceProvider"};

// Keyed by the full stream address ("http://<camera>:<port>/ai/inference/stream"). Kept for the
// whole run once read: the address's connection loop lives as long as the application.
inline const ProviderFamily<BralixInferenceFrameNotifier, QString> bralixInferenceFrameProvider{
    [](ProviderContainer& c, const QString& address) {
        return std::make_unique<BralixInferenceFrameNotifier>(c.read(bralixInferenceStreamServiceProvider),
                                                              address);
    },
    "bralixInferenceFrameProvider"};

}  // namespace zv

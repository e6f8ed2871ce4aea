#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorofwd.h>

#include "features/osp_profile/domain/entities/osp_profile_camera_context.h"
#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

class EventBus;
class OspProfileRepository;
class ResetPropertyUseCase;

// Puts every ISP property of the profile set back to its default, then has the camera store that
// as its on-sensor profile. canPersist is asked before and after every camera write; once it says
// no, the reset ends without writing the flag. Never throws: a failure is announced as
// "reset osp profile" and answered false.
class ResetOspProfileUseCase {
public:
    static inline const QString kLogTag = QStringLiteral("ResetOspProfileUseCase");
    static inline const QString kStoppedMessage =
        QStringLiteral("Camera streaming stopped before the OSP profile could be reset");
    using CanPersist = std::function<bool()>;

    ResetOspProfileUseCase(OspProfileRepository& repository, const ResetPropertyUseCase& resetProperty,
                           EventBus& bus);

    QCoro::Task<bool> call(OspProfileCameraContext context, CanPersist canPersist);

    // The profile set's ISP properties in order; without eHDR the five eHDR ones are left out.
    static std::vector<IspPropertyId> profileIspPropertyIds(bool withEhdr);

private:
    OspProfileRepository& repository_;
    const ResetPropertyUseCase& resetProperty_;
    EventBus& bus_;
};

}  // namespace zv

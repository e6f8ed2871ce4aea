#pragma once

#include <QString>

#include "features/os_profile/domain/entities/untaken_profile_property.h"

namespace zv {

// How the application tells that a camera did not take every value of an activated profile: in
// the panels' warnings and in the log, with the property panel's names.
class UntakenProfileMessage {
public:
    static inline const QString kHeading =
        QStringLiteral("Profile activated, but the camera did not take every value:");
    // The on-sensor profile keeps the values the camera holds.
    static inline const QString kOspCopyHeading =
        QStringLiteral("Profile copied to OSP, but the camera did not take every value:");

    // Said of a value the read-back never asked for, as the camera had stopped answering.
    static inline const QString kNotReadText = QStringLiteral("not read: the camera did not answer");

    // The property panel's name of the property; the two ends of a range slider say which end.
    static QString label(const PropertyIdentifier& id);
    // "Saturation: 100000 asked, 16 held (range 0-60)", without the range when it is unknown;
    // "Pan: 3599 asked, 0 held (step 3600)" for a value between the camera's steps;
    // "Pan: 3599 asked, the camera has no such control";
    // "Saturation: 40 asked, the read-back failed: <why>";
    // "Contrast: 32 asked, not read: the camera did not answer".
    static QString describe(const UntakenProfileProperty& property);
    // Every property described, joined by "; ": the details of a log line or an activity-log entry.
    static QString details(const UntakenProfileProperties& properties);
    // The heading, then one line per property.
    static QString text(const QString& heading, const UntakenProfileProperties& properties);
    // One warning line in the log naming the profile, the camera and every property.
    static void log(const QString& profileName, const QString& cameraName,
                    const UntakenProfileProperties& properties, const QString& tag);
};

}  // namespace zv

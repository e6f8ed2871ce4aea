/*
 * Passes a chosen snapshot format or recording codec to its native plug-in as a number and turns a
 * refusal into a capture-tools exception. Both operators translate the enum with nativeCode, put
 * their texts together and leave the call, the logging and the wrapping to one shared template.
 * They differ only in the plug-in function, the exception type and the wording, and nothing is
 * kept between calls.
 */
#include "features/capture_tools/domain/usecases/set_capture_preference_usecases.h"

#include "clipwright/clipwright.h"
#include "core/utils/app_logger.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "stillgrab/stillgrab.h"

namespace zv {

namespace {

// The native call, its logging and the wrapping of failures that are not yet of the family.
template <class Exception, class Apply>
void applyNativePreference(Apply apply, const QString& tag, const QString& failedPrefix,
                           const QString& codePrefix, const QString& unableText, const QString& setText) {
    try {
        const int answer = apply();
        // Zero is the one answer taken as success; an answer of 5 throws the prefix followed by
        // "5.". The throw lands in the first handler below, so it is logged once and leaves with
        // its code still in the text.
        if (answer != 0) throw Exception(codePrefix + QString::number(answer) + QStringLiteral("."));
        devLogInfo(setText, tag);
    } catch (const Exception& e) {
        devLogError(failedPrefix + errorText(e), tag);
        throw;
    } catch (...) {
        // An exception of another type is logged with its own text but leaves as Exception with
        // the general text, the original handed along with it.
        const std::exception_ptr failure = std::current_exception();
        devLogError(failedPrefix + errorText(failure), tag);
        throw Exception(unableText, failure);
    }
}

}  // namespace

void SetImageFormatPreferenceUseCase::operator()(SavedImageFormat format) const {
    const int code = nativeCode(format);
    applyNativePreference<ImageCaptureException>(
        [&] { return stillgrab_.setImageFormatPreference(code); },
        QStringLiteral("SetImageFormatPreferenceUseCase"),
        QStringLiteral("Error setting image format preference: "),
        QStringLiteral("Native image format preference update failed with code "),
        QStringLiteral("Unable to apply the native image format preference."),
        QStringLiteral("Image format preference set to: %1 (index: %2)").arg(displayName(format)).arg(code));
}

void SetVideoEncodingPreferenceUseCase::operator()(VideoEncodeType type) const {
    const int code = nativeCode(type);
    applyNativePreference<RecordingException>(
        [&] { return clipwright_.setVideoEncodingPreference(code); },
        QStringLiteral("SetVideoEncodingPreferenceUseCase"),
        QStringLiteral("Error setting video encoding preference: "),
        QStringLiteral("Native video codec preference update failed with code "),
        QStringLiteral("Unable to apply the native video codec preference."),
        QStringLiteral("Video encoding preference set to: %1 (index: %2)").arg(displayName(type)).arg(code));
}

}  // namespace zv

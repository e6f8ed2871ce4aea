#pragma once

#include "core/errors/failures.h"

namespace zv {

// A link-margin test that could not run or did not give a result; its text is shown as it is.
class GmslMarginFailure : public Failure {
public:
    using Failure::Failure;
};

// A run count outside 1..5.
class GmslMarginInvalidArgumentFailure : public GmslMarginFailure {
public:
    using GmslMarginFailure::GmslMarginFailure;
};

namespace gmsl_margin_texts {
inline const QString kNotGmslCamera = QStringLiteral("This tool is only available for GMSL cameras.");
inline const QString kIterationRange = QStringLiteral("Iteration must be between 1 and 5.");
inline const QString kHandleUnavailable = QStringLiteral("Camera handle is not available.");
inline const QString kTimedOut = QStringLiteral("GMSL link margin test timed out.");
inline const QString kInterrupted =
    QStringLiteral("The test was stopped because the application is closing.");
}  // namespace gmsl_margin_texts

}  // namespace zv

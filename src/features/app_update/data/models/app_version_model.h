#pragma once

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include "features/app_update/domain/entities/app_version_entity.h"

namespace zv {

// The application version document as read, the data-layer form of AppVersionEntity.
struct AppVersionModel : AppVersionEntity {
    // Bytes the document may hold; a longer one is refused before it is decoded.
    static constexpr qsizetype kMaxDocumentBytes = 64 * 1024;

    // Keys of another JSON type than the document's (a number for "latest_version", a list with
    // anything but strings for "release_notes") fail with FormatException; an absent or null key
    // takes its default ("latest_version": the application version); "release_notes" as one
    // string is a one-element list, as any other type none.
    static AppVersionModel fromJson(const nlohmann::ordered_json& json, const QString& appVersion);
    // "current_version" first, then the document's keys; absent values as null.
    nlohmann::ordered_json toJson() const;
    AppVersionEntity toEntity() const { return *this; }
    QString toText() const;
};

// The body of a version document answer: at most kMaxDocumentBytes, JSON (bounded depth), one
// object, read by fromJson. Throws FormatException otherwise.
AppVersionModel readAppVersionDocument(QByteArrayView body, const QString& appVersion);

}  // namespace zv

#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "sim_types.h"

namespace bralixsim {

// The parts of a multipart/form-data body; nullopt (and the reason) when it is not one.
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& contentType, const QByteArray& body,
                                                   QString* error);

// What the camera finds in an uploaded model package.
struct PackageCheck {
    bool readable = false;  // a ZIP archive the reader could walk to its end
    QString readError;
    QList<ZipEntryInfo> entries;
    QByteArray manifest;  // text of manifest.json when it is the first entry
    QList<ValidationError> errors;
    QString name;
    QString task;
    std::optional<QString> adapter;
};

PackageCheck checkPackage(const QByteArray& zip);

// The metadata type a model of this task publishes, if any.
std::optional<QString> metadataTypeForTask(const QString& task);

}  // namespace bralixsim

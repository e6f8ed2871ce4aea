/*
 * Takes apart multipart/form-data bodies, judges ZIP model packages and maps a task name to a
 * metadata type; these three jobs share no state and do not call each other. The package check
 * first walks the whole archive, listing its entries and keeping the manifest's text, and only
 * then parses that text and compares it with the list. A fault in the archive ends the check with
 * a read error, while faults in the manifest are collected as coded errors beside whatever was
 * read.
 */
#include "model_package.h"

#include <archive_entry.h>
#include <memory>

#include <archive.h>
#include <nlohmann/json.hpp>

namespace bralixsim {

using Json = nlohmann::ordered_json;

namespace {

// The value of a header parameter such as boundary=... or name="...".
QByteArray parameter(const QByteArray& header, const QByteArray& wanted) {
    const QList<QByteArray> items = header.split(';');
    // Item 0 is the media type or disposition itself, so the search starts at 1. Only the header's
    // own name is lowered, so wanted must be given in lower case.
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QByteArray item = items[i].trimmed();
        const qsizetype eq = item.indexOf('=');
        if (eq <= 0 || item.left(eq).trimmed().toLower() != wanted) continue;
        QByteArray value = item.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
            value.replace("\\\"", "\"");
            value.replace("\\\\", "\\");
        }
        return value;
    }
    return {};
}

// Takes the method from the brackets of libarchive's format name: "ZIP 2.0 (deflation)" gives
// "deflate". A name without brackets is compared whole, and an unknown method is passed on
// unchanged.
QString compressionOf(const char* formatName) {
    const QString text = QString::fromUtf8(formatName ? formatName : "");
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    const QString method = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : text;
    if (method == "deflation") return "deflate";
    if (method == "uncompressed") return "store";
    return method;
}

constexpr la_int64_t kMaxManifest = 1024 * 1024;

}  // namespace

std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& contentType, const QByteArray& body,
                                                   QString* error) {
    // error is written without a null check, so the caller must always supply it.
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data")) {
        *error = "Expected a multipart/form-data body";
        return std::nullopt;
    }
    const QByteArray boundary = parameter(contentType, "boundary");
    if (boundary.isEmpty()) {
        *error = "The multipart body has no boundary";
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + boundary;
    QList<MultipartPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) {
        *error = "Malformed multipart body";
        return std::nullopt;
    }
    pos += delimiter.size();
    // On every round pos stands just past a delimiter. Only a closing delimiter returns the parts;
    // each break drops those gathered so far and reports a malformed body.
    for (;;) {
        if (body.mid(pos, 2) == "--") return parts;  // closing delimiter
        // Anything up to the line end after a delimiter is padding.
        const qsizetype lineEnd = body.indexOf('\n', pos);
        if (lineEnd < 0) break;
        pos = lineEnd + 1;
        qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        qsizetype headSep = 4;
        const qsizetype lfHead = body.indexOf("\n\n", pos);
        // The headers end at whichever blank line comes first, CRLF or bare LF, so that a later
        // one inside the data is not taken for it. If neither exists, headEnd becomes -1 and the
        // loop ends.
        if (headEnd < 0 || (lfHead >= 0 && lfHead < headEnd)) {
            headEnd = lfHead;
            headSep = 2;
        }
        if (headEnd < 0) break;
        MultipartPart part;
        for (QByteArray line : body.mid(pos, headEnd - pos).split('\n')) {
            if (line.endsWith('\r')) line.chop(1);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = parameter(value, "name");
                part.fileName = parameter(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headEnd + headSep;
        const qsizetype next = body.indexOf(delimiter, dataStart);
        if (next < 0) break;
        qsizetype dataEnd = next;
        // The one line end before a delimiter belongs to the delimiter: data sent as "abc\r\n\r\n"
        // keeps "abc\r\n". The size tests matter for an empty part, where the bytes before the
        // delimiter are the headers' blank line and cutting them would make the length negative.
        if (dataEnd >= dataStart + 2 && body.mid(dataEnd - 2, 2) == "\r\n") {
            dataEnd -= 2;
        } else if (dataEnd >= dataStart + 1 && body[dataEnd - 1] == '\n') {
            dataEnd -= 1;
        }
        part.data = body.mid(dataStart, dataEnd - dataStart);
        parts.append(part);
        pos = next + delimiter.size();
    }
    *error = "Malformed multipart body";
    return std::nullopt;
}

std::optional<QString> metadataTypeForTask(const QString& task) {
    const QString t = task.trimmed().toLower();
    if (t == "detection" || t == "classification" || t == "landmarks") return t;
    // The order decides mixed names: "face_landmark_detection" contains both "landmark" and
    // "detect" and becomes "landmarks", because "detect" is tried last.
    if (t.contains("classif")) return QString("classification");
    if (t.contains("landmark") || t.contains("mesh") || t.contains("iris")) return QString("landmarks");
    if (t.contains("detect")) return QString("detection");
    return std::nullopt;
}

PackageCheck checkPackage(const QByteArray& zip) {
    PackageCheck check;
    // The reader works directly on zip's bytes, so zip must stay unchanged until the walk is over.
    // The deleter frees the reader on every return path.
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), zip.constData(), size_t(zip.size())) != ARCHIVE_OK) {
        check.readError = QString::fromUtf8(archive_error_string(reader.get()));
        return check;
    }
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        // A warning still leaves a usable entry, so the walk goes on.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            check.readError = QString::fromUtf8(archive_error_string(reader.get()));
            return check;
        }
        ZipEntryInfo info;
        const char* utf8 = archive_entry_pathname_utf8(entry);
        info.name = QString::fromUtf8(utf8 ? utf8 : archive_entry_pathname(entry));
        // libarchive renews the format name with each ZIP header, so it must be read after the
        // header of the entry it describes.
        info.compression = compressionOf(archive_format_name(reader.get()));
        info.mode = int(archive_entry_perm(entry));
        // A size of 0 can also mean that the header did not give one.
        info.size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        // Must be worked out before the append below, which makes the list non-empty.
        const bool manifestFirst = check.entries.isEmpty() && info.name == "manifest.json";
        check.entries.append(info);
        if (manifestFirst) {
            QByteArray text;
            char buffer[16384];
            la_ssize_t n = 0;
            while ((n = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
                text.append(buffer, qsizetype(n));
                // Tested after the append, so the kept text can pass 1 MiB by up to one buffer.
                // The cut text is parsed as it stands, and the next header call skips the rest of
                // the entry.
                if (text.size() > kMaxManifest) break;
            }
            if (n < 0) {
                check.readError = QString::fromUtf8(archive_error_string(reader.get()));
                return check;
            }
            check.manifest = text;
        } else if (archive_read_data_skip(reader.get()) != ARCHIVE_OK) {
            check.readError = QString::fromUtf8(archive_error_string(reader.get()));
            return check;
        }
    }
    check.readable = true;

    auto error = [&](const char* code, const QString& message) { check.errors.append({code, message}); };
    if (check.entries.isEmpty() || check.entries.first().name != "manifest.json") {
        error("manifest_not_first", "manifest.json must be the first entry of the package");
        return check;
    }
    // With exceptions off, bad JSON comes back as a discarded value instead of throwing.
    const Json manifest = Json::parse(check.manifest.constData(),
                                      check.manifest.constData() + check.manifest.size(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) {
        error("invalid_manifest", "manifest.json is not a JSON object");
        return check;
    }
    // A missing key and a value that is not a string both give nullopt, which equals no string: a
    // schema_version written as the number 1.0 is refused like an absent one.
    auto text = [&](const char* key) -> std::optional<QString> {
        const auto it = manifest.find(key);
        if (it == manifest.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    // From here on nothing returns early, so one check can report several errors together.
    if (text("schema_version") != QString("1.0")) {
        error("unsupported_schema_version", "schema_version must be \"1.0\"");
    }
    if (text("target") != QString("imx95")) error("unsupported_target", "target must be \"imx95\"");
    if (text("format") != QString("tflite")) error("unsupported_format", "format must be \"tflite\"");
    if (!manifest.contains("model")) error("missing_model", "manifest.json names no model file");
    // Only "model" is required; the other roles are checked when present. A "model" that is not a
    // string yields invalid_manifest, not missing_model.
    for (const char* role : {"model", "labels", "detector", "box_priors", "anchors"}) {
        if (!manifest.contains(role)) continue;
        const auto file = text(role);
        if (!file) {
            error("invalid_manifest", QString("%1 must be a file name").arg(role));
            continue;
        }
        bool present = false;
        for (const ZipEntryInfo& e : check.entries) present = present || e.name == *file;
        if (!present) error("missing_file", QString("%1 file %2 is not in the package").arg(role, *file));
    }
    // Filled in even when errors were found. A missing name or task becomes an empty string
    // without an error, while adapter stays unset.
    check.name = text("name").value_or(QString());
    check.task = text("task").value_or(QString());
    check.adapter = text("adapter");
    return check;
}

}  // namespace bralixsim

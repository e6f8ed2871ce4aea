/*
 * Builds a small model package as a ZIP held wholly in memory, so tests need no file on disk. A
 * JSON manifest, a 2048-byte filler model and a two-name label list are written in that order
 * through libarchive, whose write callback appends each finished block to the returned byte array.
 */
#include "bralix_test_support.h"

#include <archive_entry.h>

#include <archive.h>

namespace zv::test {

QByteArray modelPackageZip() {
    Json manifest = Json::object();
    manifest["schema_version"] = "1.0";
    manifest["name"] = "Test detector";
    manifest["target"] = "imx95";
    manifest["task"] = "detection";
    manifest["format"] = "tflite";
    manifest["adapter"] = "ssd_mobilenet_v2";
    manifest["model"] = "model.tflite";
    manifest["labels"] = "labels.txt";
    const std::vector<std::pair<const char*, QByteArray>> files{
        {"manifest.json", QByteArray::fromStdString(manifest.dump())},
        {"model.tflite", QByteArray(2048, '\x11')},
        {"labels.txt", "person\ncar\n"}};

    QByteArray out;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // A last block of 1 byte means no padding; by default libarchive fills the final block with
    // zeros after the ZIP data.
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(
        a, &out, nullptr,
        [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<QByteArray*>(data)->append(static_cast<const char*>(buffer), qsizetype(length));
            return la_ssize_t(length);
        },
        nullptr);
    for (const auto& [name, data] : files) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    // Closing writes the ZIP's central directory through the callback, so out is complete only
    // after this call.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

}  // namespace zv::test

/*
 * Serves folder listings from a map that a test fills, in place of the disk, and logs the
 * asynchronous calls it receives. Each coroutine method first goes through wait, which records the
 * call and may park it, and only then reads the fake's folders, so the answer reflects them as
 * they stand when the call resumes. Extension filtering and parent lookup come from
 * LocalFileSystemBrowser, so the fake follows the same rules for them.
 */
#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/async/event_stream.h"
#include "features/file_picker/data/local_file_system_browser.h"
#include "features/file_picker/domain/entities/file_picker_exception.h"
#include "features/file_picker/domain/repositories/file_system_browser.h"

namespace zv::test {

// A browser over an in-memory folder map. With `hold` set every call waits until the test
// releases it, so the order in which listings finish is up to the test.
class FakeFileSystemBrowser : public FileSystemBrowser {
public:
    struct Call {
        // One logged call. Its position in calls is the index that release takes.
        QString op;
        QString path;
        std::optional<QStringList> extensions;
        EventStream<int> gate;
    };

    // Keyed by full path. A folder exists only if it is a key here; being listed by its parent is
    // not enough, so a test can show a folder that fails when opened.
    std::map<QString, std::vector<FileSystemEntry>> folders;
    std::optional<QString> documentsFolder = QStringLiteral("/home/user/Documents");
    QString home = QStringLiteral("/home/user");
    // Read when a call arrives. Clearing it later does not free calls that are already parked.
    bool hold = false;
    std::vector<Call> calls;

    // The index counts calls of every logged operation, held or not; one past the end throws from
    // at().
    void release(std::size_t index) { calls.at(index).gate.add(0); }
    std::size_t count(const QString& op) const {
        std::size_t n = 0;
        for (const auto& c : calls) n += c.op == op ? 1 : 0;
        return n;
    }

    QCoro::Task<std::vector<FileSystemEntry>> listDirectories(QString path) override {
        auto waited = wait(QStringLiteral("listDirectories"), path, std::nullopt);
        co_await std::move(waited);
        auto all = lookup(path);
        std::vector<FileSystemEntry> dirs;
        for (auto& e : all)
            if (e.isDirectory) dirs.push_back(e);
        co_return dirs;
    }
    QCoro::Task<std::vector<FileSystemEntry>> listEntries(QString path,
                                                          std::optional<QStringList> ext) override {
        auto waited = wait(QStringLiteral("listEntries"), path, ext);
        co_await std::move(waited);
        std::vector<FileSystemEntry> out;
        // Folders bypass the filter, so a picker limited to some extensions can still be
        // navigated.
        for (auto& e : lookup(path))
            if (e.isDirectory || LocalFileSystemBrowser::passesExtensionFilter(e.name, ext)) out.push_back(e);
        co_return out;
    }
    QCoro::Task<QString> getDefaultDirectory() override {
        auto waited = wait(QStringLiteral("getDefaultDirectory"), {}, std::nullopt);
        co_await std::move(waited);
        if (!documentsFolder) {
            throw FileSystemBrowserException(
                QStringLiteral("Failed to get default documents directory: "),
                QStringLiteral("Bad state: HOME and USERPROFILE are both unavailable."), nullptr);
        }
        co_return *documentsFolder;
    }
    QString homeDirectory() const override { return home; }
    // The root is the path that is its own parent. This check is synchronous and is not logged.
    bool isAtRoot(const QString& path) const override {
        return LocalFileSystemBrowser::parentOf(path) == path;
    }
    QCoro::Task<QString> navigateUp(QString path) override {
        auto waited = wait(QStringLiteral("navigateUp"), path, std::nullopt);
        co_await std::move(waited);
        const QString parent = LocalFileSystemBrowser::parentOf(path);
        if (parent == path) throw FileSystemValidationException(QStringLiteral("Already at root directory"));
        // Only the parent has to be a key; the folder being left may already have been erased.
        if (!folders.count(parent))
            throw FileSystemValidationException(QStringLiteral("Parent directory does not exist"));
        co_return parent;
    }

private:
    QCoro::Task<> wait(QString op, QString path, std::optional<QStringList> ext) {
        calls.push_back({op, path, ext, {}});
        if (!hold) co_return;
        // Copied out because a later call can grow the vector and move its elements while this one
        // is suspended. This relies on copies of the stream sharing one channel, since release
        // adds to the element in calls.
        auto gate = calls.back().gate;
        co_await gate.next();
    }
    std::vector<FileSystemEntry> lookup(const QString& path) const {
        auto it = folders.find(path);
        if (it == folders.end())
            throw FileSystemValidationException(QStringLiteral("Directory does not exist: ") + path);
        return it->second;
    }
};

// Pass an empty parent for entries of the root: "" and "home" give "/home", while "/" would give
// "//home".
inline FileSystemEntry dirEntry(const QString& parent, const QString& name) {
    return {name, parent + u'/' + name, true};
}
inline FileSystemEntry fileEntry(const QString& parent, const QString& name) {
    return {name, parent + u'/' + name, false};
}

}  // namespace zv::test

// A board played by answers to exact command lines and file paths, for the driver probes.
#pragma once

#include <map>
#include <optional>

#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/camera_driver/domain/services/process_command_runner.h"

namespace zv::test {

class FakeCommandRunner : public ProcessCommandRunner {
public:
    // Answers to one executable and argument list; anything unknown fails with exit code 1.
    void answer(const QString& executable, const QStringList& arguments, const QString& output,
                int exitCode = 0) {
        answers_[key(executable, arguments)] = ProcessCommandResult{exitCode, output};
    }
    // Answers to a constant shell command holding marker.
    void answerShell(const QString& marker, const QString& output, int exitCode = 0) {
        shellAnswers_[marker] = ProcessCommandResult{exitCode, output};
    }
    QCoro::Task<ProcessCommandResult> run(QString executable, QStringList arguments) override {
        calls << QStringList{executable} + arguments;
        if (executable == QLatin1String("sh") && arguments.size() == 2) {
            for (auto it = shellAnswers_.begin(); it != shellAnswers_.end(); ++it) {
                if (!arguments[1].contains(it.key())) continue;
                ProcessCommandResult copy = it.value();  // co_return moves from what it is given
                co_return copy;
            }
        }
        const auto found = answers_.find(key(executable, arguments));
        if (found == answers_.end()) co_return ProcessCommandResult{1, QString()};
        ProcessCommandResult copy = found->second;
        co_return copy;
    }
    // The calls whose executable is name.
    QList<QStringList> callsOf(const QString& name) const {
        QList<QStringList> out;
        for (const QStringList& c : calls) {
            if (c.first() == name) out << c;
        }
        return out;
    }
    QList<QStringList> calls;

private:
    static QString key(const QString& executable, const QStringList& arguments) {
        return (QStringList{executable} + arguments).join(QChar(0x1f));
    }
    std::map<QString, ProcessCommandResult> answers_;
    QMap<QString, ProcessCommandResult> shellAnswers_;
};

class FakeFileReader : public OnlineDriverEnvironmentFileReader {
public:
    std::optional<QString> readString(const QString& path) const override {
        reads << path;
        if (!files.contains(path)) return std::nullopt;
        return files.value(path);
    }
    QMap<QString, QString> files;
    mutable QStringList reads;
};

}  // namespace zv::test

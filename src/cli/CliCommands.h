#pragma once

#include <QStringList>
#include <QTextStream>

namespace fw::cli {

/// Runs one video command ("grab", "avi", "split", "motion", or "gif" with an ".avi" output)
/// on its arguments (without the command's name); returns the exit code.
using MediaCommandRunner = int (*)(const QString& command, const QStringList& args, QTextStream& out, QTextStream& err);

/// The commands that always need the video libraries ("gif" needs them for ".avi" only).
bool isMediaCommand(const QString& command);

/// Runs one framewell-cli command. `args` excludes the program name.
/// Writes results to `out` and one-line errors to `err`; returns the process exit code
/// (0 success, 1 failure of the work, 2 bad usage). `media` runs the video commands: the
/// executable passes one that starts the separate video tool of each (framewell-cli-grab,
/// -avi, -split, -motion), so that the image commands never load the video libraries (loading them
/// costs 60 ms a process).
int runCli(const QStringList& args, QTextStream& out, QTextStream& err, MediaCommandRunner media);

/// The same with the video commands run in this process.
int runCli(const QStringList& args, QTextStream& out, QTextStream& err);

/// Runs one video command in this process (what each video tool does).
int runMediaCommand(const QString& command, const QStringList& args, QTextStream& out, QTextStream& err);

/// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

} // namespace fw::cli

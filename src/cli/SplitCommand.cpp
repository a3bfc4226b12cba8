/*
 * Splits one AVI file into a video-only AVI and, optionally, a WAVE file from the command line.
 * The arguments are checked first, then checkSplitPaths vets the output paths before the engine
 * builds anything. The engine then runs to completion and is stopped. Wrong arguments exit with
 * kExitUsage, work failures with kExitFailure, and warnings still end with kExitOk.
 */
#include "SplitCommand.h"

#include "CliCommands.h"
#include "tools/AviSplitEngine.h"
#include "tools/SplitRules.h"

#include <QDir>


namespace fw::cli {

using namespace fw::tools;

namespace {

const char kUsage[] = "usage: split IN --video OUT.avi [--audio OUT.wav]";

} // namespace

int runSplit(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Reports a command-line error together with the usage text.
    auto bad = [&](const QString& why) {
        err << "framewell-cli split: " << why << "\n" << kUsage << "\n";
        return kExitUsage;
    };
    if (args.contains(QStringLiteral("--help"))) {
        out << kUsage << "\n";
        return kExitOk;
    }
    QStringList files;
    SplitPaths paths;
    bool videoGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--video") || a == QLatin1String("--audio")) {
            if (i + 1 >= args.size())
                return bad(a + QStringLiteral(" needs a value"));
            (a == QLatin1String("--video") ? paths.video : paths.audio) = args[++i];
            // Counts as given even when its value is empty; checkSplitPaths then judges the path
            // itself.
            videoGiven = videoGiven || a == QLatin1String("--video");
        } else if (a.startsWith(QLatin1String("--"))) {
            return bad(QStringLiteral("unknown option \"") + a + QLatin1Char('"'));
        } else {
            files << a;
        }
    }
    if (files.size() != 1)
        return bad(QStringLiteral("expected one IN"));
    if (!videoGiven)
        return bad(QStringLiteral("--video is required"));
    paths.source = files.first();

    // The second argument tells the check whether an audio output was asked for.
    if (const QString problem = checkSplitPaths(paths, !paths.audio.isEmpty()); !problem.isEmpty()) {
        err << "framewell-cli split: " << problem << "\n";
        return kExitFailure;
    }
    AviSplitEngine engine;
    const SplitBuild built = engine.build(paths);
    if (built.outcome == SplitBuild::NoVideo) {
        err << "framewell-cli split: " << QDir::toNativeSeparators(paths.source) << " has no video stream\n";
        return kExitFailure;
    }
    if (built.outcome == SplitBuild::Failed) {
        err << "framewell-cli split: " << built.error << "\n";
        return kExitFailure;
    }
    // Runs the engine until its final event. stop() follows whatever the outcome.
    const SplitEvent event = runSplitToEnd(engine);
    engine.stop();
    if (event.code != SplitEvent::kComplete) {
        err << "framewell-cli split: " << event.reason << "\n";
        return kExitFailure;
    }
    // A completed split can still carry a message, which is printed as a warning while the exit
    // code stays 0.
    if (!event.reason.isEmpty())
        err << "framewell-cli split: " << event.reason << "\n";
    // Audio was asked for but the source has none. This is a warning only, and only the video path
    // is printed.
    if (!paths.audio.isEmpty() && !built.audio)
        err << "framewell-cli split: " << QDir::toNativeSeparators(paths.source) << " has no sound stream to write\n";
    out << paths.video << "\n";
    if (built.audio)
        out << paths.audio << "\n";
    return kExitOk;
}

} // namespace fw::cli

/*
 * Runs the video commands inside the current process and defines the three-argument runCli on top
 * of them, so a single process can handle every command. For gif it supplies exportProjectAvi as
 * the AVI writer.
 */
#include "AviCommand.h"
#include "CliCommands.h"
#include "GifCommand.h"
#include "GrabCommand.h"
#include "MotionCommand.h"
#include "SplitCommand.h"

#include "gif/ProjectAviExport.h"

namespace fw::cli {

int runMediaCommand(const QString& command, const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (command == QLatin1String("grab"))
        return runGrab(args, out, err);
    if (command == QLatin1String("avi"))
        return runAvi(args, out, err);
    if (command == QLatin1String("split"))
        return runSplit(args, out, err);
    if (command == QLatin1String("motion"))
        return runMotion(args, out, err);
    if (command == QLatin1String("gif"))
        return runGif(args, out, err, gif::exportProjectAvi);
    // Any name other than the five handled above is a usage error.
    err << "framewell-cli: unknown command \"" << command << "\"\n";
    return kExitUsage;
}

int runCli(const QStringList& args, QTextStream& out, QTextStream& err)
{
    return runCli(args, out, err, runMediaCommand);
}

} // namespace fw::cli

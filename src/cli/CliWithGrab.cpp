#include "CliCommands.h"
#include "GifCommand.h"
#include "GrabCommand.h"

#include "gif/ProjectAviExport.h"

namespace fw::cli {

int runVideoCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QStringList rest = args.mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("gif"))
        return runGif(rest, out, err, gif::exportProjectAvi);
    if (!args.isEmpty() && args.first() == QLatin1String("grab"))
        return runGrab(rest, out, err);
    err << "framewell-cli-grab: expected \"grab\" or \"gif\"\n";
    return kExitUsage;
}

int runCli(const QStringList& args, QTextStream& out, QTextStream& err)
{
    return runCli(args, out, err, runVideoCommand);
}

} // namespace fw::cli

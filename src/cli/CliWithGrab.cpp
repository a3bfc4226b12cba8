/*
 * Defines runCli by forwarding the arguments together with runGrab and runMotion.
 */
#include "CliCommands.h"
#include "GrabCommand.h"
#include "MotionCommand.h"

namespace fw::cli {

int runCli(const QStringList& args, QTextStream& out, QTextStream& err)
{
    return runCli(args, out, err, runGrab, runMotion);
}

} // namespace fw::cli

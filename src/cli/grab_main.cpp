// framewell-cli-grab: the video commands of framewell-cli, which starts it for "grab" and for
// "gif" with an AVI output, with the whole argument list. It lives apart so that the image
// commands start without loading the video libraries.
#include "CliCommands.h"
#include "platform/imaging/ImageMemory.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    fw::imaging::keepImageMemory();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return fw::cli::runVideoCommand(args, out, err);
}

// framewell-cli-grab, framewell-cli-avi and framewell-cli-split: the video commands of
// framewell-cli, each built from this file with FW_CLI_COMMAND naming it. They live apart so
// that the image commands start without loading the video libraries.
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
    return fw::cli::runMediaCommand(QStringLiteral(FW_CLI_COMMAND), args, out, err);
}

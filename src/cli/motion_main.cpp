// framewell-cli-motion: the motion command of framewell-cli, which starts it for "motion".
// It lives apart so that the image commands start without loading the video libraries.
#include "MotionCommand.h"
#include "platform/imaging/ImageMemory.h"

#include <QGuiApplication>

int main(int argc, char* argv[])
{
    fw::imaging::keepImageMemory();
    // The stamp needs fonts, so a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QGuiApplication::arguments();
    args.removeFirst();
    return fw::cli::runMotion(args, out, err);
}

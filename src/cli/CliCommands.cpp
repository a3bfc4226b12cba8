/*
 * Dispatches framewell-cli's first argument to a command runner and holds the overall usage text.
 * convert, edit and gif without AVI output run here directly. The video commands, and gif writing
 * AVI, go to the media runner the caller supplies, so this dispatch never calls video code itself.
 * Return values are the kExitOk, kExitFailure and kExitUsage codes.
 */
#include "CliCommands.h"

#include "ConvertCommand.h"
#include "EditCommand.h"
#include "GifCommand.h"

namespace fw::cli {

namespace {

// Printed to err when there are no arguments or the command is unknown, and to out for --help or
// -h.
const char kUsage[] =
    "usage: framewell-cli COMMAND ...\n"
    "commands:\n"
    "  convert IN OUT [--dpi N] [--quality Q]   convert an image to the format OUT's extension names\n"
    "  edit IN OUT OPERATION [--dpi N]          apply one editing operation (see 'edit --help')\n"
    "  grab VIDEO --in T --out T --every D [--frames] [--format EXT] [--dir DIR] [--dpi N]\n"
    "                                           save frames of a video from IN to OUT, one every D\n"
    "  avi OUT (DIR [--mask P] | FILE...) [--rate R] [--size WxH] [--background RRGGBB] [--codec NAME]\n"
    "                                           make an AVI file from a series of images\n"
    "  split IN --video OUT.avi [--audio OUT.wav]\n"
    "                                           copy an AVI file's video and sound into two files\n"
    "  motion INPUT --out FILE.avi [--fps N] [--width W --height H] [--csv FILE]\n"
    "  motion --camera DEVICE --out FILE.avi [...] [--seconds S]\n"
    "                                           record only while the picture changes\n"
    "  gif OUT IN... [--delay MS] [--size WxH] [--background RRGGBB] [--backward]\n"
    "      [--transition NAME] [--optimize]     animate images and GIFs into OUT (.gif, .avi, or\n"
    "                                           numbered images of OUT's type)\n";

} // namespace

bool isMediaCommand(const QString& command)
{
    // gif is not listed because only its AVI output needs the video runner; runCli tests that case
    // separately.
    return command == QLatin1String("grab") || command == QLatin1String("avi") || command == QLatin1String("split")
           || command == QLatin1String("motion");
}

int runCli(const QStringList& args, QTextStream& out, QTextStream& err, MediaCommandRunner media)
{
    // Only the first argument is checked, so "convert --help" goes on to runConvert. No arguments
    // is a usage error on err; an explicit --help is success on out.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        (args.isEmpty() ? err : out) << kUsage;
        return args.isEmpty() ? kExitUsage : kExitOk;
    }
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("convert"))
        return runConvert(rest, out, err);
    if (command == QLatin1String("edit"))
        return runEdit(rest, out, err);
    if (isMediaCommand(command))
        return media(command, rest, out, err);
    if (command == QLatin1String("gif"))
        return gifCommandWritesAvi(rest) ? media(command, rest, out, err) : runGif(rest, out, err, nullptr);
    err << "framewell-cli: unknown command \"" << command << "\"\n" << kUsage;
    return kExitUsage;
}

} // namespace fw::cli

/*
 * Parses the avi command's arguments into an AviExportRequest and hands it to AviExportJob, which
 * writes the video. Options are read in one pass. Of the positional arguments, OUT comes first,
 * then either one folder whose files are listed by mask or a list of image files. Usage errors
 * print the usage line and return kExitUsage; missing files, unreadable pictures and job errors
 * return kExitFailure. Without --size the frame size is read from the first picture, so the file
 * list must be settled before that step.
 */
#include "AviCommand.h"

#include "CliCommands.h"
#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "platform/media/avi/AviCodecs.h"
#include "tools/AviExportFiles.h"
#include "tools/AviExportJob.h"
#include "tools/SplitRules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace fw::cli {

using namespace fw::tools;

namespace {

const char kUsage[] =
    "usage: avi OUT (DIR [--mask P] | FILE...) [--rate R] [--size WxH] [--background RRGGBB] [--codec NAME]";

/// Frames a second the writer takes.
constexpr int kMaxRate = 1000;
// Upper bound for each side given with --size.
constexpr int kMaxSide = 10000;

} // namespace

// Checks run in a fixed order: options, codec, background and size come before any file is looked
// at, so a bad option is reported even when the files are also wrong.
int runAvi(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // bad is for usage errors and appends the usage line; fail below is for failures of the work
    // and prints only the reason.
    auto bad = [&](const QString& why) {
        err << "framewell-cli avi: " << why << "\n" << kUsage << "\n";
        return kExitUsage;
    };
    auto fail = [&](const QString& why) {
        err << "framewell-cli avi: " << why << "\n";
        return kExitFailure;
    };
    // --help anywhere in the arguments wins, even over invalid options.
    if (args.contains(QStringLiteral("--help"))) {
        out << kUsage << "\n";
        return kExitOk;
    }
    QStringList positional;
    QString mask, size, background = QStringLiteral("FFFFFF"), codecName = QStringLiteral("msvc");
    int rate = 10;
    bool maskGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool takesValue = QStringList{QStringLiteral("--mask"), QStringLiteral("--rate"), QStringLiteral("--size"),
                                            QStringLiteral("--background"), QStringLiteral("--codec")}
                                    .contains(a);
        // Each value option consumes the next argument, so a value option in last place is
        // rejected before args[++i] could read past the end.
        if (takesValue && i + 1 >= args.size())
            return bad(a + QStringLiteral(" needs a value"));
        if (a == QLatin1String("--mask")) {
            mask = args[++i];
            maskGiven = true;
        } else if (a == QLatin1String("--rate")) {
            bool ok = false;
            rate = args[++i].toInt(&ok);
            // toInt clears ok on non-numeric text; "0" or "1001" parse but fail the range.
            if (!ok || rate < 1 || rate > kMaxRate)
                return bad(QStringLiteral("invalid --rate \"%1\" (expected 1 to %2)").arg(args[i]).arg(kMaxRate));
        } else if (a == QLatin1String("--size")) {
            size = args[++i];
        } else if (a == QLatin1String("--background")) {
            background = args[++i];
        } else if (a == QLatin1String("--codec")) {
            codecName = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            return bad(QStringLiteral("unknown option \"") + a + QLatin1Char('"'));
        } else {
            positional << a;
        }
    }
    // OUT plus at least one source is needed; "avi out.avi" alone is a usage error.
    if (positional.size() < 2)
        return bad(QStringLiteral("expected OUT and a folder or image files"));

    AviExportRequest request;
    request.target = positional.takeFirst();
    request.framesPerSecond = rate;
    const auto codec = media::aviCodecFromName(codecName);
    // A name that does not resolve and a known codec that is not available here are both usage
    // errors.
    if (!codec || !media::aviCodecAvailable(*codec))
        return bad(QStringLiteral("unknown or unavailable codec \"%1\"").arg(codecName));
    request.codec = *codec;
    // The pattern allows an optional leading '#', and right(6) drops it, so "#00FF00" and "00FF00"
    // give the same colour.
    static const QRegularExpression hex(QStringLiteral("^#?[0-9A-Fa-f]{6}$"));
    if (!hex.match(background).hasMatch())
        return bad(QStringLiteral("invalid --background \"%1\" (expected RRGGBB)").arg(background));
    request.background = QColor(QLatin1Char('#') + background.right(6));
    if (!size.isEmpty()) {
        static const QRegularExpression wxh(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
        const auto m = wxh.match(size);
        const int w = m.hasMatch() ? m.captured(1).toInt() : 0, h = m.hasMatch() ? m.captured(2).toInt() : 0;
        // Up to five digits a side pass the pattern, and the range check then limits them:
        // "20000x10" matches but fails. A non-match yields 0, which also fails.
        if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
            return bad(QStringLiteral("invalid --size \"%1\" (expected WxH, each 1 to %2)").arg(size).arg(kMaxSide));
        request.frame = QSize(w, h);
    }

    // Folder mode needs exactly one positional that is a directory; one plain file, or several
    // paths, use file mode.
    if (positional.size() == 1 && QFileInfo(positional.first()).isDir()) {
        request.folder = positional.first();
        // Without --mask the patterns are those of the first entry in exportFileTypes.
        const QStringList patterns = maskGiven ? maskPatterns(mask) : exportFileTypes().front().patterns;
        request.files = listSeriesFiles(request.folder, patterns);
        if (request.files.isEmpty())
            return fail(QStringLiteral("no file in %1 matches \"%2\"")
                            .arg(QDir::toNativeSeparators(request.folder), patterns.join(QLatin1Char(';'))));
    } else {
        if (maskGiven)
            return bad(QStringLiteral("--mask goes with a folder"));
        // In file mode the folder is the current directory and the files are made absolute, so
        // QDir::filePath below returns them unchanged.
        request.folder = QDir::currentPath();
        for (const QString& file : positional) {
            if (!QFileInfo(file).isFile())
                return fail(QStringLiteral("%1 does not exist").arg(QDir::toNativeSeparators(file)));
            request.files << QFileInfo(file).absoluteFilePath();
        }
    }
    // Each file is joined with the folder (absolute paths pass through) before being compared with
    // OUT, so OUT cannot overwrite one of its own inputs.
    for (const QString& file : request.files)
        if (sameFile(request.target, QDir(request.folder).filePath(file)))
            return fail(QStringLiteral("OUT %1 is one of the pictures").arg(QDir::toNativeSeparators(request.target)));

    // An empty frame means no --size was given. The first picture is decoded to take its
    // dimensions, and an unreadable picture fails here, before the job starts.
    if (request.frame.isEmpty()) {
        try {
            request.frame = imaging::readImageFile(QDir(request.folder).filePath(request.files.first())).image.size();
        } catch (const imaging::ImageError& e) {
            return fail(QStringLiteral("Cannot read %1").arg(QString::fromUtf8(e.what())));
        }
    }
    const AviExportResult result = AviExportJob(request).run();
    // On failure the job's error text is printed; on success only OUT's path goes to out.
    if (!result.ok)
        return fail(result.error);
    out << request.target << "\n";
    return kExitOk;
}

} // namespace fw::cli

/*
 * Implements the gif command. It parses the arguments, builds a GifProject in a temporary folder
 * from the inputs, optionally inserts transitions, and writes the result according to OUT's
 * extension. parse checks everything that does not need the inputs, including the delay range for
 * the output type, before any file is read. AVI output needs a writer supplied by the caller;
 * gifCommandWritesAvi lets the dispatcher choose a runner with that writer without a full parse.
 * Warnings raised while adding inputs are only printed, but any warning from the final write fails
 * the run.
 */
#include "GifCommand.h"

#include "CliCommands.h"

#include "gif/FrameDelayRules.h"
#include "gif/GifImport.h"
#include "gif/GifProject.h"
#include "gif/ProjectGifSave.h"
#include "gif/ProjectSplit.h"
#include "gif/RandomGenerator.h"
#include "gif/TransitionEffects.h"
#include "gif/TransitionGenerator.h"
#include "platform/imaging/ImageFile.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

namespace fw::cli {

using namespace fw::gif;

namespace {

const char kUsage[] = "usage: gif OUT IN... [--delay MS] [--size WxH] [--background RRGGBB] [--backward] "
                      "[--transition NAME] [--optimize]";

// Optional fields stay empty when their option is absent, so the project keeps its own settings;
// transition -1 means none, and an invalid QSize means no --size.
struct GifArgs {
    QString out;
    QStringList inputs;
    std::optional<int> delay;
    QSize size;
    std::optional<QColor> background;
    bool backward = false;
    int transition = -1;
    bool optimize = false;
};

// Only the last suffix is compared, without regard to case: "a.GIF" counts as GIF.
bool isGifPath(const QString& path) { return QFileInfo(path).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0; }
bool isAviPath(const QString& path) { return QFileInfo(path).suffix().compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0; }

/// Parses the arguments; a message for `err` when they are wrong.
std::optional<GifArgs> parse(const QStringList& args, QString& message)
{
    GifArgs a;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // value consumes the next argument and advances the loop through the captured index i.
        auto value = [&](QString& v) {
            if (i + 1 >= args.size()) {
                message = arg + QStringLiteral(" needs a value");
                return false;
            }
            v = args[++i];
            return true;
        };
        QString v;
        if (arg == QLatin1String("--backward")) {
            a.backward = true;
        } else if (arg == QLatin1String("--optimize")) {
            a.optimize = true;
        } else if (arg == QLatin1String("--delay")) {
            if (!value(v))
                return std::nullopt;
            bool ok = false;
            const int ms = v.toInt(&ok);
            // Only positive integers pass here; the output-dependent limits are checked once OUT
            // is known.
            if (!ok || ms < 1) {
                message = QStringLiteral("invalid --delay value \"%1\" (milliseconds)").arg(v);
                return std::nullopt;
            }
            a.delay = ms;
        } else if (arg == QLatin1String("--size")) {
            if (!value(v))
                return std::nullopt;
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d{1,4})[xX](\\d{1,4})$")).match(v);
            // Each side takes one to four digits and must be at least 1: "0x10" matches the
            // pattern but fails this check.
            if (!m.hasMatch() || m.captured(1).toInt() < 1 || m.captured(2).toInt() < 1) {
                message = QStringLiteral("invalid --size value \"%1\" (expected WxH, 1 to %2 each)")
                              .arg(v)
                              .arg(GifProject::kMaxGlobalSize);
                return std::nullopt;
            }
            a.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        } else if (arg == QLatin1String("--background")) {
            if (!value(v))
                return std::nullopt;
            // No leading '#' is accepted here, unlike the avi command.
            if (!QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{6}$")).match(v).hasMatch()) {
                message = QStringLiteral("invalid --background value \"%1\" (expected RRGGBB)").arg(v);
                return std::nullopt;
            }
            a.background = QColor(QLatin1Char('#') + v);
        } else if (arg == QLatin1String("--transition")) {
            if (!value(v))
                return std::nullopt;
            const QStringList& names = transitionEffectNames();
            // The stored index into transitionEffectNames later becomes the effect number the
            // transition hook returns.
            for (int k = 0; k < names.size(); ++k)
                if (names[k].compare(v, Qt::CaseInsensitive) == 0)
                    a.transition = k;
            if (a.transition < 0) {
                message = QStringLiteral("unknown transition \"%1\" (one of: %2)").arg(v, names.join(QStringLiteral(", ")));
                return std::nullopt;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            message = QStringLiteral("unknown option \"%1\"").arg(arg);
            return std::nullopt;
        } else {
            files << arg;
        }
    }
    // The first non-option argument is OUT, so at least two are needed.
    if (files.size() < 2) {
        message = QStringLiteral("expected OUT and at least one IN (%1)").arg(QLatin1String(kUsage));
        return std::nullopt;
    }
    a.out = files.takeFirst();
    a.inputs = files;
    const imaging::ImageFormat format = imaging::formatForPath(a.out);
    // GIF and AVI are accepted by extension alone; any other extension must name a writable image
    // type, which selects split output.
    if (!isGifPath(a.out) && !isAviPath(a.out) && (format == imaging::ImageFormat::Unknown || !imaging::canWrite(format))) {
        message = QStringLiteral("cannot write \"%1\": the extension names no GIF, AVI or writable image type").arg(a.out);
        return std::nullopt;
    }
    if (a.delay) {
        const bool avi = isAviPath(a.out);
        // AVI output is checked with aviDelayValid; GIF and split output both use gifDelayValid.
        if (avi ? !aviDelayValid(*a.delay) : !gifDelayValid(*a.delay)) {
            message = avi ? QStringLiteral("--delay must be 40 to 1000 milliseconds for an AVI file")
                          : QStringLiteral("--delay must be 40 to 90000 milliseconds");
            return std::nullopt;
        }
    }
    return a;
}

} // namespace

bool gifCommandWritesAvi(const QStringList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // The values of these options are skipped, so in "--delay 100 out.avi" the 100 is not
        // taken as OUT. Flags like --backward are passed over because they start with "--".
        if (arg == QLatin1String("--delay") || arg == QLatin1String("--size") || arg == QLatin1String("--background")
            || arg == QLatin1String("--transition"))
            ++i;
        else if (!arg.startsWith(QLatin1String("--")))
            return isAviPath(arg); // the first file is OUT
    }
    // No non-option argument was found; the normal parser will report the missing OUT.
    return false;
}

int runGif(const QStringList& args, QTextStream& /*out*/, QTextStream& err, ProjectAviWriter aviWriter)
{
    QString message;
    const std::optional<GifArgs> a = parse(args, message);
    if (!a) {
        err << "framewell-cli gif: " << message << "\n";
        return kExitUsage;
    }
    // Checked before any work, so a run without the video writer fails at once.
    if (isAviPath(a->out) && !aviWriter) {
        err << "framewell-cli gif: AVI output needs the video tool\n";
        return kExitFailure;
    }
    // QTemporaryDir removes its folder when work goes out of scope, which happens on every return
    // below.
    QTemporaryDir work;
    if (!work.isValid()) {
        err << "framewell-cli gif: cannot create a working folder: " << work.errorString() << "\n";
        return kExitFailure;
    }
    GifProject project(work.path() + QLatin1Char('/'));
    if (a->background)
        project.background = *a->background;
    project.order = a->backward ? ImagesOrder::Backward : ImagesOrder::Forward;

    auto fail = [&](const QStringList& errors) {
        for (const QString& e : errors)
            err << "framewell-cli gif: " << e << "\n";
        return kExitFailure;
    };
    // Inputs are added in the given order, and the first one that fails stops the run; warnings
    // are printed and the run continues.
    for (const QString& input : a->inputs) {
        if (!QFileInfo::exists(input))
            return fail({QStringLiteral("cannot read \"%1\": no such file").arg(input)});
        const CommandResult added =
            isGifPath(input) ? importGifFile(project, input) : addPictureFiles(project, QStringList{input});
        if (!added.ok())
            return fail(added.errors);
        for (const QString& w : added.warnings)
            err << "framewell-cli gif: warning: " << w << "\n";
    }
    if (a->size.isValid())
        project.setGlobalSize(a->size.width(), a->size.height());
    if (a->delay)
        project.FrameDelay = *a->delay;

    if (a->transition >= 0) {
        RandomGenerator random;
        GenerationHooks hooks;
        const int effect = a->transition;
        // The hook always returns the chosen effect, so the effect is never picked at random,
        // although random is still passed to generateTransition.
        hooks.effect = [effect] { return effect; };
        // s moves forward by kTransitionSteps after each transition, and count() is read again on
        // every pass; the loop ends when no frame follows s.
        for (int s = 0; s + 1 < project.count(); s += kTransitionSteps) {
            const CommandResult made = generateTransition(project, s, random, hooks);
            if (!made.ok())
                return fail(made.errors);
        }
    }
    // An empty global size at this point fails the run with the project's own warning text.
    if (project.globalSize().isEmpty())
        return fail({emptyGlobalSizeWarning()});

    CommandResult written;
    if (isGifPath(a->out)) {
        // The delay is checked again because it may come from the project rather than --delay; CR
        // LF pairs become spaces so the message stays on one line.
        if (!gifDelayValid(project.FrameDelay))
            return fail({gifDelayWarning().replace(QLatin1String("\r\n"), QLatin1String(" "))});
        written = writeProjectGif(project, a->out, a->optimize);
    } else if (isAviPath(a->out)) {
        if (!aviDelayValid(project.FrameDelay))
            return fail({aviDelayMessage().replace(QLatin1String("\r\n"), QLatin1String(" "))});
        // Default-constructed LoopHooks are passed to the writer.
        written = aviWriter(project, a->out, {});
    } else {
        imaging::WriteOptions options;
        options.dpi = imaging::Resolution{100.0, 100.0};
        // Any other image type is written as numbered files through planSplit at 100 dpi, and the
        // callback returns true for every file name.
        written = splitProject(project, planSplit(a->out, 0), options, [](const QString&) { return true; });
    }
    if (!written.ok())
        return fail(written.errors);
    // Warnings from the write count as failure, unlike warnings raised while adding the inputs.
    if (!written.warnings.isEmpty())
        return fail(written.warnings);
    return kExitOk;
}

} // namespace fw::cli

/*
 * Runs external command-line programs through QProcess and hands back their exit code and output;
 * identify and coalescedFrames build ImageMagick command lines on top of runTool and parse or read
 * back what it produced.
 */
#include "support/ExternalTools.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace fw::test {

// The exit code stays -1 unless the program starts, ends within the timeout and exits normally, so
// ok() is false on a start failure, a timeout or a crash. Each of the two waits has its own
// timeoutMs, so a call can last nearly twice that.
ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs)
{
    ToolResult result;
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(timeoutMs)) {
        result.err = QStringLiteral("cannot start ") + program;
        return result;
    }
    // Closing standard input gives a program that reads it end-of-file at once instead of leaving
    // it to wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = program + QStringLiteral(" timed out");
        return result;
    }
    // A crash gives -1 rather than whatever exitCode() holds, so ok() stays false.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.bytes = process.readAllStandardOutput();
    result.out = QString::fromLocal8Bit(result.bytes);
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

double IdentifyResult::dpiX() const
{
    // 2.54 centimetres to the inch: 39.37 pixels a centimetre gives about 100 dots per inch. Any
    // other unit, including "Undefined", gives 0.
    if (units == QLatin1String("PixelsPerCentimeter"))
        return resolutionX * 2.54;
    return units == QLatin1String("PixelsPerInch") ? resolutionX : 0;
}

double IdentifyResult::dpiY() const
{
    if (units == QLatin1String("PixelsPerCentimeter"))
        return resolutionY * 2.54;
    return units == QLatin1String("PixelsPerInch") ? resolutionY : 0;
}

IdentifyResult identify(const QString& path, const QString& prefix)
{
    IdentifyResult r;
    // "[0]" picks the first image of a multi-image file; a prefix forces the reader, so prefix
    // "PNG" with path "a.dat" gives "PNG:a.dat[0]".
    const QString target = (prefix.isEmpty() ? path : prefix + QLatin1Char(':') + path) + QStringLiteral("[0]");
    const ToolResult t = runTool(QStringLiteral("identify"),
                                 {QStringLiteral("-format"), QStringLiteral("%w %h %x %y %U %m\\n"), target});
    if (!t.ok()) {
        r.error = t.err;
        return r;
    }
    // The format string yields six space-separated fields: width, height, x and y resolution,
    // units, format.
    const QStringList parts = t.out.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 6) {
        r.error = QStringLiteral("unexpected identify output: ") + t.out;
        return r;
    }
    r.width = parts[0].toInt();
    r.height = parts[1].toInt();
    r.resolutionX = parts[2].toDouble();
    r.resolutionY = parts[3].toDouble();
    r.units = parts[4];
    r.format = parts[5];
    // Numbers that fail to parse become 0, which leaves ok false.
    r.ok = r.width > 0 && r.height > 0;
    return r;
}

std::vector<QImage> coalescedFrames(const QString& file, const TempDir& dir, const QString& prefix)
{
    // On failure the test is marked failed but the loop still runs and returns whatever frames it
    // finds under that prefix.
    const ToolResult r = runTool(QStringLiteral("convert"), {file, QStringLiteral("-coalesce"), dir.path(prefix + "-%03d.png")});
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    std::vector<QImage> frames;
    for (int i = 0;; ++i) {
        // Names are read back from 000 upwards and the first missing number ends the list.
        const QImage image(dir.path(QStringLiteral("%1-%2.png").arg(prefix).arg(i, 3, 10, QLatin1Char('0'))));
        if (image.isNull())
            break;
        frames.push_back(image.convertToFormat(QImage::Format_RGB32));
    }
    return frames;
}

} // namespace fw::test

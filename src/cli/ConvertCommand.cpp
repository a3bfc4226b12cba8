/*
 * Implements the convert command: reads one image and writes it in the format named by the output
 * path's extension. Arguments are parsed in one pass. The output format is checked before the
 * input is opened, so an unwritable extension is a usage error and nothing is read. Read and write
 * errors arrive as ImageError exceptions and become kExitFailure.
 */
#include "ConvertCommand.h"

#include "CliCommands.h"
#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"

namespace fw::cli {

using namespace fw::imaging;

namespace {

// value is changed only on success; "0" with min 1 fails, and "150" fails a max of 100.
bool parseInt(const QString& text, int min, int max, int& value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    value = v;
    return true;
}

} // namespace

int runConvert(const QStringList& args, QTextStream& /*out*/, QTextStream& err)
{
    QStringList files;
    int dpi = 100;
    // -1 marks quality as not given, so the per-format quality options keep their defaults.
    int quality = -1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--dpi") || a == QLatin1String("--quality")) {
            if (i + 1 >= args.size()) {
                err << "framewell-cli convert: " << a << " needs a value\n";
                return kExitUsage;
            }
            const QString value = args[++i];
            const bool isDpi = a == QLatin1String("--dpi");
            // The parsed value is written straight into dpi or quality through the reference
            // argument.
            if (!parseInt(value, 1, isDpi ? 100000 : 100, isDpi ? dpi : quality)) {
                err << "framewell-cli convert: invalid " << a << " value \"" << value << "\" (expected "
                    << (isDpi ? "1 to 100000" : "1 to 100") << ")\n";
                return kExitUsage;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            err << "framewell-cli convert: unknown option \"" << a << "\"\n";
            return kExitUsage;
        } else {
            files << a;
        }
    }
    // Exactly two non-option arguments are required: IN first, then OUT.
    if (files.size() != 2) {
        err << "framewell-cli convert: expected IN and OUT (usage: convert IN OUT [--dpi N] [--quality Q])\n";
        return kExitUsage;
    }

    const QString& outPath = files[1];
    const ImageFormat format = formatForPath(outPath);
    if (format == ImageFormat::Unknown || !canWrite(format)) {
        err << "framewell-cli convert: cannot write \"" << outPath << "\": unknown or read-only image file type\n";
        return kExitUsage;
    }

    WriteOptions options;
    // The same dpi is used for both axes.
    options.dpi = Resolution{double(dpi), double(dpi)};
    // A single --quality value is applied to JPEG, to TIFF's and PDF's JPEG settings and to JPEG
    // 2000.
    if (quality > 0) {
        options.jpeg.quality = quality;
        options.tiff.jpegQuality = quality;
        options.pdf.jpegQuality = quality;
        options.jpeg2000.quality = quality;
    }
    try {
        const LoadedImage loaded = readImageFile(files[0]);
        writeImageFile(outPath, loaded.image, format, options);
    } catch (const ImageError& e) {
        err << "framewell-cli convert: " << e.what() << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace fw::cli

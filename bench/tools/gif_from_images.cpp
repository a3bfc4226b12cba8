// Writes image files as an animated GIF through the program's GIF writer, each frame shown
// for DELAY hundredths of a second: the encoder alone, for bench/compare_gif.sh.
// Usage: gif_from_images OUT.gif DELAY OPTIMIZE(0|1) IN...
#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "platform/imaging/ImageMemory.h"
#include "platform/imaging/gif/GifAnimationWriter.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    fw::imaging::keepImageMemory();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: gif_from_images OUT.gif DELAY OPTIMIZE IN...\n");
        return 2;
    }
    fw::imaging::GifAnimationWriter writer;
    fw::imaging::GifWriterSettings settings;
    settings.optimize = args[3] == QLatin1String("1");
    try {
        for (int i = 4; i < args.size(); ++i) {
            const QImage image = fw::imaging::readImageFile(args[i]).image.convertToFormat(QImage::Format_BGR888);
            if (i == 4 && !writer.create(args[1], image.size(), settings))
                break;
            if (!writer.appendFrame(image, args[2].toInt()))
                break;
        }
    } catch (const fw::imaging::ImageError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (!writer.close()) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.lastError()));
        return 1;
    }
    return 0;
}

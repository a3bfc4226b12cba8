// Writes image files as the frames of an AVI file through the program's AVI writer, as an
// export does: each image read with the program's image reader on this thread, handed to
// the writer, which encodes on its workers. bench/compare_avi.sh times it against the ffmpeg
// program doing the same.
//
// Usage: avi_from_images OUT RATE CODEC THREADS IMAGE...   (THREADS 0: one per core)

#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "platform/media/avi/AviWriter.h"

#include <QCoreApplication>

#include <cstdio>

using namespace fw::media;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: avi_from_images OUT RATE CODEC THREADS IMAGE...\n");
        return 2;
    }
    const auto codec = aviCodecFromName(args[3]);
    if (!codec) {
        std::fprintf(stderr, "unknown codec %s\n", qPrintable(args[3]));
        return 2;
    }
    AviWriterSettings settings;
    settings.framesPerSecond = args[2].toInt();
    settings.codec = *codec;
    settings.threads = args[4].toInt();
    AviWriter writer;
    if (!writer.create(args[1], settings)) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.lastError()));
        return 1;
    }
    for (int i = 5; i < args.size(); ++i) {
        QImage image;
        try {
            image = fw::imaging::readImageFile(args[i]).image;
        } catch (const fw::imaging::ImageError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            writer.discard();
            return 1;
        }
        if (!writer.appendFrame(image)) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.lastError()));
            writer.discard();
            return 1;
        }
    }
    if (!writer.close()) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.lastError()));
        return 1;
    }
    return 0;
}

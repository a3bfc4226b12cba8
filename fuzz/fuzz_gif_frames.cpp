// The GIF frame reader (block walk, one image at a time) and the compositor that lays frames
// on the screen with their disposal and transparency.
#include "platform/imaging/GifFrameReader.h"

#include <QBuffer>
#include <QColor>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    fw::imaging::GifFrameReader reader;
    if (!reader.open(&buffer, QStringLiteral("fuzz")))
        return 0;
    fw::imaging::GifFrame frame;
    int frames = 0;
    while (reader.next(frame)) {
        if (frame.image.isNull())
            std::abort();
        fw::imaging::GifCompositor compositor(reader.screenSize(), Qt::white);
        if (compositor.draw(frame).size() != reader.screenSize())
            std::abort();
        ++frames;
    }
    if (frames == 0 && reader.error().isEmpty())
        std::abort(); // no frame must come with a reason
    return 0;
}

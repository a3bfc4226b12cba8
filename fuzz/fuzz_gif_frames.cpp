// The GIF frame reader (block walk, one image at a time) and the compositor that lays frames
// on the screen with their disposal and transparency; the first byte's low bit chooses whether
// frames past the screen grow it (as import reads) or are clipped.
#include "platform/imaging/gif/GifFrameReader.h"

#include <QBuffer>
#include <QColor>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool grow = data[0] & 1;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    fw::imaging::GifFrameReader reader;
    reader.setGrowScreen(grow);
    if (!reader.open(&buffer, QStringLiteral("fuzz")))
        return 0;
    fw::imaging::GifFrame frame;
    int frames = 0;
    std::unique_ptr<fw::imaging::GifCompositor> shared;
    while (reader.next(frame)) {
        if (frame.image.isNull())
            std::abort();
        fw::imaging::GifCompositor compositor(reader.screenSize(), Qt::white);
        if (compositor.draw(frame).size() != reader.screenSize())
            std::abort();
        // One compositor over all frames, as import uses it: it grows with the screen.
        if (!shared)
            shared = std::make_unique<fw::imaging::GifCompositor>(reader.screenSize(), Qt::white);
        if (shared->draw(frame).size() != reader.screenSize())
            std::abort();
        ++frames;
    }
    if (frames == 0 && reader.error().isEmpty())
        std::abort(); // no frame must come with a reason
    return 0;
}

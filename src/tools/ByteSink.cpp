#include "ByteSink.h"

namespace fw::tools {

// Unbuffered: a full disk shows at the write that meets it, not at some later flush. (Sound
// is a small part of a split; the video file is the one written through a large buffer.)
bool FileByteSink::open() { return file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered); }

bool FileByteSink::close()
{
    if (!file_.isOpen())
        return true;
    const bool flushed = file_.flush();
    file_.close();
    return flushed && file_.error() == QFileDevice::NoError;
}

bool FileByteSink::seek(qint64 offset)
{
    if (file_.isOpen() && file_.isSequential()) {
        error_ = QStringLiteral("it cannot be rewound to write its header");
        return false;
    }
    return file_.isOpen() && file_.seek(offset);
}

bool FileByteSink::write(const char* data, qint64 size) { return file_.isOpen() && file_.write(data, size) == size; }

} // namespace fw::tools

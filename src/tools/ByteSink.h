#pragma once

#include <QFile>
#include <QString>

namespace fw::tools {

/// Where the WAV writer's bytes go: a file reached by seek and write, as a file writer at the
/// end of a media graph takes each sample at the byte offset it is stamped with.
/// Called from one thread at a time.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    /// Moves the write position to `offset` from the start; false on failure.
    virtual bool seek(qint64 offset) = 0;
    /// Writes all `size` bytes at the write position and moves past them; false on failure.
    virtual bool write(const char* data, qint64 size) = 0;
    virtual qint64 pos() const = 0;
    /// Why the last seek or write failed.
    virtual QString errorString() const = 0;
};

/// A ByteSink on a file, created or emptied by open().
class FileByteSink : public ByteSink {
public:
    explicit FileByteSink(const QString& path) : file_(path) {}
    /// Creates or empties the file; false with errorString() when it cannot be written.
    bool open();
    /// Writes out what is buffered and closes; false when that fails.
    bool close();
    QString path() const { return file_.fileName(); }

    bool seek(qint64 offset) override;
    bool write(const char* data, qint64 size) override;
    qint64 pos() const override { return file_.pos(); }
    QString errorString() const override { return error_.isEmpty() ? file_.errorString() : error_; }

private:
    QFile file_;
    QString error_;
};

} // namespace fw::tools

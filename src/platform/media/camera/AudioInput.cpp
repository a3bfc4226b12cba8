/*
 * Captures sound from the default input device and hands it to a sink as whole sample frames of
 * interleaved 16-bit samples. prepare() picks the format. start() opens a QAudioSource with it and
 * connects readyRead to drain(). drain() passes every complete frame to the sink and keeps a split
 * tail in carry_ for the next read. stop() drains once more before removing the source, so
 * buffered sound still reaches the sink.
 */
#include "AudioInput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

namespace fw::media {

AudioInput::AudioInput(QObject* parent) : QObject(parent) {}

AudioInput::~AudioInput()
{
    stop();
    delete qtFormat_;
}

bool AudioInput::prepare(QString& error)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        error = QStringLiteral("there is no sound input device");
        return false;
    }
    QAudioFormat f;
    f.setSampleRate(44100);
    f.setChannelCount(2);
    f.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(f)) {
        // The device's preferred rate is kept; only the sample type and a channel count of 1 or 2
        // are forced, so a 6-channel 48 kHz preference is tried as 48 kHz stereo 16-bit.
        f = device.preferredFormat();
        f.setSampleFormat(QAudioFormat::Int16);
        f.setChannelCount(std::min(2, std::max(1, f.channelCount())));
        if (!device.isFormatSupported(f)) {
            error = QStringLiteral("the sound input \"%1\" takes no 16-bit format").arg(device.description());
            return false;
        }
    }
    delete qtFormat_;
    qtFormat_ = new QAudioFormat(f);
    format_ = {f.sampleRate(), f.channelCount()};
    return true;
}

bool AudioInput::start(Sink sink, QString& error)
{
    stop();
    if (!qtFormat_ && !prepare(error))
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    source_ = new QAudioSource(device, *qtFormat_, this);
    io_ = source_->start();
    if (!io_ || source_->error() != QAudio::NoError) {
        error = QStringLiteral("the sound input \"%1\" cannot be opened").arg(device.description());
        delete source_;
        source_ = nullptr;
        io_ = nullptr;
        return false;
    }
    sink_ = std::move(sink);
    connect(io_, &QIODevice::readyRead, this, &AudioInput::drain);
    return true;
}

void AudioInput::drain()
{
    if (!io_)
        return;
    carry_ += io_->readAll();
    // Two bytes per sample: with stereo a frame is 4 bytes, so 10 buffered bytes pass 2 frames to
    // the sink and leave 2 bytes in carry_.
    const int frameBytes = 2 * std::max(1, format_.channels);
    const int frames = int(carry_.size() / frameBytes);
    if (frames > 0 && sink_)
        sink_(reinterpret_cast<const std::int16_t*>(carry_.constData()), frames);
    carry_.remove(0, qsizetype(frames) * frameBytes);
}

void AudioInput::stop()
{
    if (source_) {
        // Drains before stopping so sound already read by the device still reaches the sink before
        // the sink is cleared.
        drain();
        source_->stop();
        delete source_;
    }
    source_ = nullptr;
    io_ = nullptr;
    sink_ = nullptr;
    carry_.clear();
}

} // namespace fw::media

#pragma once

#include "platform/media/player/VideoDecoder.h"

#include <QObject>

#include <cstdint>
#include <functional>

class QAudioFormat;
class QAudioSource;
class QIODevice;

namespace fw::media {

/// Sound from the default input device (Qt Multimedia's QAudioSource) as interleaved signed
/// 16-bit samples, 44.1 kHz stereo or what the device prefers. Everything on the owner's
/// thread: the sink is called there as sound arrives.
class AudioInput : public QObject {
public:
    using Sink = std::function<void(const std::int16_t* samples, int frames)>;

    explicit AudioInput(QObject* parent = nullptr);
    ~AudioInput() override;

    /// Finds the input device and the format it will deliver (format() then tells it);
    /// false with `error` when there is no input device or it takes no 16-bit format.
    bool prepare(QString& error);
    /// Starts taking sound (preparing first if needed); false with `error` as prepare() or
    /// when the device cannot be opened.
    bool start(Sink sink, QString& error);
    void stop();
    bool isRunning() const { return source_ != nullptr; }
    /// The format the sink gets (0 channels before start()).
    AudioFormat format() const { return format_; }

private:
    void drain();

    QAudioSource* source_ = nullptr;
    QIODevice* io_ = nullptr;
    Sink sink_;
    AudioFormat format_;
    QAudioFormat* qtFormat_ = nullptr;
    QByteArray carry_; ///< bytes of a sample frame split between two reads
};

} // namespace fw::media

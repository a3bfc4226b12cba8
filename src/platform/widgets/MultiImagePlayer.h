#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace fw::widgets {

/// Plays a list of images one at a time, each for its own display time, once or in a loop.
///
/// Timing is taken from a monotonic clock, not from counting timer ticks: image k is due at
/// start + (sum of the display times before k), so a late tick shows the image that is due
/// then and the next change is scheduled for the next due time; playback never drifts however
/// busy the event loop is.
///
///   time ->  |--- 100 ms ---|------ 200 ms ------|-- 100 ms --|--- 100 ms ---| ...
///   image    |      0       |         1          |     2      |      0       | (looping)
///
/// Images are drawn centred on the background, scaled down (keeping their shape) when larger
/// than the widget. User-interface thread only.
class MultiImagePlayer : public QWidget {
    Q_OBJECT

public:
    /// Milliseconds from any fixed point of a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit MultiImagePlayer(QWidget* parent = nullptr);

    /// Replaces the clock (tests drive time by hand); the default is QElapsedTimer's.
    void setClock(Clock clock);

    /// Stops and removes every image.
    void clear();
    /// Appends an image shown for `displayMs` milliseconds (0 or less: passed over in play).
    void appendImage(const QImage& image, int displayMs);
    int count() const { return int(images_.size()); }
    const QImage& image(int index) const { return images_.at(std::size_t(index)).image; }
    int displayTime(int index) const { return images_.at(std::size_t(index)).ms; }

    void setLooping(bool on) { looping_ = on; }
    bool looping() const { return looping_; }

    /// Starts playing from the image shown now.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }

    /// The image shown, -1 when there is none.
    int currentIndex() const { return current_; }
    /// Shows an image (playing goes on from it).
    void setCurrentIndex(int index);

    void setBackground(const QColor& colour);

    /// Shows the image due at the clock's time and schedules the next change; the timer calls
    /// it, tests may too.
    void advance();

    QSize sizeHint() const override;

signals:
    void currentChanged(int index);
    /// Playing without looping reached the end of the last image.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entry {
        QImage image;
        int ms;
    };
    qint64 startOf(int index) const;
    qint64 totalTime() const;
    void showImage(int index);

    std::vector<Entry> images_;
    Clock clock_;
    QTimer timer_;
    QColor background_{192, 192, 192};
    bool looping_ = false;
    bool playing_ = false;
    int current_ = -1;
    qint64 start_ = 0; ///< clock time at which image 0 of the current round was due
};

} // namespace fw::widgets

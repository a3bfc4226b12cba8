/*
 * A widget that plays a list of images, each shown for its own time. play() anchors start_ on the
 * clock. advance() then works out from the clock which image is due, shows it, and arms a
 * single-shot timer for the next change. Looping rounds are re-anchored on whole multiples of the
 * total time. Every change of the shown image goes through showImage, which repaints and emits
 * currentChanged.
 */
#include "MultiImagePlayer.h"

#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <memory>

namespace fw::widgets {

MultiImagePlayer::MultiImagePlayer(QWidget* parent) : QWidget(parent)
{
    // The timer is held by a shared pointer so that the clock lambda, and any copy of it, keeps it
    // alive.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    clock_ = [elapsed] { return elapsed->elapsed(); };
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &MultiImagePlayer::advance);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MultiImagePlayer::setClock(Clock clock) { clock_ = std::move(clock); }

void MultiImagePlayer::clear()
{
    stop();
    images_.clear();
    current_ = -1;
    update();
}

void MultiImagePlayer::appendImage(const QImage& image, int displayMs)
{
    images_.push_back({image, std::max(0, displayMs)});
    // The first image appended is shown at once.
    if (current_ < 0)
        showImage(0);
}

qint64 MultiImagePlayer::startOf(int index) const
{
    qint64 t = 0;
    for (int i = 0; i < index; ++i)
        t += images_[std::size_t(i)].ms;
    return t;
}

qint64 MultiImagePlayer::totalTime() const { return startOf(count()); }

void MultiImagePlayer::play()
{
    if (images_.empty())
        return;
    if (current_ < 0)
        current_ = 0;
    playing_ = true;
    // start_ is set back by the start time of the current image, so playing resumes at that
    // image's start.
    start_ = clock_() - startOf(current_);
    advance();
}

void MultiImagePlayer::stop()
{
    playing_ = false;
    timer_.stop();
}

void MultiImagePlayer::setCurrentIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    showImage(index);
    // Calling play() again re-anchors start_ to the newly chosen image.
    if (playing_)
        play();
}

void MultiImagePlayer::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

void MultiImagePlayer::advance()
{
    if (!playing_ || images_.empty())
        return;
    const qint64 total = totalTime();
    if (total <= 0) { // nothing has a display time: hold the image shown
        stop();
        return;
    }
    const qint64 now = clock_();
    qint64 elapsed = std::max<qint64>(0, now - start_);
    if (elapsed >= total) {
        if (!looping_) {
            showImage(count() - 1);
            stop();
            emit finished();
            return;
        }
        // For example, with a total of 500 ms and elapsed 1230: rounds is 2, start_ moves on by
        // 1000 and elapsed becomes 230.
        const qint64 rounds = elapsed / total;
        start_ += rounds * total; // a new round starts on the clock, not where the tick fell
        elapsed -= rounds * total;
    }
    // The image due now: the last whose start is at or before `elapsed`, with a display time.
    int index = 0;
    qint64 end = 0;
    // With times 100, 200 and 100 and elapsed 230, end goes to 100 and then 300, so image 1 is
    // picked. An image of 0 ms never satisfies elapsed < end.
    for (int i = 0; i < count(); ++i) {
        end += images_[std::size_t(i)].ms;
        if (elapsed < end) {
            index = i;
            break;
        }
    }
    showImage(index);
    // This schedules the end of the chosen image, e.g. 70 ms after elapsed 230. The 1 ms floor
    // keeps a due time already passed from becoming a zero or negative interval.
    timer_.start(int(std::max<qint64>(1, start_ + end - now)));
}

void MultiImagePlayer::showImage(int index)
{
    // Re-showing the same image neither repaints nor emits.
    if (index == current_)
        return;
    current_ = index;
    update();
    emit currentChanged(index);
}

QSize MultiImagePlayer::sizeHint() const
{
    if (current_ >= 0)
        return images_[std::size_t(current_)].image.size();
    return {150, 109};
}

void MultiImagePlayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    if (current_ < 0 || current_ >= count())
        return;
    const QImage& image = images_[std::size_t(current_)].image;
    if (image.isNull())
        return;
    QSize size = image.size();
    // Images are only scaled down, never up, and smoothing is turned on only when scaling happens.
    if (size.width() > width() || size.height() > height()) {
        size.scale(this->size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, image);
}

} // namespace fw::widgets

#pragma once

#include <QImage>
#include <QWidget>

namespace fw::widgets {

/// A live camera picture: the newest frame drawn fitted to the view (aspect kept, centred)
/// on a plain background. Drawing is nearest-pixel, cheap enough for every frame of a camera.
/// The picture size, when set, is the view's preferred size.
class LiveView : public QWidget {
    Q_OBJECT

public:
    explicit LiveView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void clear();

    void setBackground(const QColor& colour);
    const QColor& background() const { return background_; }

    /// The size of the pictures to come (sizeHint), e.g. the camera's picture size.
    void setPictureSize(QSize size);
    QSize pictureSize() const { return pictureSize_; }
    /// Where the picture is drawn now.
    QRect pictureRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QColor background_{192, 192, 192};
    QSize pictureSize_;
};

} // namespace fw::widgets

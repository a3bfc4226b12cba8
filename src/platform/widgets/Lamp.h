#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace fw::widgets {

/// A round indicator lamp. It shows its on-colour while lit and its off-colour while not;
/// blinking switches between the two every period. Idle it is lit; with both colours green
/// it shows steady green whatever its state.
class Lamp : public QWidget {
    Q_OBJECT

public:
    explicit Lamp(QWidget* parent = nullptr);

    void setOnColour(const QColor& c);
    void setOffColour(const QColor& c);
    const QColor& onColour() const { return on_; }
    const QColor& offColour() const { return off_; }
    void setBlinkPeriod(int ms);
    int blinkPeriod() const;
    void setBlinking(bool on);
    bool blinking() const;
    bool lit() const { return lit_; }
    /// The colour drawn now.
    QColor shownColour() const { return lit_ ? on_ : off_; }

    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor on_{0, 200, 0};
    QColor off_{0, 200, 0};
    bool lit_ = true;
    QTimer* timer_;
};

} // namespace fw::widgets

#pragma once

#include "camera/CameraWindow.h"
#include "camera/DateTimeTexts.h"
#include "platform/media/camera/PatternCamera.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QPushButton>

#include <memory>

namespace fw::test {

/// The camera window on the pattern camera, scripted prompts, a pinned clock (5 July 2024,
/// 13:02:03 in the German locale: "05.07.24" and "13.02.03" once the separators are dots) and
/// a frame strip that records what it is given.
struct CameraWindowFixture {
    struct Frame {
        QImage picture;
        QString caption;
    };

    TempDir dir;
    ScriptedPrompts prompts;
    QDateTime now{QDate(2024, 7, 5), QTime(13, 2, 3)};
    camera::DateTimeTexts texts{QLocale(QStringLiteral("de_DE")), [this] { return now; }};
    media::PatternCamera* camera = nullptr; ///< owned by the window
    QList<Frame> frames;
    bool appendSucceeds = true;
    int resolution = 100;
    std::unique_ptr<camera::CameraWindow> window;
    std::int64_t clockUs = 0; ///< the camera's clock: frames are stamped with it

    static media::PatternScript script(QSize size = {320, 240})
    {
        media::PatternScript s;
        s.size = size;
        s.scenes = {{media::PatternScene::Kind::MovingSquare, -1}};
        return s;
    }

    explicit CameraWindowFixture(std::vector<media::PatternCamera::Device> devices = media::PatternCamera::singleDevice(script()),
                                 bool show = true)
    {
        auto pattern = std::make_unique<media::PatternCamera>(std::move(devices));
        camera = pattern.get();
        camera->setClock([this] { return clockUs; });
        camera::CameraWindow::Services services;
        services.prompts = &prompts;
        services.appendFrame = [this](const QImage& picture, const QString& caption) {
            if (!appendSucceeds) {
                prompts.error(nullptr, QStringLiteral("The frame could not be stored: disk full"));
                return false;
            }
            frames.append({picture, caption});
            return true;
        };
        services.resolution = [this] { return resolution; };
        services.texts = &texts;
        services.documentsFolder = dir.root();
        window = std::make_unique<camera::CameraWindow>(std::move(pattern), std::move(services));
        if (show) {
            window->show();
            QApplication::processEvents();
        }
    }

    /// Produces frames one at a time, each handled as it arrives.
    void deliver(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            camera->deliver(1);
            QApplication::processEvents();
        }
    }

    /// Frames at `fps` for `seconds`, the camera clock moving with them (each frame 1 ms into
    /// its slot, so none falls on a period boundary of the movie).
    void run(double seconds, int fps)
    {
        const int frames = int(seconds * fps + 0.5);
        const std::int64_t from = clockUs;
        for (int i = 0; i < frames; ++i) {
            clockUs = from + 1000 + std::int64_t(i) * 1'000'000 / fps;
            deliver();
        }
        clockUs = from + std::int64_t(seconds * 1e6);
    }

    void showVideo()
    {
        if (window->btnOnOff->text() == QLatin1String("Show Video"))
            window->btnOnOffClick();
    }

    /// Lets the interval timer tick n times without waiting for it.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            window->IntervalTimerTimer();
    }

    QString path(const QString& name) const { return dir.path(name); }
};

} // namespace fw::test

// The main window's Capture menu: both camera windows open modally on the environment's
// camera, share the main window's one date and time texts object, and the camera window's
// captures reach the frame strip.
#include "app/MainWindow.h"
#include "camera/CameraWindow.h"
#include "camera/DateTimeTexts.h"
#include "camera/MotionDetectorWindow.h"
#include "platform/media/camera/PatternCamera.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace fw::test;

namespace {

struct CaptureMenuFixture {
    TempDir home;
    ScriptedPrompts prompts;
    std::vector<fw::media::PatternCamera*> cameras;
    std::unique_ptr<MainWindow> window;

    CaptureMenuFixture()
    {
        fw::app::AppEnvironment env;
        env.prompts = &prompts;
        env.documentsFolder = home.path(QStringLiteral("Documents"));
        env.settingsPath = home.path(QStringLiteral("config/7.6.ini"));
        env.makeCamera = [this] {
            fw::media::PatternScript script;
            script.size = {160, 120};
            auto camera = std::make_unique<fw::media::PatternCamera>(fw::media::PatternCamera::singleDevice(script));
            cameras.push_back(camera.get());
            return std::unique_ptr<fw::media::CameraSource>(std::move(camera));
        };
        window = std::make_unique<MainWindow>(env);
    }

    /// Runs `inside` on the modal window the action opens, then closes it.
    template <typename Window>
    Window* runModal(QAction* action, const std::function<void(Window&)>& inside)
    {
        Window* seen = nullptr;
        QTimer::singleShot(0, [&] {
            seen = qobject_cast<Window*>(QApplication::activeModalWidget());
            if (seen) {
                inside(*seen);
                seen->close();
            }
        });
        action->trigger();
        return seen;
    }
};

} // namespace

TEST(CaptureMenu, BothItemsOpenTheirWindowsModally)
{
    CaptureMenuFixture f;
    MainWindow& w = *f.window;
    QStringList menus;
    for (QAction* a : w.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus.indexOf(QStringLiteral("&Capture")), menus.indexOf(QStringLiteral("&File")) + 1) << "between File and Tools";
    EXPECT_EQ(w.mnuCapture->text(), QStringLiteral("Capture..."));
    EXPECT_EQ(w.mnuMotionDetector->text(), QStringLiteral("Motion Detector"));

    EXPECT_FALSE(w.dateTimeTexts().dotSeparators());
    auto* camera = f.runModal<fw::camera::CameraWindow>(w.mnuCapture, [&](fw::camera::CameraWindow& form) {
        EXPECT_TRUE(form.isModal());
        EXPECT_EQ(form.texts(), &w.dateTimeTexts());
        form.btnOnOffClick();
        form.btCaptureClick();
        f.cameras.back()->deliver();
        QApplication::processEvents();
    });
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(w.dateTimeTexts().dotSeparators()) << "for the rest of the run";
    ASSERT_EQ(w.frames().count(), 1) << "the capture reached the main window's strip";
    EXPECT_FALSE(w.frames().FrameCaptions[0].contains(QLatin1Char(':')));
    EXPECT_EQ(w.frames().loadFrame(0).size(), QSize(160, 120));

    auto* detector = f.runModal<fw::camera::MotionDetectorWindow>(w.mnuMotionDetector, [&](fw::camera::MotionDetectorWindow& form) {
        EXPECT_TRUE(form.isModal());
        EXPECT_EQ(form.texts(), &w.dateTimeTexts()) << "the same object: dots in the detector's stamp too";
        EXPECT_TRUE(form.btCapture->isEnabled());
    });
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(f.cameras.size(), 2u) << "each window its own camera";
}

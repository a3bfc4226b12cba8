/*
 * Fills an AppEnvironment with the real desktop services: the standard documents folder, the
 * default settings path, the manual beside the executable, and Qt's URL opener and beep. It also
 * sets factories for the player, the camera and the AVI frame count. freeBytes is left empty.
 */
#include "AppEnvironment.h"

#include "platform/media/camera/CameraSource.h"
#include "platform/media/player/MediaPlayer.h"
#include "store/AppSettings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QStandardPaths>

namespace fw::app {

AppEnvironment AppEnvironment::desktop(ui::Prompts* prompts)
{
    AppEnvironment env;
    env.prompts = prompts;
    env.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    env.settingsPath = store::AppSettings::defaultPath();
    env.helpFile = QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html");
    env.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    env.beep = [] { QApplication::beep(); };
    // The cache limit is read once here, so later changes to the file reach only the next
    // environment.
    const std::optional<int> cacheMegabytes = store::AppSettings(env.settingsPath).readFrameCacheMegabytes();
    env.makePlayer = [cacheMegabytes] {
        auto player = media::createPlayer();
        if (cacheMegabytes)
            player->setFrameCacheLimit(std::int64_t(*cacheMegabytes) << 20);
        return player;
    };
    env.makeCamera = [] { return media::createV4l2Camera(); };
    env.aviFrameCount = [](const QString& path) { return media::aviVideoFrameCount(path); };
    return env;
}

} // namespace fw::app

/*
 * Reads and writes settings in an INI file at a given path. Each call opens its own settings
 * object on that path, so nothing is cached between calls. Integer values are read as text through
 * parseIntOr, so a malformed value falls back to a default.
 */
#include "AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace fw::store {

namespace {
const QString kKey = QStringLiteral("Options/Resolution");
const QString kFrameCacheKey = QStringLiteral("Options/FrameCacheMB");
constexpr int kMaxFrameCacheMegabytes = 1 << 20;
}

AppSettings::AppSettings(QString iniPath) : path_(std::move(iniPath)) {}

QString AppSettings::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Orbek/Framewell/7.6.ini");
}

int parseIntOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // toInt fails on non-decimal text or on values beyond 32 bits: " 300 " gives 300, while "3e2"
    // gives the fallback.
    return ok ? value : fallback;
}

int AppSettings::readResolution() const
{
    const QSettings settings(path_, QSettings::IniFormat);
    const QVariant value = settings.value(kKey);
    if (!value.isValid())
        return kDefaultResolution;
    // INI files hold text: an integer written by us and a number typed by hand read alike.
    return parseIntOr(value.toString(), kDefaultResolution);
}

std::optional<int> AppSettings::readFrameCacheMegabytes() const
{
    const QSettings settings(path_, QSettings::IniFormat);
    const QVariant value = settings.value(kFrameCacheKey);
    if (!value.isValid())
        return std::nullopt;
    // The fallback of -1 routes unparsable text into the range check below.
    const int megabytes = parseIntOr(value.toString(), -1);
    if (megabytes < 0 || megabytes > kMaxFrameCacheMegabytes)
        return std::nullopt;
    return megabytes;
}

bool AppSettings::writeResolution(int dpi) const
{
    // The folder is created first so that writing a file into a new location can succeed.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSettings settings(path_, QSettings::IniFormat);
    settings.setValue(kKey, dpi);
    // sync() flushes the file now, so status() reports a failed write before returning.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace fw::store

#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

namespace fw::test {

/// The test disc, made on first use by ffmpeg, spumux and dvdauthor (about 2 s of CPU) and kept
/// under the build folder:
///   - first play jumps to the title menu: a still menu with two buttons (subpicture outlines,
///     white; yellow when highlighted, red when activated); button 1 plays title 1, button 2
///     title 2;
///   - titles 1 and 2 (title set 1) at 4:3, title 3 (title set 2) at 16:9, each 2 s of NTSC
///     video with AC-3 sound. Every picture shows its number within its title as an 8-box bar
///     code (box k white when bit k is set) on a background of the title's colour;
///   - title 1 returns to the menu; title 2 goes on to title 3; title 3 ends the disc.
/// dvdFixtureFolder() is the folder holding VIDEO_TS; dvdFixtureIso() an image of it.
/// Empty (with the reason in `error`) when a tool fails.
QString dvdFixtureFolder(QString* error = nullptr);
QString dvdFixtureIso(QString* error = nullptr);

/// Copies the disc folder to `target` (which gets its own VIDEO_TS), for damaging it.
bool copyDvdFixture(const QString& target, QString* error = nullptr);

/// The menu buttons' rectangles in coded pixels (720 x 480), as the navigation packets give them.
QRect dvdMenuButton(int number);
/// A point on the outline drawn for a button (coded pixels).
QPoint dvdButtonOutline(int number);
/// Background colour of title 1 to 3.
QColor dvdTitleColour(int title);
inline constexpr int kDvdTitleFrames = 60; ///< 2 s at 29.97 frames a second

/// Reads the bar code of a title picture shown at any width (coded 720 pixels wide, 480 high);
/// -1 when a box is neither clearly dark nor clearly light.
int readDvdBarCode(const QImage& picture);

} // namespace fw::test

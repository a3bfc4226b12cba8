#pragma once

#include <QImage>
#include <QString>

#include <array>

class QWidget;

namespace fw::ui {
class Prompts;
}

namespace fw::camera {

/// An entry of the output format list and the extension it writes.
struct StillFormat {
    const char* entry;
    const char* extension;
};

/// "BMP", "JPG", "GIF", "TIF", "PCX", "PNG", "TGA", "WBMP", "PS", "PDF".
const std::array<StillFormat, 10>& stillFormats();

/// The output directory box's text with a "/" appended unless it ends in one.
QString outputFolder(const QString& boxText);

/// "The folder:" + line break + text + line break + "does not exist. Do you want the folder
/// to be created?"
QString createFolderQuestion(const QString& boxText);

enum class FolderCheck {
    Ready,    ///< the folder exists (or was just made)
    Empty,    ///< no folder given: "Choose an output directory." was shown
    Declined, ///< the user did not want it created
    Failed,   ///< it could not be created: an error naming it was shown
};

/// Steps shared by saving a still and recording a movie: an empty box is refused with
/// "Choose an output directory."; a missing folder is created (one level) after the user
/// agrees. A folder that cannot be created is an error that names it and says why.
FolderCheck checkOutputFolder(const QString& boxText, ui::Prompts& prompts, QWidget* parent);

/// What SaveStill needs besides the still image.
struct StillSave {
    QString folderText;  ///< the output directory box
    int formatIndex = 0; ///< into stillFormats()
    QString dateText;
    QString timeText;
    int resolution = 100; ///< dots per inch recorded in the file
};

enum class SaveResult { Written, NotWritten, Failed };

/// SaveStill: checks the folder, names the file folder + date + "_" + time + extension, asks
/// before replacing an existing file and writes the still in the chosen format with the
/// resolution. A file that cannot be written is an error naming it and the reason (Failed).
/// `written` receives the path of a written file.
SaveResult saveStill(const QImage& still, const StillSave& request, ui::Prompts& prompts, QWidget* parent,
                     QString* written = nullptr);

} // namespace fw::camera

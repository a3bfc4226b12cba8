/*
 * Builds a modal form for the writer options of one image format. The constructor copies the
 * caller's options into options_ and picks the controls from a switch on the format. Each control
 * starts from the copy's value and writes back to it through a lambda on every change, so options_
 * always matches what the controls show. Fields that belong to other formats travel through the
 * copy unchanged. A format without a case gets only a note saying it has no options. Ok and Cancel
 * end the dialog through accept() and reject(); the caller decides from exec's result whether to
 * use the edited copy.
 */
#include "FormatOptionsDialog.h"

#include "platform/imaging/ImageFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace fw::widgets {

using namespace fw::imaging;

// options_ is a copy, so nothing the user does here touches the caller's struct.
FormatOptionsDialog::FormatOptionsDialog(ImageFormat format, const WriteOptions& options, QWidget* parent)
    : QDialog(parent), options_(options)
{
    // The title is the format's name followed by " options".
    setWindowTitle(formatName(format) + QStringLiteral(" options"));
    auto* layout = new QVBoxLayout(this);
    // The form is nested in the vertical layout so that the button box sits below every row.
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Each control writes straight into options_; Cancel discards the copy.
    switch (format) {
    case ImageFormat::Jpeg: {
        auto* quality = new QSpinBox;
        // setValue runs before connect, so setting up the control writes nothing back. options_
        // keeps its stored value, even one the range would clamp, until the user changes the
        // control.
        quality->setRange(1, 100);
        quality->setValue(options_.jpeg.quality);
        connect(quality, &QSpinBox::valueChanged, this, [this](int v) { options_.jpeg.quality = v; });
        auto* progressive = new QCheckBox(QStringLiteral("Progressive"));
        progressive->setChecked(options_.jpeg.progressive);
        connect(progressive, &QCheckBox::toggled, this, [this](bool v) { options_.jpeg.progressive = v; });
        auto* optimize = new QCheckBox(QStringLiteral("Optimized coding"));
        optimize->setChecked(options_.jpeg.optimizeCoding);
        connect(optimize, &QCheckBox::toggled, this, [this](bool v) { options_.jpeg.optimizeCoding = v; });
        form->addRow(QStringLiteral("Quality:"), quality);
        form->addRow(progressive);
        form->addRow(optimize);
        break;
    }
    case ImageFormat::Tiff: {
        auto* compression = new QComboBox;
        // The items are in the order of TiffOptions::Compression because an index is cast straight
        // to it: index 2, "Deflate", becomes Compression(2).
        compression->addItems({QStringLiteral("None"), QStringLiteral("LZW"), QStringLiteral("Deflate"),
                               QStringLiteral("PackBits"), QStringLiteral("JPEG")});
        // The enum's integer value selects the matching item.
        compression->setCurrentIndex(int(options_.tiff.compression));
        connect(compression, &QComboBox::currentIndexChanged, this,
                [this](int i) { options_.tiff.compression = TiffOptions::Compression(i); });
        auto* quality = new QSpinBox;
        quality->setRange(1, 100);
        quality->setValue(options_.tiff.jpegQuality);
        connect(quality, &QSpinBox::valueChanged, this, [this](int v) { options_.tiff.jpegQuality = v; });
        form->addRow(QStringLiteral("Compression:"), compression);
        form->addRow(QStringLiteral("JPEG quality:"), quality);
        break;
    }
    case ImageFormat::Png: {
        auto* level = new QSpinBox;
        // Spans the compression levels 0 to 9.
        level->setRange(0, 9);
        level->setValue(options_.png.compressionLevel);
        connect(level, &QSpinBox::valueChanged, this, [this](int v) { options_.png.compressionLevel = v; });
        auto* interlaced = new QCheckBox(QStringLiteral("Interlaced"));
        interlaced->setChecked(options_.png.interlaced);
        connect(interlaced, &QCheckBox::toggled, this, [this](bool v) { options_.png.interlaced = v; });
        form->addRow(QStringLiteral("Compression level:"), level);
        form->addRow(interlaced);
        break;
    }
    case ImageFormat::Tga: {
        auto* rle = new QCheckBox(QStringLiteral("RLE compression"));
        rle->setChecked(options_.tga.rle);
        connect(rle, &QCheckBox::toggled, this, [this](bool v) { options_.tga.rle = v; });
        form->addRow(rle);
        break;
    }
    case ImageFormat::Jp2:
    // Both JPEG 2000 file types share one control and one options field.
    case ImageFormat::J2k: {
        // One quality scale, as for JPEG: 100 keeps every bit (reversible wavelet).
        auto* quality = new QSpinBox;
        // Gives the spin box a name that findChild can look it up by.
        quality->setObjectName(QStringLiteral("jpeg2000Quality"));
        quality->setRange(1, 100);
        quality->setValue(options_.jpeg2000.quality);
        auto* note = new QLabel;
        // Captures only the label pointer. The label belongs to the dialog once added to the form,
        // so it lives as long as the spin box connection that calls this.
        auto describe = [note](int v) {
            // At 100 the note reads "Lossless". Below 100 it shows jpeg2000TargetPsnr(v) with no
            // decimals, so a value of 41.6 reads "About 42 dB".
            note->setText(v >= 100 ? QStringLiteral("Lossless")
                                   : QStringLiteral("About %1 dB").arg(jpeg2000TargetPsnr(v), 0, 'f', 0));
        };
        // Called once here so the note matches the starting value before any change.
        describe(quality->value());
        connect(quality, &QSpinBox::valueChanged, this, [this, describe](int v) {
            options_.jpeg2000.quality = v;
            describe(v);
        });
        form->addRow(QStringLiteral("Quality:"), quality);
        // An empty label text places the note in the field column, under the spin box.
        form->addRow(QString(), note);
        break;
    }
    case ImageFormat::Gif: {
        auto* dither = new QCheckBox(QStringLiteral("Dithering"));
        dither->setChecked(options_.gif.dither);
        connect(dither, &QCheckBox::toggled, this, [this](bool v) { options_.gif.dither = v; });
        form->addRow(dither);
        break;
    }
    default:
        // Reached by every format that has no case above.
        form->addRow(new QLabel(QStringLiteral("This file type has no options.")));
        break;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // accept() makes exec() return QDialog::Accepted; reject(), used by Cancel, returns Rejected.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace fw::widgets

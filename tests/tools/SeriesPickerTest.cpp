#include "platform/imaging/ImageFile.h"
#include "platform/widgets/ImageView.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"
#include "tools/SeriesFileList.h"
#include "tools/SeriesPicker.h"
#include "tools/SeriesPickerFilters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace fw::tools;
using namespace fw::test;

namespace {

QStringList listed(const SeriesFileList& list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.fileName(i);
    return names;
}

void touch(const TempDir& dir, const QString& name) { writeAll(dir.path(name), "x"); }

struct PickerFixture {
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<SeriesPicker> picker;

    PickerFixture(const QStringList& names)
    {
        for (const QString& name : names)
            touch(dir, name);
        picker = std::make_unique<SeriesPicker>(&prompts, dir.root());
    }

    void select(const QList<int>& rows)
    {
        QItemSelectionModel* selection = picker->ShellListView1->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(picker->files().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

} // namespace

TEST(SeriesPicker, HasNineteenFileTypesAndComparesExtensionsWithoutCase)
{
    ASSERT_EQ(seriesFilters().size(), 19);
    EXPECT_EQ(seriesFilters().first().text, QStringLiteral("Common Graphic Files"));
    EXPECT_EQ(seriesFilters().first().extensions.size(), 18);
    EXPECT_EQ(seriesFilters().last().text, QStringLiteral("Photoshop PSD (PSD)"));
    EXPECT_EQ(seriesFilters().at(17).extensions.size(), 12);
    EXPECT_EQ(lowerExtension(QStringLiteral("x.tar.JPG")), QStringLiteral(".jpg"));
    EXPECT_EQ(lowerExtension(QStringLiteral("README")), QString());
    const struct {
        int filter;
        const char* name;
        bool accepted;
    } cases[] = {
        {0, "a.jpg", true},   {0, "b.jpeg", false}, {0, "c.JPG", true},   {3, "b.jpeg", true},  {3, "d.jpe", true},
        {0, "e.tiff", false}, {1, "e.tiff", true},  {0, "f.dib", false},  {5, "f.DIB", true},   {0, "g.psd", true},
        {18, "g.psd", true},  {17, "h.NEF", true},  {0, "h.nef", false},  {0, "noext", false}, {12, "i.pgm", true},
        {0, "jpg", false},    {19, "a.jpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seriesFilterAccepts(c.filter, QString::fromLatin1(c.name)), c.accepted) << c.filter << " " << c.name;
}

TEST(SeriesPicker, ListsTheFolderFilesOfTheChosenTypeInNaturalOrder)
{
    TempDir dir;
    for (const char* name : {"a.jpg", "b.jpeg", "c.JPG", "img10.png", "img2.png", "Img3.png", "notes.txt"})
        touch(dir, QString::fromLatin1(name));
    QDir(dir.root()).mkdir(QStringLiteral("folder.jpg")); // folders are never listed
    SeriesFileList list;
    list.setFolder(dir.root());
    EXPECT_EQ(listed(list), (QStringList{"a.jpg", "c.JPG", "img2.png", "Img3.png", "img10.png"}));
    list.setFilter(3);
    EXPECT_EQ(listed(list), (QStringList{"a.jpg", "b.jpeg", "c.JPG"}));
    EXPECT_EQ(list.filePath(1), dir.path(QStringLiteral("b.jpeg")));
    // Filled on request only.
    touch(dir, QStringLiteral("0.jpg"));
    EXPECT_EQ(list.count(), 3);
    list.refill();
    EXPECT_EQ(listed(list).first(), QStringLiteral("0.jpg"));
}

TEST(SeriesPicker, AddAppendsTheSelectedFilesInListOrderEveryTime)
{
    PickerFixture f({"f1.png", "f2.png", "f3.png", "f4.png"});
    SeriesPicker& p = *f.picker;
    EXPECT_EQ(p.folder(), f.dir.root());
    EXPECT_EQ(p.ComboBox2->count(), 19);
    EXPECT_EQ(p.ComboBox2->toolTip(), QStringLiteral("Common Graphic Files"));
    ASSERT_EQ(p.files().count(), 4);
    p.Timer1Timer();
    EXPECT_FALSE(p.btAdd->isEnabled());
    EXPECT_FALSE(p.btClearAll->isEnabled());

    f.select({3, 1}); // files 4 and 2, picked in that order
    p.Timer1Timer();
    EXPECT_TRUE(p.btAdd->isEnabled());
    p.AddToList();
    EXPECT_EQ(p.paths(), (QStringList{f.dir.path("f2.png"), f.dir.path("f4.png")}));
    EXPECT_FALSE(p.ShellListView1->selectionModel()->hasSelection());
    f.select({3, 1});
    p.AddToList(); // duplicates are kept
    EXPECT_EQ(p.paths().size(), 4);
    EXPECT_EQ(p.paths().at(3), f.dir.path("f4.png"));

    p.ListBox1->item(0)->setSelected(true);
    p.ListBox1->item(2)->setSelected(true);
    p.Timer1Timer();
    EXPECT_TRUE(p.btRemove->isEnabled());
    EXPECT_TRUE(p.btClearAll->isEnabled());
    p.Remove();
    EXPECT_EQ(p.paths(), (QStringList{f.dir.path("f4.png"), f.dir.path("f4.png")}));
}

TEST(SeriesPicker, AddKeepsTheChosenPathsWhenTheListIsRefilledMeanwhile)
{
    PickerFixture f({"a1.png", "a2.png", "b.jpeg"});
    SeriesPicker& p = *f.picker;
    f.select({0, 1});
    // While Add lets events run, the file type changes and the list refills with other files.
    QTimer::singleShot(0, &p, [&p] { p.ComboBox2->setCurrentIndex(3); });
    p.AddToList();
    EXPECT_EQ(p.files().count(), 1);
    EXPECT_EQ(p.paths(), (QStringList{f.dir.path("a1.png"), f.dir.path("a2.png")}));
}

TEST(SeriesPicker, ClearAllAsksOnlyWhenThereIsSomethingToClear)
{
    PickerFixture f({"x.png"});
    SeriesPicker& p = *f.picker;
    p.btClearAllClick();
    EXPECT_TRUE(f.prompts.shown.isEmpty());
    f.select({0});
    p.AddToList();
    f.prompts.confirmAnswers << false;
    p.btClearAllClick();
    EXPECT_EQ(p.paths().size(), 1);
    f.prompts.confirmAnswers << true;
    p.btClearAllClick();
    EXPECT_TRUE(p.paths().isEmpty());
    EXPECT_EQ(f.prompts.texts("confirm"),
              (QStringList{"All items will be deleted. Are you sure?", "All items will be deleted. Are you sure?"}));
}

TEST(SeriesPicker, PreviewShowsSmallPicturesAtFullSizeAndFitsLargerOnes)
{
    TempDir dir;
    const struct {
        const char* name;
        QSize size;
        bool fitted;
    } cases[] = {{"a.png", {200, 151}, false}, {"b.png", {201, 151}, true}, {"c.png", {200, 152}, true}, {"d.png", {40, 30}, false}};
    for (const auto& c : cases)
        fw::imaging::writeImageFile(dir.path(QString::fromLatin1(c.name)), makeTestImage(c.size.width(), c.size.height()));
    ScriptedPrompts prompts;
    SeriesPicker p(&prompts, dir.root());
    ASSERT_EQ(p.files().count(), 4);
    for (int row = 0; row < 4; ++row) {
        p.ShellListView1->selectionModel()->select(p.files().index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        EXPECT_TRUE(p.ImageEn1->image().isNull()); // a change of selection empties the preview
        p.ShellListView1Click();
        EXPECT_EQ(p.previewFitted(), cases[row].fitted) << cases[row].name;
        EXPECT_EQ(p.ImageEn1->zoom(), 100);
        const QSize shown = p.ImageEn1->image().size();
        if (cases[row].fitted)
            EXPECT_TRUE(shown.width() <= 200 && shown.height() <= 151 && (shown.width() == 200 || shown.height() == 151));
        else
            EXPECT_EQ(shown, cases[row].size);
    }
    // Antialiasing smooths the fitted picture; the plain fit drops pixels.
    p.ShellListView1->selectionModel()->select(p.files().index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    p.ShellListView1Click();
    const QImage plain = p.ImageEn1->image();
    p.CheckBox15->setChecked(true);
    p.FileListBox1Click();
    EXPECT_FALSE(samePixels(plain, p.ImageEn1->image()));
    // A file removed behind the picker's back shows no preview.
    QFile::remove(dir.path(QStringLiteral("b.png")));
    p.ShellListView1Change();
    p.ShellListView1Click();
    EXPECT_TRUE(p.ImageEn1->image().isNull());
}

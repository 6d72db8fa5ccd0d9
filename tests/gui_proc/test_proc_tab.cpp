// The processing tab in the real window: open, sharpen and colour, crop, save, undo, helium and
// flattening on the demo images, with the dialogs answered by script.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <memory>

#include "core/file_names.h"
#include "core/image_io.h"
#include "demo/demo_proc.h"
#include "gui/gui_fixture.h"
#include "proc/colorise.h"
#include "proc/helium.h"
#include "proc/line_flatten.h"
#include "proc/proc_tab.h"
#include "stack/sharpen.h"
#include "widgets/image_view.h"

using namespace pel::testing;
namespace fs = std::filesystem;

namespace {

bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.type() == b.type() && a.size() == b.size() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}

int count(const QString& text, const QString& part) { return static_cast<int>(text.count(part)); }

}  // namespace

class ProcTabTest : public GuiTest {
protected:
    // The processing part of the demo data set, written at the first use and kept for the
    // other tests of the process.
    static void TearDownTestSuite() {
        delete demo_;
        demo_ = nullptr;
    }
    static std::string demo(const std::string& rel) {
        if (!demo_) {
            demo_ = new TempDir;
            pel::demo::write_processing_demo(demo_->path().string());
        }
        return demo_->file(rel);
    }

    void SetUp() override {
        open();
        attach();
    }
    // The processing tab made current, its controller and view found.
    void attach() {
        auto* tabs = w<QTabWidget>("tab_main");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Traitements" || tabs->tabText(i) == "Processing") tabs->setCurrentIndex(i);
        tab = window->findChild<pel::proc::ProcTab*>("proc_tab");
        view = w<pel::ImageView>("proc_view");
        ASSERT_NE(tab, nullptr);
    }

    // A button, and the wait for the job it may have started.
    void click(const char* button) { pressAndWait(button, tab->job()); }
    void openImage(const std::string& path, const QString& filter = QString()) {
        dialogs->answerFiles({QString::fromStdString(path)}, filter);
        click("proc_open_btn");
    }
    void chooseColour(const QString& text) {
        auto* combo = w<QComboBox>("proc_color_combo");
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
    }
    void typeCrop(const QString& x, const QString& y) {
        w<QLineEdit>("proc_crop_x_text")->setText(x);
        w<QLineEdit>("proc_crop_y_text")->setText(y);
    }
    cv::Mat shown() const { return view->image().clone(); }
    QString widthLabel() const { return w<QLabel>("proc_img_width_lbl")->text(); }
    QString heightLabel() const { return w<QLabel>("proc_img_height_lbl")->text(); }

    static TempDir* demo_;
    pel::proc::ProcTab* tab = nullptr;
    pel::ImageView* view = nullptr;
};

TempDir* ProcTabTest::demo_ = nullptr;

TEST_F(ProcTabTest, OpenColourCropSaveUndo) {
    const std::string ha = demo("processing/_ha_090000_disk.png");
    openImage(ha, "Fichiers disk png (*_disk.png)");
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, "openFile");
    EXPECT_EQ(dialogs->calls[0].title, "Sélectionner image png");
    EXPECT_EQ(dialogs->calls[0].filters,
              "Tous les fichiers png (*.png);;Fichiers disk png (*_disk.png);;Fichiers protus png (*_protus.png);;"
              "Fichiers clahe png (*_clahe.png);;Fichiers fits (*.fits);;Fichiers tiff (*.tif *.tiff)");
    EXPECT_EQ(tab->file_proc(), ha);
    EXPECT_EQ(window->state().working_dir, demo("processing"));
    EXPECT_EQ(window->state().pattern, "Fichiers disk png (*_disk.png)");
    EXPECT_EQ(w<QLabel>("proc_filename_lbl")->text().toStdString(), ha);
    EXPECT_EQ(widthLabel(), "1000");
    EXPECT_EQ(heightLabel(), "1000");
    const cv::Mat original = pel::read_image(ha);
    ASSERT_EQ(original.type(), CV_16U);
    EXPECT_TRUE(same(shown(), original));

    // Low sharpening and H-alpha: the shared level follows, the sizes do not change.
    window->state().sharp_level = 3;
    w<QRadioButton>("proc_sharplow_radio")->setChecked(true);
    chooseColour("H-alpha");
    click("proc_apply_btn");
    const cv::Mat coloured = pel::proc::Colorise_Image("H-alpha", pel::sharpenImage(original, 1));
    ASSERT_EQ(coloured.type(), CV_8UC3);
    EXPECT_TRUE(same(shown(), coloured));
    EXPECT_EQ(window->state().sharp_level, 1);
    EXPECT_EQ(widthLabel(), "1000");
    EXPECT_EQ(view->levels(), (pel::view::Levels{0, 255}));  // shown as the saved file will look

    // The status bar reads the colour under the pointer, planes labelled red, green, blue.
    const cv::Vec3b px = coloured.at<cv::Vec3b>(400, 520);
    window->on_mouse_move({520.5, 400.5});
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QString("x : 521 , y : 401 , R : %1 , G : %2 , B : %3").arg(int(px[0])).arg(int(px[1])).arg(int(px[2])));

    // Crop preview: a fixed rectangle centred on the image, held as the shared region.
    typeCrop("301", "201");
    click("proc_crop_test_btn");
    pel::RectRoi* roi = window->state().myROI;
    ASSERT_NE(roi, nullptr);
    EXPECT_TRUE(view->holdsItem(roi));
    EXPECT_EQ(roi->rect(), QRectF(350, 400, 301, 201));  // the size typed, odd or even
    EXPECT_FALSE(roi->isMovable());
    EXPECT_FALSE(roi->isResizable());

    // Crop: the coloured image shown is cut, the preview goes, the kept part stays in place.
    const QRectF seen = view->viewRange();
    click("proc_crop_btn");
    const QRectF after = view->viewRange();
    EXPECT_NEAR(after.x(), seen.x() - 350, 1e-6);
    EXPECT_NEAR(after.y(), seen.y() - 400, 1e-6);
    EXPECT_NEAR(after.width(), seen.width(), 1e-6);
    EXPECT_TRUE(window->state().myROI.isNull());
    const cv::Mat cropped = coloured(cv::Rect(350, 400, 301, 201));
    EXPECT_TRUE(same(shown(), cropped));
    EXPECT_EQ(widthLabel(), "301");
    EXPECT_EQ(heightLabel(), "201");

    // Save as: the name typed, as typed, 8-bit colour in the file's own order.
    const std::string out = dir.file("crop_ha.png");
    dialogs->answerFiles({QString::fromStdString(out)});
    click("proc_saveas_btn");
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[1].kind, "saveFile");
    EXPECT_EQ(dialogs->calls[1].title, "Sauver fichier png");
    // The dialog starts in the working folder with the name of what is shown proposed.
    EXPECT_EQ(dialogs->calls[1].dir.toStdString(), demo("processing/_ha_090000_disk_col_crop.png"));
    EXPECT_EQ(dialogs->calls[1].filters, "Fichiers png (*.png);;Fichiers tiff (*.tif *.tiff);;Tous les fichiers (*)");
    EXPECT_TRUE(console().contains(QString::fromStdString(out)));
    cv::Mat bgr;
    cv::cvtColor(cropped, bgr, cv::COLOR_RGB2BGR);
    EXPECT_TRUE(same(pel::read_image(out), bgr));

    // Apply works on the crop: the picture opened, cut the same way.
    const cv::Mat originalCrop = original(cv::Rect(350, 400, 301, 201)).clone();
    click("proc_apply_btn");
    EXPECT_TRUE(same(shown(), pel::proc::Colorise_Image("H-alpha", pel::sharpenImage(originalCrop, 1))));
    EXPECT_EQ(widthLabel(), "301");

    click("proc_undo_btn");
    EXPECT_TRUE(same(shown(), originalCrop));
    EXPECT_EQ(widthLabel(), "301");
    EXPECT_EQ(heightLabel(), "201");
    double lo = 0, hi = 0;
    cv::minMaxLoc(originalCrop, &lo, &hi);
    EXPECT_EQ(view->levels(), (pel::view::Levels{lo, hi}));

    // An unprocessed 16-bit image is saved as 16-bit data, whatever extension is typed.
    const std::string raw = dir.file("raw.png");
    dialogs->answerFiles({QString::fromStdString(raw)});
    click("proc_saveas_btn");
    EXPECT_TRUE(same(pel::read_image(raw), originalCrop));
    const std::string fits = dir.file("raw.fits");
    dialogs->answerFiles({QString::fromStdString(fits)});
    click("proc_saveas_btn");
    EXPECT_TRUE(same(pel::to_u16(pel::read_fits_image(fits).image), originalCrop));

    // A cancelled save writes nothing.
    const auto files = [&] { return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()); };
    const auto before = files();
    dialogs->answerCancel();
    click("proc_saveas_btn");
    EXPECT_EQ(files(), before);
}

// A crop is kept by what follows: flattening and Apply work on the crop, and a crop after them
// cuts the centre of what they show, however often it is repeated.
TEST_F(ProcTabTest, CropAfterAnotherActionCutsTheCentreOfWhatIsShown) {
    openImage(demo("processing/_drift_100000_disk.fits"));  // 1200 x 900
    cv::Mat current = tab->original_data().clone();
    w<QRadioButton>("proc_sharpnone_radio")->setChecked(true);
    chooseColour("Aucune");
    typeCrop("500", "400");
    for (const char* action : {"proc_magnet_btn", "proc_apply_btn"}) {
        SCOPED_TRACE(action);
        click("proc_crop_btn");
        const cv::Rect centre(current.cols / 2 - 250, current.rows / 2 - 200, 500, 400);
        current = current(centre).clone();
        EXPECT_TRUE(same(tab->original_data(), current));
        EXPECT_EQ(widthLabel(), "500");
        click(action);
        EXPECT_EQ(shown().size(), current.size());
        EXPECT_EQ(widthLabel(), "500");
        EXPECT_EQ(heightLabel(), "400");
        if (std::string(action) == "proc_apply_btn") {
            EXPECT_TRUE(same(shown(), current));
        }
    }
}

// Save as proposes the open file's name with what was done to it, adds ".png" to a name typed
// without an extension, and names a file it cannot write in one plain line.
TEST_F(ProcTabTest, SaveProposesANameAddsTheExtensionAndNamesAFileItCannotWrite) {
    const std::string ha = demo("processing/_ha_090000_disk.png");
    openImage(ha);
    dialogs->answerCancel();
    click("proc_saveas_btn");
    EXPECT_EQ(dialogs->calls.back().dir.toStdString(), demo("processing/_ha_090000_disk.png"));
    chooseColour("H-alpha");
    click("proc_apply_btn");
    typeCrop("300", "200");
    click("proc_crop_btn");

    const std::string typed = dir.file("typed");
    dialogs->answerFiles({QString::fromStdString(typed)});
    click("proc_saveas_btn");
    EXPECT_EQ(dialogs->calls.back().dir.toStdString(), demo("processing/_ha_090000_disk_col_crop.png"));
    const cv::Mat written = pel::read_image(typed + ".png");
    EXPECT_EQ(written.type(), CV_8UC3);
    EXPECT_EQ(written.size(), cv::Size(300, 200));
    EXPECT_TRUE(console().contains(QString::fromStdString(typed + ".png")));

    const std::string nowhere = dir.file("no_such_folder/sun.png");
    dialogs->answerFiles({QString::fromStdString(nowhere)});
    click("proc_saveas_btn");
    const QString last = console().trimmed().section('\n', -1);
    EXPECT_EQ(last.toStdString(), "Fichier non écrit : " + nowhere);
    EXPECT_FALSE(console().contains("proc_saveas")) << console().toStdString();
}

TEST_F(ProcTabTest, BadCropSizesPrintOnceAndChangeNothing) {
    openImage(demo("processing/_ca_083000_disk.png"));
    const cv::Mat original = shown().clone();
    struct Case {
        const char* x;
        const char* y;
    };
    const Case cases[] = {{"300", "1001"}, {"0", "200"}, {"300", "-4"}, {"3OO", "200"}, {"", "200"}, {"1001", "200"}};
    int errors = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " x " + c.y);
        typeCrop("200", "200");
        click("proc_crop_test_btn");
        ASSERT_FALSE(window->state().myROI.isNull());
        typeCrop(c.x, c.y);
        click(c.x[0] == '0' ? "proc_crop_test_btn" : "proc_crop_btn");
        EXPECT_EQ(count(console(), "Erreur valeurs x ou y"), ++errors);
        EXPECT_TRUE(window->state().myROI.isNull());  // the preview shown before is gone
        EXPECT_TRUE(same(shown(), original));
        EXPECT_EQ(widthLabel(), "1000");
        EXPECT_EQ(heightLabel(), "1000");
    }
    // The full even size keeps the whole image.
    typeCrop("1000", "1000");
    click("proc_crop_btn");
    EXPECT_TRUE(same(shown(), original));
    EXPECT_EQ(count(console(), "Erreur valeurs x ou y"), errors);
}

TEST_F(ProcTabTest, HeliumWithAndWithoutContinuum) {
    // A FITS helium disk with its radius in the header and ORVA's continuum sum in Complements.
    const std::string data = std::string(PELORIN_TEST_DATA) + "/proc";
    fs::create_directory(dir.path() / "Complements");
    const std::string he = dir.file("he_disk.fits");
    fs::copy_file(data + "/he_disk.fits", he);
    fs::copy_file(data + "/Complements/he_sum.fits", dir.path() / "Complements" / "he_sum.fits");
    openImage(he, "Fichiers fits (*.fits)");
    const cv::Mat original = tab->original_data().clone();
    ASSERT_EQ(original.type(), CV_16U);
    const std::string wd = dir.path().string();
    // Another tab opens a file elsewhere: the continuum is still looked for beside the image.
    window->state().working_dir = demo("processing");

    w<QCheckBox>("proc_add_conti_check")->setChecked(true);
    click("proc_helium_btn");
    const auto withSum = pel::proc::helium_action(original, he, wd, true);
    ASSERT_TRUE(withSum);
    EXPECT_TRUE(same(shown(), *withSum));
    EXPECT_TRUE(console().contains(QString::fromStdString(pel::join_path(pel::join_path(wd, "Complements"), "he_sum.fits"))));

    w<QCheckBox>("proc_add_conti_check")->setChecked(false);
    click("proc_helium_btn");
    const auto without = pel::proc::helium_action(original, he, wd, false);
    ASSERT_TRUE(without);
    EXPECT_TRUE(same(shown(), *without));
    EXPECT_FALSE(same(*without, *withSum));
    EXPECT_TRUE(same(tab->original_data(), original));

    // Without its continuum: the second path is named and the view stays.
    fs::remove(dir.path() / "Complements" / "he_sum.fits");
    click("proc_undo_btn");
    w<QCheckBox>("proc_add_conti_check")->setChecked(true);
    click("proc_helium_btn");
    const QString last = console().trimmed().section('\n', -1);
    EXPECT_TRUE(last.startsWith("Erreur ouverture fichier : ")) << last.toStdString();
    EXPECT_TRUE(last.endsWith(QString::fromStdString(" " + dir.file("he_sum.fits")))) << last.toStdString();
    EXPECT_TRUE(same(shown(), original));
}

TEST_F(ProcTabTest, CancelledOpenKeepsTheImageForEveryAction) {
    // A demo disk in PNG: its radius comes from ORVA's log beside it.
    const std::string ha = demo("processing/_ha_090000_disk.png");
    openImage(ha, "Fichiers disk png (*_disk.png)");
    dialogs->answers.push_back({{}, "Fichiers clahe png (*_clahe.png)"});  // cancelled on another filter
    click("proc_open_btn");
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[1].selectedFilter, "Fichiers disk png (*_disk.png)");
    EXPECT_EQ(dialogs->calls[1].dir.toStdString(), demo("processing"));
    EXPECT_EQ(window->state().pattern, "Fichiers clahe png (*_clahe.png)");
    EXPECT_EQ(tab->file_proc(), ha);
    EXPECT_EQ(w<QLabel>("proc_filename_lbl")->text().toStdString(), ha);

    // The helium action still finds the radius of the open file.
    click("proc_helium_btn");
    const auto expected = pel::proc::helium_action(tab->original_data(), ha, demo("processing"), false);
    ASSERT_TRUE(expected);
    EXPECT_TRUE(same(shown(), *expected));
    EXPECT_FALSE(same(shown(), tab->original_data()));
}

TEST_F(ProcTabTest, FlatteningWorksOnTheImageAsRead) {
    openImage(demo("processing/_drift_100000_disk.fits"));
    const cv::Mat original = tab->original_data().clone();
    EXPECT_EQ(widthLabel(), "1200");
    EXPECT_EQ(heightLabel(), "900");
    click("proc_magnet_btn");
    const auto flat = pel::proc::flatten_disk(original);
    ASSERT_TRUE(flat);
    EXPECT_TRUE(same(shown(), *flat));
    EXPECT_FALSE(same(*flat, original));
    // With the limb option the disk is also divided by its own radial profile.
    w<QCheckBox>("proc_limb_check")->setChecked(true);
    click("proc_magnet_btn");
    const auto limb = pel::proc::flatten_disk(original, true);
    EXPECT_TRUE(same(shown(), *limb));
    EXPECT_FALSE(same(*limb, *flat));
    w<QCheckBox>("proc_limb_check")->setChecked(false);
    click("proc_undo_btn");
    EXPECT_TRUE(same(shown(), original));
}

TEST_F(ProcTabTest, ColourChoicesOfTheCombo) {
    auto* combo = w<QComboBox>("proc_color_combo");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    EXPECT_EQ(items, QStringList({"Aucune", "on", "H-alpha", "Calcium", "H Béta", "Pale", "Sodium", "Helium", "Magnesium"}));
    EXPECT_TRUE(combo->toolTip().contains("« on »"));
    EXPECT_EQ(combo->itemData(combo->findText("on"), Qt::ToolTipRole).toString(), combo->toolTip());

    // The automatic choice picks calcium, H-alpha and pale for the three demo disks.
    const struct {
        const char* file;
        const char* line;
    } disks[] = {{"_ca_083000_disk.png", "Calcium"}, {"_ha_090000_disk.png", "H-alpha"}, {"_wl_093000_disk.png", "Pale"}};
    chooseColour("on");
    for (const auto& d : disks) {
        SCOPED_TRACE(d.file);
        openImage(demo("processing/") + d.file);
        click("proc_apply_btn");
        EXPECT_TRUE(same(shown(), pel::proc::Colorise_Image(d.line, tab->original_data())));
        EXPECT_TRUE(console().endsWith(QString("Couleur automatique : ") + d.line + "\n"));
    }
    // No colour and no sharpening: the image as read.
    chooseColour("Aucune");
    click("proc_apply_btn");
    EXPECT_TRUE(same(shown(), tab->original_data()));
}

TEST_F(ProcTabTest, EnglishNamesOfTheChoices) {
    quit();
    pel::app::installCatalogue("En");
    open();
    attach();
    EXPECT_TRUE(w<QComboBox>("proc_color_combo")->toolTip().contains("“on”: automatic choice"));
    openImage(demo("processing/_ha_090000_disk.png"));
    const cv::Mat original = tab->original_data().clone();
    chooseColour("None");
    w<QRadioButton>("proc_sharpmedium_radio")->setChecked(true);
    click("proc_apply_btn");
    EXPECT_TRUE(same(shown(), pel::sharpenImage(original, 2)));
    EXPECT_EQ(window->state().sharp_level, 2);
    chooseColour("H Beta");
    click("proc_apply_btn");
    EXPECT_TRUE(same(shown(), pel::proc::Colorise_Image("H Béta", pel::sharpenImage(original, 2))));
    typeCrop("x", "y");
    click("proc_crop_btn");
    EXPECT_TRUE(console().contains("Error in x or y values"));
}

TEST_F(ProcTabTest, ColourImageAndOtherExtensions) {
    // A colour PNG is shown in red, green, blue order and can be sharpened and cropped, but not
    // coloured, corrected or flattened.
    cv::Mat bgr(60, 80, CV_8UC3, cv::Scalar(30, 20, 10));
    const std::string path = dir.file("colour.png");
    pel::write_image(path, bgr);
    openImage(path);
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    EXPECT_TRUE(same(shown(), rgb));
    chooseColour("Calcium");
    click("proc_apply_btn");
    click("proc_helium_btn");
    click("proc_magnet_btn");
    EXPECT_TRUE(same(shown(), rgb));
    EXPECT_GE(count(console(), "Image couleur : ce traitement demande une image monochrome"), 3);
    chooseColour("Aucune");
    w<QRadioButton>("proc_sharphigh_radio")->setChecked(true);
    click("proc_apply_btn");
    EXPECT_TRUE(same(shown(), pel::sharpenImage(rgb, 3)));

    // Another extension is not read: the name and folder follow, the image stays.
    const std::string other = dir.write("notes.jpg", "not an image");
    openImage(other);
    EXPECT_EQ(tab->file_proc(), other);
    EXPECT_EQ(window->state().working_dir, dir.path().string());
    EXPECT_TRUE(console().contains(QString::fromStdString("Fichier non lu, extension png, fits ou tif attendue : " + other)));
    EXPECT_TRUE(same(tab->original_data(), rgb));

    // A file that cannot be read: reported by the guard, the image stays.
    const std::string broken = dir.write("broken.png", "not a png");
    openImage(broken);
    EXPECT_TRUE(console().contains(QString::fromStdString(broken)));
    EXPECT_TRUE(same(tab->original_data(), rgb));
}

TEST_F(ProcTabTest, ActionsWaitForAnImage) {
    const char* actions[] = {"proc_apply_btn", "proc_undo_btn", "proc_crop_test_btn", "proc_crop_btn",
                             "proc_saveas_btn", "proc_helium_btn", "proc_magnet_btn"};
    for (const char* b : actions) {
        EXPECT_FALSE(w<QPushButton>(b)->isEnabled()) << b;
    }
    // The handlers themselves do nothing without an image either.
    tab->proc_apply();
    tab->proc_crop_test();
    tab->proc_crop();
    tab->proc_saveas();
    tab->proc_helium();
    tab->proc_magnet();
    tab->proc_undo();
    EXPECT_FALSE(view->hasImage());
    EXPECT_TRUE(dialogs->calls.empty());
    EXPECT_TRUE(window->state().myROI.isNull());
    EXPECT_FALSE(console().contains("Erreur"));

    dialogs->answerCancel();
    click("proc_open_btn");
    EXPECT_FALSE(w<QPushButton>("proc_apply_btn")->isEnabled());
    openImage(demo("processing/_ca_083000_disk.png"));
    for (const char* b : actions) EXPECT_TRUE(w<QPushButton>(b)->isEnabled()) << b;
}

namespace {

TEST_F(ProcTabTest, SavedFitsKeepTheHeaderAndTheCropMovesTheDisk) {
    const std::string in = demo("processing/_drift_100000_disk.fits");
    openImage(in);
    click("proc_magnet_btn");  // flattened
    const std::string flat = dir.file("flat.fits");
    dialogs->answerFiles({QString::fromStdString(flat)});
    click("proc_saveas_btn");
    const pel::FitsHeader h = pel::read_fits_image(flat).header;
    EXPECT_EQ(h.text("DATE-OBS"), "2026-06-15T10:00:00.000");
    EXPECT_EQ(h.number("CENTER_X"), 600);
    EXPECT_EQ(h.number("CENTER_Y"), 450);
    EXPECT_EQ(h.number("SOLAR_R"), 400);

    // A crop of 801 x 601 about the centre: the crop starts at column 200 and, in the stored rows
    // (the bottom of the picture first), at row 900 - 751 = 149.
    typeCrop("801", "601");
    click("proc_crop_btn");
    const std::string cropped = dir.file("cropped.fits");
    dialogs->answerFiles({QString::fromStdString(cropped)});
    click("proc_saveas_btn");
    const pel::FitsImage c = pel::read_fits_image(cropped);
    EXPECT_EQ(c.image.cols, 801);
    EXPECT_EQ(c.image.rows, 601);
    EXPECT_EQ(c.header.number("CENTER_X"), 400);
    EXPECT_EQ(c.header.number("CENTER_Y"), 301);

    // Saving over the file opened is refused, and the file stays.
    const std::string before = readFile(in);
    dialogs->answerFiles({QString::fromStdString(in)});
    const QString said = console();
    click("proc_saveas_btn");
    EXPECT_TRUE(console().mid(said.size()).contains("it is the input"));
    EXPECT_EQ(readFile(in), before);
}

TEST_F(ProcTabTest, WhatIsAppliedAfterACropWorksOnTheCrop) {
    openImage(demo("processing/_drift_100000_disk.fits"));
    typeCrop("500", "400");
    click("proc_crop_btn");
    w<QRadioButton>("proc_sharplow_radio")->setChecked(true);
    click("proc_apply_btn");
    EXPECT_EQ(shown().cols, 500);
    EXPECT_EQ(shown().rows, 400);
    EXPECT_EQ(widthLabel(), "500");
    // Undo gives the cropped picture back, not the one opened.
    click("proc_undo_btn");
    EXPECT_EQ(shown().cols, 500);
}

}  // namespace

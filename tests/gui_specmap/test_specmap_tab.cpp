// The spectral map tab in the real window: the demo spectrum opened and located at H-alpha,
// the marks of each location, the jumps through the atlas, input that stops the locator, and a
// window started without its atlas.
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <opencv2/core.hpp>

#include <cmath>
#include <filesystem>

#include "core/image_io.h"
#include "demo/demo_specmap.h"
#include "gui/gui_fixture.h"
#include "specmap/atlas.h"
#include "specmap/locator.h"
#include "specmap/specmap_tab.h"
#include "widgets/image_view.h"

using namespace pel::testing;
using pel::specmap::AtlasMatch;

namespace {

// Lines of that colour among the view's items.
int linesOf(const pel::ImageView* view, const QColor& colour) {
    int n = 0;
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* line = dynamic_cast<QGraphicsLineItem*>(item); line && line->pen().color() == colour) ++n;
    return n;
}

const QColor kRed(200, 0, 0);
const QColor kWhite(255, 255, 255);

}  // namespace

class SpecmapTabTest : public GuiTest {
protected:
    static void TearDownTestSuite() {
        delete demo_;
        demo_ = nullptr;
    }
    // The demo spectrum (H-alpha, 2.9 micron pixels), written once for the process.
    static std::string demoPicture() {
        if (!demo_) {
            demo_ = new TempDir;
            pel::demo::write_specmap_demo(demo_->path().string());
        }
        return demo_->file(std::string("specmap/") + pel::demo::kSpecmapDemoFile);
    }

    void SetUp() override {
        open();
        attach();
    }
    void attach() {
        tab = window->findChild<pel::specmap::SpecmapTab*>("specmap_tab");
        ASSERT_NE(tab, nullptr);
        atlasView = w<pel::ImageView>("map_image_ref_view");
        stripView = w<pel::ImageView>("map_image_color_view");
        // The tab in front, so that its views have their size; the atlas is read then.
        showTab();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !tab->job()->isRunning(); }, 60000));
        QCoreApplication::processEvents();
    }
    void showTab() {
        auto* tabs = w<QTabWidget>("tab_main");
        tabs->setCurrentIndex(tabs->indexOf(w<QWidget>("tab_map")));
    }
    void click(const char* button) { pressAndWait(button, tab->job()); }
    void openPicture(const std::string& path) {
        dialogs->answerFiles({QString::fromStdString(path)});
        click("map_open_btn");
    }
    void locate(const QString& pixelSize, bool flip = false) {
        w<QLineEdit>("map_pixel_size_text")->setText(pixelSize);
        w<QCheckBox>("map_flipud_checkbox")->setChecked(flip);
        click("map_localise_btn");
    }
    // The atlas rows the view shows, and its columns.
    QRectF shown() const { return atlasView->viewRange(); }
    void expectRows(double first) const {
        const QRectF r = shown();
        EXPECT_NEAR(r.top(), first, 0.5);
        EXPECT_NEAR(r.height(), pel::specmap::kViewRows, 0.5);
        EXPECT_NEAR(r.left(), 200, 0.5);
        EXPECT_NEAR(r.right(), tab->map_iw(), 0.5);
    }

    static TempDir* demo_;
    pel::specmap::SpecmapTab* tab = nullptr;
    pel::ImageView* atlasView = nullptr;
    pel::ImageView* stripView = nullptr;
};

TempDir* SpecmapTabTest::demo_ = nullptr;

TEST_F(SpecmapTabTest, AtlasReadWhenItsTabIsFirstShown) {
    // A window that starts on another tab does not inflate the atlas.
    quit();
    setSetting("App/tab_index", 0);
    open();
    tab = window->findChild<pel::specmap::SpecmapTab*>("specmap_tab");
    ASSERT_NE(w<QTabWidget>("tab_main")->currentWidget(), w<QWidget>("tab_map"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(tab->job()->isRunning());
    EXPECT_FALSE(tab->atlasLoaded());
    EXPECT_FALSE(w<pel::ImageView>("map_image_ref_view")->hasImage());
    EXPECT_TRUE(w<QTabWidget>("tab_main")->isTabEnabled(w<QTabWidget>("tab_main")->indexOf(w<QWidget>("tab_map"))));

    attach();
    ASSERT_TRUE(tab->atlasLoaded());
    EXPECT_EQ(tab->map_ih(), pel::specmap::kAtlasRows);
    EXPECT_EQ(tab->map_iw(), pel::specmap::kAnnotCols);
    EXPECT_EQ(tab->map_color_iw(), pel::specmap::kStripCols);
    EXPECT_EQ(tab->map_color_ih(), pel::specmap::kStripRows);
    expectRows(0);
    // Colour pictures are shown red, green, blue: the strip's left end is violet (blue over
    // green), its right end red.
    const cv::Mat strip = stripView->image();
    ASSERT_EQ(strip.type(), CV_8UC3);
    const cv::Vec3b violet = strip.at<cv::Vec3b>(40, 20), red = strip.at<cv::Vec3b>(40, strip.cols - 20);
    EXPECT_GT(violet[2], violet[1]);
    EXPECT_GT(red[0], red[2]);
    EXPECT_GT(red[0], red[1]);
    EXPECT_FALSE(console().contains("Atlas du spectre solaire illisible"));
}

TEST_F(SpecmapTabTest, StartedOnItsTabTheAtlasShowsOnceRead) {
    const int mapTab = w<QTabWidget>("tab_main")->indexOf(w<QWidget>("tab_map"));
    quit();
    setSetting("App/tab_index", mapTab);
    open();
    tab = window->findChild<pel::specmap::SpecmapTab*>("specmap_tab");
    ASSERT_EQ(w<QTabWidget>("tab_main")->currentIndex(), mapTab);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !tab->job()->isRunning(); }, 60000));
    EXPECT_TRUE(w<pel::ImageView>("map_image_ref_view")->hasImage());
    EXPECT_TRUE(w<pel::ImageView>("map_image_color_view")->hasImage());
}

TEST_F(SpecmapTabTest, DemoSpectrumFoundAtHAlphaWithItsMarks) {
    const std::string picture = demoPicture();
    openPicture(picture);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].title, "Sélectionner Image");
    EXPECT_EQ(dialogs->calls[0].filters,
              "Fichiers png (*.png);;Fichiers jpeg (*.jpg *.jpeg);;Fichiers tiff (*.tif *.tiff);;Tous les fichiers (*)");
    EXPECT_EQ(tab->file_map(), picture);
    EXPECT_EQ(window->state().working_dir, std::filesystem::path(picture).parent_path().string());
    EXPECT_EQ(w<QLabel>("map_file_name_lbl")->text().toStdString(), picture);
    EXPECT_FALSE(w<QLabel>("map_img_to_find_lbl")->pixmap().isNull());

    locate("2.9");
    const AtlasMatch m = tab->lastMatch();
    // The picture's rows at the atlas's scale: H-alpha lies where the picture has it.
    const double ratio = pel::demo::kSpecmapDemoPixelSize / pel::specmap::kAtlasPixelSize;
    const double demoNmPerRow = pel::specmap::kAtlasNmPerRow * ratio;
    const int pictureRows = pel::read_image(picture).rows;
    EXPECT_EQ(m.height, static_cast<int>(std::trunc(pictureRows * ratio)));
    const double hAlphaInPicture = (656.281 - pel::demo::kSpecmapDemoFirstNm) / demoNmPerRow;
    EXPECT_NEAR(m.startY + hAlphaInPicture * ratio, pel::specmap::row_of_wavelength(656.281), 2.0);
    EXPECT_TRUE(console().contains(QString::fromStdString(pel::specmap::match_line(m))));

    // The view from 100 rows above the band; red lines at its two ends, the strip's white
    // marks at the same rows folded onto its width; the band's own atlas rows beside.
    expectRows(m.startY - 100);
    ASSERT_EQ(tab->redLines().size(), 2u);
    auto* top = dynamic_cast<QGraphicsLineItem*>(tab->redLines()[0]);
    auto* bottom = dynamic_cast<QGraphicsLineItem*>(tab->redLines()[1]);
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(top->line(), QLineF(200, m.startY, tab->map_iw(), m.startY));
    EXPECT_EQ(bottom->line(), QLineF(200, m.startY + m.height, tab->map_iw(), m.startY + m.height));
    EXPECT_EQ(top->pen().color(), kRed);
    EXPECT_EQ(top->zValue(), 1000);
    auto* a = dynamic_cast<QGraphicsLineItem*>(tab->lineA());
    auto* b = dynamic_cast<QGraphicsLineItem*>(tab->lineB());
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(a->line().x1(), m.startY * 2050.0 / 20500.0);
    EXPECT_DOUBLE_EQ(b->line().x1(), (m.startY + m.height) * 2050.0 / 20500.0);
    EXPECT_EQ(a->line().y2(), tab->map_color_ih());
    EXPECT_EQ(a->pen().color(), kWhite);
    EXPECT_FALSE(w<QLabel>("map_img_found_lbl")->pixmap().isNull());

    // The band's atlas lines are listed with their rows in the picture: H-alpha where the
    // picture has it; picking it in the list shows it in the atlas, marked.
    auto* table = w<QTableWidget>("map_lines_table");
    ASSERT_EQ(table->rowCount(), static_cast<int>(tab->bandLines().size()));
    ASSERT_GE(table->rowCount(), 5);
    int hAlpha = -1;
    for (int i = 0; i < table->rowCount(); ++i)
        if (table->item(i, 1)->text() == "H I (C H alpha)") hAlpha = i;
    ASSERT_GE(hAlpha, 0);
    EXPECT_EQ(table->item(hAlpha, 0)->text(), "656.281");
    EXPECT_NEAR(table->item(hAlpha, 2)->text().toInt(), hAlphaInPicture, 2.0);
    table->selectRow(hAlpha);
    const double hAlphaRow = pel::specmap::row_of_wavelength(656.281);
    expectRows(hAlphaRow - pel::specmap::kViewRows / 2.0);
    auto* mark = dynamic_cast<QGraphicsLineItem*>(tab->jumpMark());
    ASSERT_TRUE(mark);
    EXPECT_NEAR(mark->line().y1(), hAlphaRow, 1e-9);

    // A cancelled dialog keeps the picture.
    dialogs->answerCancel();
    click("map_open_btn");
    EXPECT_EQ(tab->file_map(), picture);
    EXPECT_EQ(w<QLabel>("map_file_name_lbl")->text().toStdString(), picture);

    // Again, and with the picture turned over and the box ticked: the same band; the marks of
    // the first location give way to the second's.
    cv::Mat flipped;
    cv::flip(pel::read_image(picture), flipped, 0);
    const std::string turned = dir.file("turned.png");
    pel::write_image(turned, flipped);
    openPicture(turned);
    locate("2,9", true);
    EXPECT_EQ(tab->lastMatch().startY, m.startY);
    EXPECT_EQ(tab->redLines().size(), 2u);
    EXPECT_EQ(linesOf(atlasView, kRed), 2);
    EXPECT_EQ(linesOf(stripView, kWhite), 2);

    // A picture without a spectrum: no match, no marks, and the line says why.
    const std::string noise = dir.file("noise.png");
    cv::Mat n(600, 640, CV_8U);
    cv::RNG(5).fill(n, cv::RNG::UNIFORM, 0, 256);
    pel::write_image(noise, n);
    openPicture(noise);
    locate("4.8", false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return console().contains("Aucune correspondance fiable dans l'atlas"); }, 5000));
    EXPECT_TRUE(tab->redLines().empty());
    EXPECT_EQ(linesOf(atlasView, kRed), 0);
    EXPECT_EQ(linesOf(stripView, kWhite), 0);
    EXPECT_TRUE(w<QLabel>("map_img_found_lbl")->pixmap().isNull());
    EXPECT_EQ(w<QTableWidget>("map_lines_table")->rowCount(), 0);
}

TEST_F(SpecmapTabTest, JumpChosenWhileTheAtlasIsReadIsShownWithIt) {
    quit();
    setSetting("App/tab_index", 0);
    open();
    tab = window->findChild<pel::specmap::SpecmapTab*>("specmap_tab");
    atlasView = w<pel::ImageView>("map_image_ref_view");
    showTab();
    ASSERT_TRUE(tab->job()->isRunning());
    w<QComboBox>("map_goto_combo")->setCurrentIndex(7);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !tab->job()->isRunning(); }, 60000));
    expectRows(17000);
}

TEST_F(SpecmapTabTest, JumpListAndResetMoveTheView) {
    auto* combo = w<QComboBox>("map_goto_combo");
    ASSERT_EQ(combo->count(), 9);
    EXPECT_TRUE(combo->itemText(7).contains("H-alpha"));
    const int rows[] = {0, 200, 6500, 8500, 9300, 13300, 16000, 17000, 18500};
    for (int i = 8; i >= 0; --i) {
        combo->setCurrentIndex(i);
        SCOPED_TRACE(i);
        expectRows(rows[i]);
    }
    combo->setCurrentIndex(5);
    click("map_reset_btn");
    expectRows(0);
}

// Beside the nine places: a line named as the atlas names it, or a wavelength, shown about the
// middle of the view and marked; text that is neither is refused with a line.
TEST_F(SpecmapTabTest, JumpFieldTakesALineOrAWavelength) {
    auto* field = w<QLineEdit>("map_jump_text");
    const auto jump = [&](const char* text) {
        field->setText(QString::fromUtf8(text));
        QTest::keyClick(field, Qt::Key_Return);
    };
    jump("D1 Na I");
    const double d1 = pel::specmap::row_of_wavelength(589.592);
    expectRows(d1 - pel::specmap::kViewRows / 2.0);
    auto* mark = dynamic_cast<QGraphicsLineItem*>(tab->jumpMark());
    ASSERT_TRUE(mark);
    EXPECT_NEAR(mark->line().y1(), d1, 1e-9);
    EXPECT_EQ(linesOf(atlasView, QColor(0, 160, 255)), 1);

    jump("4861,34 A");
    expectRows(pel::specmap::row_of_wavelength(486.134) - pel::specmap::kViewRows / 2.0);
    jump("380 nm");  // near the atlas's top: the view stops at its first row
    expectRows(0);
    EXPECT_EQ(linesOf(atlasView, QColor(0, 160, 255)), 1);  // one mark, the last place's

    const qsizetype before = console().size();
    jump("Kryptonite");
    EXPECT_EQ(console().mid(before), "Ni raie ni longueur d'onde de l'atlas (378 à 697,8 nm) : \"Kryptonite\"\n");
    jump("720 nm");
    EXPECT_TRUE(console().mid(before).endsWith("Ni raie ni longueur d'onde de l'atlas (378 à 697,8 nm) : \"720 nm\"\n"));
    expectRows(0);
}

TEST_F(SpecmapTabTest, InputThatStopsTheLocatorDrawsNothing) {
    locate("2.9");  // no picture yet
    EXPECT_TRUE(console().contains("Aucune image de spectre à localiser"));
    openPicture(demoPicture());
    struct Case {
        QString size;
        QString message;
    };
    const Case cases[] = {{"abc", "Taille pixel invalide"}, {"", "Taille pixel invalide"}, {"-2", "Taille pixel invalide"},
                          {"2000", "Profil plus haut que l'atlas"}};
    for (const Case& c : cases) {
        locate(c.size);
        EXPECT_TRUE(console().contains(c.message)) << c.size.toStdString();
    }
    EXPECT_TRUE(tab->redLines().empty());
    EXPECT_EQ(tab->lineA(), nullptr);
    EXPECT_TRUE(w<QLabel>("map_img_found_lbl")->pixmap().isNull());
    // A picture that cannot be read says so, and the tab goes on.
    openPicture(dir.file("gone.png"));
    locate("2.9");
    EXPECT_GE(console().count("gone.png"), 2);  // the preview, then the locator
    EXPECT_TRUE(tab->redLines().empty());
    EXPECT_TRUE(w<QPushButton>("map_localise_btn")->isEnabled());
}

TEST_F(SpecmapTabTest, MissingAtlasDisablesOnlyItsTab) {
    quit();
    // A resource folder that holds no atlas.
    pel::app::main_wnd_UI::Options o;
    o.dataDir = QString::fromStdString(dir.path().string());
    o.toolResourceDir = QString::fromStdString(dir.path().string());
    auto d = std::make_unique<pel::app::ScriptedDialogs>();
    dialogs = d.get();
    o.dialogs = std::move(d);
    window = std::make_unique<main_wnd_UI>(std::move(o));
    window->show();
    attach();
    EXPECT_FALSE(tab->atlasLoaded());
    EXPECT_TRUE(console().contains("Atlas du spectre solaire illisible, carte spectrale désactivée :"));
    EXPECT_TRUE(console().contains("sun_spectre"));
    auto* tabs = w<QTabWidget>("tab_main");
    const int mapTab = tabs->indexOf(w<QWidget>("tab_map"));
    ASSERT_GE(mapTab, 0);
    EXPECT_FALSE(tabs->isTabEnabled(mapTab));
    for (const char* name : {"map_open_btn", "map_localise_btn", "map_reset_btn"})
        EXPECT_FALSE(w<QPushButton>(name)->isEnabled()) << name;
    // The other tools work.
    EXPECT_TRUE(tabs->isTabEnabled(tabs->indexOf(w<QWidget>("tab_stack"))));
    EXPECT_TRUE(w<QPushButton>("proc_open_btn")->isEnabled());
}

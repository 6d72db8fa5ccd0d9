// The grid tab in the real window: open a demo disk, draw, flip, turn, undo and save, the
// messages of a header without ORVA's keywords, and the GONG look-up against a small HTTP server
// of the test's own (the archive host pointed at it through the ini file).
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsItem>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>

#include "core/image_io.h"
#include "core/jpeg_file.h"
#include "demo/demo_grid.h"
#include "grid/gong_fetch.h"
#include "grid/gong_image.h"
#include "grid/grid_tab.h"
#include "grid/solar_angles.h"
#include "grid/grid_geometry.h"
#include "gui/gui_fixture.h"
#include "../grid/heliographic_truth.h"
#include "../grid/pole_truth.h"
#include "widgets/image_view.h"

using namespace pel::testing;

namespace {

// An HTTP server on the loopback interface that answers every GET with one page, or stays
// silent; it keeps the paths asked.
class PageServer {
public:
    int status = 200;
    std::string body;
    bool silent = false;
    bool trickle = false;  // the headers, then one byte of the page every 100 ms, without end
    QHash<QString, QByteArray> byPath;  // pages of their own for some paths (an image)
    QStringList paths;

    PageServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n")) return;
                    paths << QString::fromLatin1(request->split(' ').value(1));
                    if (silent) return;
                    if (trickle) {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000000\r\n\r\n");
                        auto* timer = new QTimer(socket);
                        QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
                        timer->start(100);
                        return;
                    }
                    const QString path = paths.back();
                    const QByteArray content = byPath.contains(path) ? byPath[path] : QByteArray::fromStdString(body);
                    socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/html\r\n" +
                                  "Content-Length: " + QByteArray::number(content.size()) +
                                  "\r\nConnection: close\r\n\r\n" + content);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

// A day's listing: a few lines of page head, then the given lines.
std::string listing(const std::string& lines) {
    std::string page;
    for (int i = 0; i < 11; ++i) page += "<head line " + std::to_string(i) + ">\n";
    return page + lines + "\n</body></html>\n";
}

bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

}  // namespace

class GridTabTest : public GuiTest {
protected:
    static void TearDownTestSuite() {
        delete demo_;
        demo_ = nullptr;
    }
    static std::string demo(const std::string& name) {
        if (!demo_) {
            demo_ = new TempDir;
            pel::demo::write_grid_demo(demo_->path().string());
        }
        return demo_->file("grid/" + name);
    }

    // The window, with the archive host of the ini file set when given.
    void start(const QString& gongHost = QString()) {
        if (!gongHost.isEmpty()) std::ofstream(iniPath()) << "working_dir: \"\"\nlang: Fr\ngong_host: \"" << gongHost.toStdString() << "\"\n";
        open();
        auto* tabs = w<QTabWidget>("tab_main");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).contains("Grille") || tabs->tabText(i).contains("Grid")) tabs->setCurrentIndex(i);
        tab = window->findChild<pel::grid::GridTab*>("grid_tab");
        view = w<pel::ImageView>("grid_view");
        ASSERT_NE(tab, nullptr);
        tab->setUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
    }
    void openFile(const std::string& path) {
        dialogs->answerFiles({QString::fromStdString(path)});
        w<QPushButton>("grid_open_btn")->click();
    }
    void click(const char* button) { press(button); }
    bool consoleHas(const QString& text) {
        return QTest::qWaitFor([&] { return console().contains(text); }, 5000);
    }
    // The size of a demo picture and its disk as ORVA's keywords give it.
    static std::pair<cv::Size, pel::grid::DiskGeometry> demoDisk(const std::string& file) {
        const pel::FitsImage fits = pel::read_fits_image(file);
        const cv::Size size(fits.image.cols, fits.image.rows);
        return {size, pel::grid::disk_from_header(fits.header, size.height).value()};
    }
    // Scene positions of the overlay items, to see whether they moved.
    std::vector<QPointF> itemPlaces() const {
        std::vector<QPointF> out;
        for (QGraphicsItem* item : tab->plotitem()) out.push_back(item->sceneBoundingRect().center());
        return out;
    }

    pel::grid::GridTab* tab = nullptr;
    pel::ImageView* view = nullptr;
    QStringList opened;
    static inline TempDir* demo_ = nullptr;
};

TEST_F(GridTabTest, OpenDrawFlipTurnUndoSave) {
    start();
    // Before any image the buttons that need one do nothing.
    for (const char* b : {"grid_on_btn", "grid_dg_btn", "grid_hb_btn", "grid_applyP_btn", "grid_annuler_btn"}) click(b);
    EXPECT_FALSE(view->hasImage());
    EXPECT_TRUE(tab->plotitem().empty());

    const std::string file = demo("_sun_0908_141505_recon.fits");
    openFile(file);
    ASSERT_TRUE(view->hasImage());
    EXPECT_EQ(dialogs->calls.back().title, "Sélectionner image fits");
    EXPECT_EQ(dialogs->calls.back().filters, "Fichiers fits (*.fits)");
    EXPECT_EQ(w<QLabel>("grid_filename_lbl")->text().toStdString(), file);
    EXPECT_EQ(window->state().working_dir, demo_->path().string() + "/grid");
    EXPECT_EQ(w<QLineEdit>("grid_date_text")->text(), "2026-09-08T14:15:05");
    const std::string p = pel::grid::angle_P_B0("2026-09-08T14:15:05").P;
    EXPECT_EQ(w<QLineEdit>("grid_angP_text")->text().toStdString(), p);
    const cv::Mat opened16 = tab->img_grid().clone();
    EXPECT_EQ(opened16.type(), CV_16UC1);

    // Draw: 4 labels, the limb, 37 meridians, 19 parallels; graduations add ticks and texts.
    click("grid_on_btn");
    EXPECT_EQ(tab->plotitem().size(), 61u);
    w<QCheckBox>("grid_label_checkbox")->setChecked(true);
    w<QComboBox>("grid_color_combo")->setCurrentIndex(1);
    click("grid_on_btn");
    ASSERT_GT(tab->plotitem().size(), 61u);
    EXPECT_EQ((tab->plotitem().size() - 61) % 4, 0u);  // two ticks and two texts per parallel

    // A flip moves the picture, not the grid already drawn.
    const auto places = itemPlaces();
    click("grid_dg_btn");
    cv::Mat mirrored;
    cv::flip(opened16, mirrored, 1);
    EXPECT_TRUE(same(tab->img_grid(), mirrored));
    EXPECT_TRUE(same(view->image(), mirrored));
    EXPECT_EQ(itemPlaces(), places);
    click("grid_dg_btn");
    EXPECT_TRUE(same(tab->img_grid(), opened16));

    // The turn shows a turned picture and keeps the unturned one; a second turn starts again from it.
    click("grid_applyP_btn");
    EXPECT_FALSE(same(view->image(), opened16));
    EXPECT_TRUE(same(tab->img_grid(), opened16));
    const cv::Mat turned = view->image().clone();
    click("grid_applyP_btn");
    EXPECT_TRUE(same(view->image(), turned));
    // A text that is not a number turns nothing, and says so.
    w<QLineEdit>("grid_angP_text")->setText("abc");
    click("grid_hb_btn");  // flips what is shown, the turned picture
    const cv::Mat flippedTurned = view->image().clone();
    click("grid_applyP_btn");
    EXPECT_TRUE(same(view->image(), flippedTurned));
    EXPECT_TRUE(consoleHas("Angle P non valable (nombre attendu) : \"abc\""));

    // Save: the picture shown with its grid, 800 rows.
    const std::string out = dir.file("gridded.png");
    dialogs->answerFiles({QString::fromStdString(out)});
    click("grid_saveas_btn");
    EXPECT_EQ(dialogs->calls.back().title, "Sauver fichier png");
    EXPECT_EQ(dialogs->calls.back().dir.toStdString(), window->state().working_dir + "/_sun_0908_141505_recon_grid.png");
    const cv::Mat saved = pel::read_image(out);
    EXPECT_EQ(saved.rows, 800);
    EXPECT_EQ(saved.cols, 800);
    EXPECT_EQ(saved.type(), CV_8UC3);
    EXPECT_TRUE(consoleHas(QString::fromStdString(out)));

    // Undo: the image as opened, no grid.
    click("grid_annuler_btn");
    EXPECT_TRUE(tab->plotitem().empty());
    EXPECT_TRUE(same(view->image(), opened16));
    EXPECT_TRUE(same(tab->img_grid(), opened16));
}

TEST_F(GridTabTest, SavedPictureCarriesTheGridOnTheDisk) {
    start();
    openFile(demo("_sun_110237_recon.fits"));  // 1000 x 1000, disk of radius 420 at (506, 496)
    click("grid_on_btn");                      // yellow
    const std::string out = dir.file("g.png");
    dialogs->answerFiles({QString::fromStdString(out)});
    click("grid_saveas_btn");
    const cv::Mat saved = pel::read_image(out);
    ASSERT_EQ(saved.rows, 800);
    // The limb at the disk's left, right and bottom edges is yellow-tinted: more red than blue.
    const double s = 0.8;
    for (const cv::Point2d edge : {cv::Point2d(506 - 420, 496), cv::Point2d(506 + 420, 496), cv::Point2d(506, 496 + 420)}) {
        const cv::Point at(cvRound(edge.x * s), cvRound(edge.y * s));
        int best = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const auto px = saved.at<cv::Vec3b>(at + cv::Point(dx, dy));
                best = std::max(best, px[2] - px[0]);
            }
        EXPECT_GT(best, 20) << edge;
    }
    // Far outside the disk (bottom-right corner) there is no line: grey.
    const auto corner = saved.at<cv::Vec3b>(790, 790);
    EXPECT_EQ(corner[0], corner[2]);
}

TEST_F(GridTabTest, SavedPictureIsWhatTheCommandLineDraws) {
    start();
    const std::string file = demo("_sun_0306_093012_recon.fits");
    openFile(file);
    w<QCheckBox>("grid_label_checkbox")->setChecked(true);
    w<QComboBox>("grid_color_combo")->setCurrentIndex(2);
    click("grid_applyP_btn");
    w<QCheckBox>("grid_Pdone_checkbox")->setChecked(true);
    click("grid_on_btn");
    const std::string tabOut = dir.file("tab.png");
    dialogs->answerFiles({QString::fromStdString(tabOut)});
    click("grid_saveas_btn");

    const std::string cliOut = dir.file("cli.png");
    QProcess cli;
    cli.start(QStringLiteral(PELORIN_CLI), {"grid", "--labels", "--colour", "2", "--rotate", "--p-done",
                                            QString::fromStdString(file), QString::fromStdString(cliOut)});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const cv::Mat fromTab = pel::read_image(tabOut);
    const cv::Mat fromCli = pel::read_image(cliOut);
    EXPECT_TRUE(same(fromTab, fromCli));
}

TEST_F(GridTabTest, HeaderWithoutDateOrDiskKeywords) {
    start();
    openFile(demo("_sun_0306_093012_recon.fits"));
    EXPECT_FALSE(w<QLineEdit>("grid_angP_text")->text().isEmpty());
    // A disk without DATE-OBS and without ORVA's keywords: the fields are emptied (never the
    // previous file's date), the grid cannot be drawn, and nothing turns.
    const std::string bare = dir.file("bare.fits");
    cv::Mat disk(64, 64, CV_16UC1, cv::Scalar(1000));
    pel::save_fits_image(bare, disk);
    openFile(bare);
    EXPECT_TRUE(consoleHas("Pas de date d'observation dans l'entête : en saisir une"));
    EXPECT_TRUE(w<QLineEdit>("grid_date_text")->text().isEmpty());
    EXPECT_TRUE(w<QLineEdit>("grid_angP_text")->text().isEmpty());
    w<QLineEdit>("grid_date_text")->setText("2024-01-01");
    w<QLineEdit>("grid_angP_text")->setText("2.3");
    click("grid_on_btn");
    EXPECT_TRUE(consoleHas("Mots clefs manquants dans entête fits"));
    EXPECT_TRUE(tab->plotitem().empty());
    click("grid_applyP_btn");
    EXPECT_TRUE(same(view->image(), disk));
    // A date that does not read names the date, at opening and at drawing.
    pel::FitsHeader hdr = pel::read_fits_image(demo("_sun_0306_093012_recon.fits")).header;
    hdr.setText("DATE-OBS", "2026-02-30T10:00:00");
    const std::string badDate = dir.file("bad_date.fits");
    pel::save_fits_image(badDate, pel::read_fits_stored(demo("_sun_0306_093012_recon.fits")).image, hdr);
    openFile(badDate);
    EXPECT_TRUE(consoleHas("Date non comprise : \"2026-02-30T10:00:00\""));
    EXPECT_TRUE(w<QLineEdit>("grid_date_text")->text().isEmpty());
    w<QLineEdit>("grid_date_text")->setText("2026-13-01");
    w<QLineEdit>("grid_angP_text")->setText("1");
    click("grid_on_btn");
    EXPECT_TRUE(consoleHas("Date non comprise : \"2026-13-01\""));
    EXPECT_TRUE(tab->plotitem().empty());
    // A file that cannot be read says so and leaves nothing open.
    openFile(dir.file("nosuch.fits"));
    EXPECT_TRUE(consoleHas("Fichier non lu :"));
    EXPECT_FALSE(view->hasImage());
}

// The P of the field is the P drawn: typed by hand (a decimal comma too), brought by a date typed
// by hand, and what the corner says; after a flip the next grid is the mirror of the first.
TEST_F(GridTabTest, ThePFieldIsThePDrawnAndFlipsMirrorTheGrid) {
    start();
    openFile(demo("_sun_0908_141505_recon.fits"));
    auto* date = w<QLineEdit>("grid_date_text");
    auto* p = w<QLineEdit>("grid_angP_text");
    const auto labelP = [&] {
        for (QGraphicsItem* item : tab->plotitem())
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->text().startsWith("P = "))
                return text->text();
        return QString();
    };
    p->setText("0");
    click("grid_on_btn");
    EXPECT_EQ(labelP(), QString::fromUtf8("P = 0.0 °"));
    p->setText("12,5");
    click("grid_on_btn");
    EXPECT_EQ(labelP(), QString::fromUtf8("P = 12.5 °"));
    // Typing a date brings its P.
    date->selectAll();
    QTest::keyClicks(date, "2024-03-31");
    EXPECT_EQ(p->text().toStdString(), pel::grid::angle_P_B0("2024-03-31").P);
    // The grid after a left-right flip is the first one mirrored.
    click("grid_on_btn");
    const auto before = itemPlaces();
    const double width = tab->img_grid().cols;
    click("grid_dg_btn");
    click("grid_on_btn");
    const auto after = itemPlaces();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 4; i < before.size(); ++i) {  // the four corner texts stay
        if (tab->plotitem()[i]->sceneBoundingRect().isNull()) continue;  // a far-side meridian's one point
        EXPECT_NEAR(after[i].x(), width - before[i].x(), 1e-6) << i;
        EXPECT_NEAR(after[i].y(), before[i].y(), 1e-6) << i;
    }
    EXPECT_TRUE(tab->mirror().leftRight);
    click("grid_annuler_btn");
    EXPECT_FALSE(tab->mirror().leftRight);
}

// Flipped either way or both before the grid is drawn, the demo disk of 2026-09-08 gets its
// north pole where sunpy puts it on the sky, flipped with the picture.
TEST_F(GridTabTest, FlippedPicturesGetThePoleWhereSunpyPutsItMirrored) {
    start();
    const std::string file = demo("_sun_0908_141505_recon.fits");
    const auto [size, disk] = demoDisk(file);
    const auto& t = pel::grid::truth::kPoles[3];
    ASSERT_EQ(pel::read_fits_image(file).header.text("DATE-OBS").value_or(""), t.date);
    const cv::Point2d north(disk.xc - t.northEast * disk.r, disk.yc - t.northNorth * disk.r);
    openFile(file);
    using pel::grid::Mirror;
    for (const Mirror m : {Mirror{}, Mirror{true, false}, Mirror{false, true}, Mirror{true, true}}) {
        SCOPED_TRACE(std::string(m.leftRight ? "LR " : "") + (m.topBottom ? "TB" : ""));
        click("grid_annuler_btn");
        if (m.leftRight) click("grid_dg_btn");
        if (m.topBottom) click("grid_hb_btn");
        click("grid_on_btn");
        ASSERT_TRUE(tab->overlay());
        const cv::Point2d pole = tab->overlay()->meridians[18].back();  // B0 > 0: the north pole in view
        const cv::Point2d expected = m.apply(north, size);
        EXPECT_NEAR(pole.x, expected.x, 0.5);
        EXPECT_NEAR(pole.y, expected.y, 0.5);
    }
}

// While a grid is drawn the status bar gives the heliographic coordinates of the pointer on the
// disk (a point sunpy puts at latitude 20, longitude -30), also on a flipped picture; off the
// disk, or with no grid, the pixel alone.
TEST_F(GridTabTest, PointerReadoutGivesHeliographicCoordinatesOnTheDisk) {
    start();
    const std::string file = demo("_sun_0908_141505_recon.fits");
    const auto [size, disk] = demoDisk(file);
    const auto& t = pel::grid::truth::kPoints[1];
    ASSERT_EQ(std::string(t.date), "2026-09-08T14:15:05");
    const cv::Point2d spot(disk.xc - t.east * disk.r, disk.yc - t.north * disk.r);
    openFile(file);
    auto* bar = window->statusBar();
    const auto pointAt = [&](const cv::Point2d& q) {
        emit view->sceneMouseMoved(view->imageRect().topLeft() + QPointF(q.x, q.y));
        return bar->currentMessage();
    };
    EXPECT_FALSE(pointAt(spot).contains("lat"));
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        if (flipped) click("grid_dg_btn");
        click("grid_on_btn");
        const QString text = pointAt(flipped ? pel::grid::Mirror{true, false}.apply(spot, size) : spot);
        const QRegularExpressionMatch m =
            QRegularExpression("^x : \\d+ , y : \\d+ , I : \\d+ , lat : (\\S+)° , lon : (\\S+)° , Carrington : (\\S+)°$")
                .match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), t.lat, 0.4);
        EXPECT_NEAR(m.captured(2).toDouble(), t.lon, 0.4);
        EXPECT_NEAR(m.captured(3).toDouble(), t.carrington, 0.4);
        const QString off = pointAt({3.5, 3.5});
        EXPECT_TRUE(off.startsWith("x : 4 , y : 4 , I : ")) << off.toStdString();
        EXPECT_FALSE(off.contains("lat"));
    }
}

// A full-disk picture as the archive's, solar north up: a disk of radius 300 with a dark mark of
// 7 x 7 pixels 12 pixels inside the limb at the north pole.
static QByteArray gongJpeg(const std::string& path) {
    cv::Mat m(700, 720, CV_8U, cv::Scalar(10));
    cv::circle(m, {362, 346}, 300, cv::Scalar(190), -1);
    m(cv::Rect(362 - 3, 346 - 300 + 12 - 3, 7, 7)).setTo(0);
    pel::write_jpeg(path, m);
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// The GONG image nearest the observation is fetched into the cache and shown over the open disk
// at its scale, turned by P and flipped as the picture (its north pole mark where the grid puts
// the pole of a disk seen edge-on); the blink button goes back and forth; a second look-up takes
// the cached file; a file that is no JPEG is refused with a line and kept nowhere.
TEST_F(GridTabTest, GongImageFetchedIntoTheCacheAndBlinked) {
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(dir.file("cache")));
    PageServer server;
    const QString day = "/HA/hag/202609/20260908/";
    server.body = listing("<a href=\"20260908140934Ch.jpg\">x</a>\n<a href=\"20260908000014Bh.jpg\">x</a>");
    server.byPath[day + "20260908140934Ch.jpg"] = gongJpeg(dir.file("gong.jpg"));
    server.byPath[day + "20260908000014Bh.jpg"] = "<html>not an image</html>";
    start(server.host());
    const std::string file = demo("_sun_0908_141505_recon.fits");
    const auto [size, disk] = demoDisk(file);
    openFile(file);
    click("grid_dg_btn");
    const cv::Mat flipped = view->image().clone();
    auto* blink = w<QPushButton>("grid_gong_blink_btn");
    EXPECT_FALSE(blink->isEnabled());
    click("grid_gong_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->gongPending() && blink->isChecked(); }, 10000));
    EXPECT_TRUE(opened.isEmpty());
    const std::string cached = QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString() +
                               "/gong/20260908140934Ch.jpg";
    EXPECT_TRUE(consoleHas(QString::fromUtf8("GONG : image montrée à l'échelle du disque ouvert : ") +
                           QString::fromStdString(cached)));
    EXPECT_TRUE(std::filesystem::is_regular_file(cached));
    // The mark where the grid puts the pole, P of the field, the picture flipped left-right.
    const cv::Mat shown = view->image();
    ASSERT_EQ(shown.size(), size);
    cv::Mat mark;
    cv::compare(shown, 20000, mark, cv::CMP_LT);
    cv::Mat inside = cv::Mat::zeros(size, CV_8U);
    const pel::grid::Mirror lr{true, false};
    const cv::Point2d c = lr.apply({disk.xc, disk.yc}, size);
    cv::circle(inside, {cvRound(c.x - 0.5), cvRound(c.y - 0.5)}, cvRound(disk.r - 3), cv::Scalar(255), -1);
    mark &= inside;
    const cv::Moments mo = cv::moments(mark, true);
    ASSERT_GT(mo.m00, 10);
    const double p = pel::grid::angle_value(w<QLineEdit>("grid_angP_text")->text().toStdString()) * std::numbers::pi / 180;
    const double k = 1 - 12.5 / 300;
    const cv::Point2d pole = lr.apply(pel::grid::project(disk, std::asin(k), 0, p, 0), size);
    EXPECT_NEAR(mo.m10 / mo.m00 + 0.5, pole.x, 1.5);
    EXPECT_NEAR(mo.m01 / mo.m00 + 0.5, pole.y, 1.5);
    // Blink back to the picture, and again to GONG.
    blink->click();
    EXPECT_TRUE(same(view->image(), flipped));
    blink->click();
    EXPECT_TRUE(same(view->image(), shown));
    // Any other action starts from the open picture.
    click("grid_hb_btn");
    EXPECT_FALSE(blink->isChecked());
    cv::Mat both;
    cv::flip(flipped, both, 0);
    EXPECT_TRUE(same(view->image(), both));
    // Again: the listing is asked, the image taken from the cache.
    const auto asked = server.paths.size();
    click("grid_gong_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->gongPending() && blink->isChecked(); }, 10000));
    EXPECT_EQ(server.paths.size(), asked + 1);
    EXPECT_EQ(server.paths.back(), day);
    // A file that is not a JPEG.
    blink->click();
    w<QLineEdit>("grid_date_text")->setText("2026-09-08T00:10");
    click("grid_gong_btn");
    EXPECT_TRUE(consoleHas("GONG : image non lisible : "));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tab->gongPending(); }, 5000));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(cached).parent_path() / "20260908000014Bh.jpg"));
    EXPECT_FALSE(blink->isChecked());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(cached).parent_path()),
                            std::filesystem::directory_iterator()),
              1);
    qunsetenv("XDG_CACHE_HOME");
}

TEST_F(GridTabTest, GongLookUpOpensTheImageNearestTheObservation) {
    PageServer server;
    server.body = listing("<tr><td><a href=\"20260907000014Bh.jpg\">20260907000014Bh.jpg</a></td></tr>\n"
                          "<tr><td><a href=\"20260907234134Th.jpg\">20260907234134Th.jpg</a></td></tr>\n"
                          "<tr><td><a href=\"20260908000014Bh.jpg\">20260908000014Bh.jpg</a></td></tr>");
    start(server.host());
    w<QCheckBox>("grid_gong_browser_checkbox")->setChecked(true);
    // An empty date asks nothing.
    click("grid_gong_btn");
    openFile(demo("_sun_0908_141505_recon.fits"));
    // A date typed by hand is what the look-up uses; a blank may replace the T.
    w<QLineEdit>("grid_date_text")->setText("2026-09-07 23:59:00");
    click("grid_gong_btn");
    // The click returns at once: the window goes on while the page comes.
    EXPECT_TRUE(tab->gongPending());
    EXPECT_FALSE(w<QPushButton>("grid_gong_btn")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000));
    const QString listingUrl = server.host() + "/HA/hag/202609/20260907/";
    EXPECT_EQ(opened, QStringList{listingUrl + "20260908000014Bh.jpg"});  // 1 min after; the other 17 before
    EXPECT_EQ(server.paths, QStringList{"/HA/hag/202609/20260907/"});
    EXPECT_TRUE(w<QPushButton>("grid_gong_btn")->isEnabled());
    EXPECT_TRUE(consoleHas("GONG : image la plus proche de l'observation, à 1 min : " + listingUrl + "20260908000014Bh.jpg"));
}

TEST_F(GridTabTest, GongFailuresOpenNothingAndSayWhy) {
    PageServer server;
    start(server.host());
    openFile(demo("_sun_0908_141505_recon.fits"));
    struct Case {
        int status;
        std::string body;
        QString line;
    };
    const Case cases[] = {
        {404, "<html>not found</html>", "GONG : réponse HTTP 404 pour " + server.host() + "/HA/hag/202609/20260908/"},
        {200, "short\npage\n", "GONG : aucune image dans la liste du jour"},
        {200, listing("<p>no link</p>"), "GONG : aucune image dans la liste du jour"},
        {200, listing("<a href=\"https://evil.example/20260908000014Bh.jpg\">"), "GONG : aucune image dans la liste du jour"},
        {200, listing("<a href=\"../../../20260908000014Bh.jpg\">"), "GONG : aucune image dans la liste du jour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        server.status = c.status;
        server.body = c.body;
        click("grid_gong_btn");
        EXPECT_TRUE(consoleHas(c.line));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tab->gongPending(); }, 5000));
    }
    EXPECT_TRUE(opened.isEmpty());
    // A date that cannot make an address asks nothing.
    w<QLineEdit>("grid_date_text")->setText("hier");
    click("grid_gong_btn");
    EXPECT_TRUE(consoleHas("GONG : date non valable : hier"));
    EXPECT_EQ(server.paths.size(), static_cast<qsizetype>(std::size(cases)));
}

TEST_F(GridTabTest, HostileHostSettingIsRefused) {
    start(QStringLiteral("http://evil.example"));
    openFile(demo("_sun_0908_141505_recon.fits"));
    click("grid_gong_btn");
    EXPECT_TRUE(consoleHas("GONG : hôte non valable : http://evil.example"));
    EXPECT_FALSE(tab->gongPending());
}

TEST(GongLookup, SilentServerEndsWithinTheTimeLimit) {
    guiApp();
    PageServer server;
    server.silent = true;
    QNetworkAccessManager manager;
    std::optional<pel::grid::GongOutcome> result;
    pel::grid::gong_lookup(
        manager, server.host().toStdString() + "/HA/hag/202401/20240101/", "2024-01-01",
        [&](const pel::grid::GongOutcome& o) { result = o; },
        300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok());
    EXPECT_EQ(result->error.rfind("GONG : pas de réponse du serveur en 0.3 s :", 0), 0u) << result->error;
}

// A server that sends a byte of the page every 100 ms never goes silent: the deadline is on the
// whole request.
TEST(GongLookup, TricklingServerEndsAtTheDeadline) {
    guiApp();
    PageServer server;
    server.trickle = true;
    QNetworkAccessManager manager;
    std::optional<pel::grid::GongOutcome> result;
    pel::grid::gong_lookup(
        manager, server.host().toStdString() + "/HA/hag/202401/20240101/", "2024-01-01",
        [&](const pel::grid::GongOutcome& o) { result = o; },
        800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 4000));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok());
    EXPECT_EQ(result->error.rfind("GONG : pas de réponse du serveur en 0.8 s :", 0), 0u) << result->error;
}

// The image is refused past its cap, and cut off at the deadline like the listing.
TEST(GongLookup, ImageOverTheCapOrTrickledIsRefused) {
    guiApp();
    PageServer server;
    server.body = std::string(pel::grid::kGongMaxImageBytes + 1, 'x');
    QNetworkAccessManager manager;
    std::optional<pel::grid::GongBytes> result;
    const std::string url = server.host().toStdString() + "/HA/hag/202401/20240101/20240101000014Bh.jpg";
    pel::grid::gong_fetch_image(manager, url, [&](const pel::grid::GongBytes& b) { result = b; }, 5000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 8000));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, std::string("GONG : image trop grande (plus de 10 Mo) : ") + url);
    EXPECT_TRUE(result->data.empty());
    result.reset();
    server.trickle = true;
    pel::grid::gong_fetch_image(manager, url, [&](const pel::grid::GongBytes& b) { result = b; }, 800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 4000));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error.rfind("GONG : pas de réponse du serveur en 0.8 s :", 0), 0u) << result->error;
}

TEST_F(GridTabTest, EnglishLines) {
    pel::app::installCatalogue("En");
    start(QStringLiteral("http://evil.example"));
    const std::string bare = dir.file("bare.fits");
    pel::save_fits_image(bare, cv::Mat(16, 16, CV_16UC1, cv::Scalar(5)));
    openFile(bare);
    w<QLineEdit>("grid_date_text")->setText("2024-01-01");
    click("grid_on_btn");
    EXPECT_TRUE(consoleHas("Keywords missing in the FITS header"));
    click("grid_gong_btn");
    EXPECT_TRUE(consoleHas("GONG: host not valid: http://evil.example"));
}

// What makes the window quick to use, in the real window: stepping through images and frames
// from the keyboard, files dropped onto a tab, automatic levels from percentiles, the reset of
// the window's layout, the working folder in the file manager, and buttons that say what they
// write.
#include <QAction>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <opencv2/core.hpp>

#include "stack/stack_tab.h"
#include "core/image_io.h"
#include "gui/gui_fixture.h"
#include "ser/ser_fixtures.h"
#include "ser/ser_tab.h"
#include "widgets/image_view.h"

using namespace pel::testing;
using pel::ImageView;

namespace {

// Receives the addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

class ConvenienceTest : public GuiTest {
protected:
    void SetUp() override { open(); }

    void showTab(const QString& title) {
        auto* tabs = w<QTabWidget>("tab_main");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == title) tabs->setCurrentIndex(i);
    }
    // A grey 16-bit image of 40 x 30 filled with `value`.
    std::string grey(const std::string& name, int value) {
        const std::string path = dir.file(name);
        pel::write_image(path, cv::Mat(30, 40, CV_16U, cv::Scalar(value)));
        return path;
    }
    std::string recording(const std::string& name, std::uint32_t frames) {
        SerBytes b;
        b.width = 8, b.height = 4, b.depth = 16, b.count = frames;
        return writeBytes(dir.file(name), serFile(b));
    }
    static void key(QWidget* target, Qt::Key k) { QTest::keyClick(target, k); }
    static QGraphicsView* canvas(ImageView* v) { return v->findChild<QGraphicsView*>(); }
    // The value shown at the centre of a view's picture.
    static int shownValue(ImageView* v) { return v->image().at<std::uint16_t>(v->image().rows / 2, v->image().cols / 2); }

    // Drags local files over `target` and drops them there, as a file manager does; false when
    // the drag was refused.
    static bool drop(QWidget* target, const QStringList& paths, QPoint at = {-1, -1}) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        if (at.x() < 0) at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }
    static QStringList qpaths(std::initializer_list<std::string> paths) {
        QStringList out;
        for (const std::string& p : paths) out << QString::fromStdString(p);
        return out;
    }
};

TEST_F(ConvenienceTest, KeysStepTheListsAndTheViewsTheyDrive) {
    const std::string a = grey("a_disk.png", 1000), b = grey("b_disk.png", 2000), c = grey("c_disk.png", 3000);
    dialogs->answerFiles(qpaths({a, b, c}));
    w<QPushButton>("stack_img_list_open")->click();
    waitForJobs();
    auto* thumbs = w<QListWidget>("stack_img_list_view");
    auto* names = w<QListWidget>("stack_list");
    auto* view = w<ImageView>("stack_image_view");
    ASSERT_EQ(thumbs->count(), 3);
    ASSERT_EQ(shownValue(view), 1000);

    // In the picture the keys step the list beside it, and the picture follows.
    struct Step {
        Qt::Key key;
        int row;
    };
    for (const Step s : {Step{Qt::Key_Right, 1}, Step{Qt::Key_End, 2}, Step{Qt::Key_Right, 2}, Step{Qt::Key_Home, 0},
                         Step{Qt::Key_Left, 0}, Step{Qt::Key_Down, 1}}) {
        key(canvas(view), s.key);
        EXPECT_EQ(thumbs->currentRow(), s.row) << s.key;
        EXPECT_EQ(shownValue(view), 1000 * (s.row + 1)) << s.key;
        EXPECT_EQ(names->currentRow(), s.row) << s.key;
    }
    // The list of names answers clicks, not its selection: a key there still shows the image.
    key(names, Qt::Key_End);
    EXPECT_EQ(thumbs->currentRow(), 2);
    EXPECT_EQ(shownValue(view), 3000);
    key(names, Qt::Key_Left);
    EXPECT_EQ(shownValue(view), 2000);
    key(thumbs, Qt::Key_Home);
    EXPECT_EQ(shownValue(view), 1000);
}

TEST_F(ConvenienceTest, KeysStepAndPlayTheFramesOfARecording) {
    showTab("SER");
    dialogs->answerFiles({QString::fromStdString(recording("sun.ser", 12))});
    w<QPushButton>("ser_open_btn")->click();
    auto* view = w<ImageView>("ser_view");
    auto* frameLabel = w<QLabel>("ser_frame_nb_lbl");
    ASSERT_EQ(view->frameCount(), 12);
    key(canvas(view), Qt::Key_Right);
    EXPECT_EQ(view->currentIndex(), 1);
    EXPECT_EQ(frameLabel->text(), "2");  // counted from 1
    key(canvas(view), Qt::Key_End);
    EXPECT_EQ(view->currentIndex(), 11);
    key(canvas(view), Qt::Key_Left);
    EXPECT_EQ(view->currentIndex(), 10);
    key(canvas(view), Qt::Key_Home);
    EXPECT_EQ(view->currentIndex(), 0);
    // Space plays at the play button's pace and pauses where it is.
    key(canvas(view), Qt::Key_Space);
    EXPECT_TRUE(view->isPlaying());
    EXPECT_EQ(view->playbackFps(), pel::ser::SerTab::kPlayFps);
    EXPECT_TRUE(QTest::qWaitFor([view] { return view->currentIndex() >= 2; }, 5000));
    key(canvas(view), Qt::Key_Space);
    EXPECT_FALSE(view->isPlaying());
    const int at = view->currentIndex();
    // Stopped means no frame is due any more: whatever was queued is delivered, and the frame
    // stays.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isPlaying());
    EXPECT_EQ(view->currentIndex(), at);
}

TEST_F(ConvenienceTest, FilesDroppedOnATabOpenAsItsOpenButtonWould) {
    const std::string a = grey("a_disk.png", 1000), b = grey("b_disk.png", 2000);
    const std::string notes = dir.file("notes.txt");
    writeBytes(notes, "not an image\n");
    showTab("Stack");
    EXPECT_TRUE(drop(w<QWidget>("tab_stack"), qpaths({a, b, notes})));
    EXPECT_EQ(window->findChild<pel::stack::StackTab*>()->file_list().paths, (std::vector<std::string>{a, b}));
    EXPECT_EQ(window->findChild<pel::stack::StackTab*>()->file_list().folder, dir.path().string());
    EXPECT_EQ(window->state().working_dir, dir.path().string());
    EXPECT_EQ(w<QListWidget>("stack_img_list_view")->count(), 2);
    EXPECT_TRUE(console().contains("Fichier non accepté par cet onglet : " + QString::fromStdString(notes)));
    EXPECT_TRUE(dialogs->calls.empty());  // no dialog was shown

    // The SER tab takes recordings only; the image is refused with its line and opens nothing.
    showTab("SER");
    QWidget* serPanel = w<QWidget>("panel_ser");
    EXPECT_TRUE(drop(serPanel, qpaths({a})));
    EXPECT_TRUE(console().contains("Fichier non accepté par cet onglet : " + QString::fromStdString(a)));
    EXPECT_EQ(w<ImageView>("ser_view")->frameCount(), 0);
    EXPECT_TRUE(drop(w<QWidget>("tab_ser"), qpaths({recording("scan.ser", 5)})));
    EXPECT_EQ(w<ImageView>("ser_view")->frameCount(), 5);

    // The magnetogram tab has a list per polarisation: drops go onto one of them.
    showTab("Magnet");
    EXPECT_FALSE(drop(w<QWidget>("tab_mag"), qpaths({a})));
    const std::string left = writeBytes(dir.file("gauche_b-1.fits"), "SIMPLE");
    auto* panel = w<QWidget>("panel_mag");
    auto* gauche = w<QListWidget>("mag_gauche_list");
    EXPECT_TRUE(drop(panel, qpaths({left}), gauche->mapTo(panel, gauche->rect().center())));
    EXPECT_EQ(w<QListWidget>("mag_gauche_list")->count(), 1);
    EXPECT_EQ(w<QListWidget>("mag_droite_list")->count(), 0);

    // Text dragged from elsewhere is the widget's own business.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QCoreApplication::sendEvent(w<QWidget>("tab_stack"), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(ConvenienceTest, PercentileLevelsKeepAHotPixelFromBlackeningTheImage) {
    // A disk of values 1000 to 2000 with one hot pixel at 65535.
    cv::Mat image(60, 80, CV_16U);
    for (int r = 0; r < image.rows; ++r)
        for (int c = 0; c < image.cols; ++c) image.at<std::uint16_t>(r, c) = static_cast<std::uint16_t>(1000 + 1000 * c / 79);
    image.at<std::uint16_t>(10, 10) = 65535;
    const std::string path = dir.file("hot.png");
    pel::write_image(path, image);
    showTab("Traitements");
    dialogs->answerFiles({QString::fromStdString(path)});
    w<QPushButton>("proc_open_btn")->click();
    auto* view = w<ImageView>("proc_view");
    auto meanGrey = [view] {
        const QImage shown = view->renderImage().convertToFormat(QImage::Format_Grayscale8);
        double sum = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) sum += shown.pixelColor(x, y).value();
        return sum / (shown.width() * shown.height());
    };
    EXPECT_EQ(view->levels(), (pel::view::Levels{1000, 65535}));
    EXPECT_LT(meanGrey(), 5);  // minimum and maximum: all but the hot pixel near black

    // 0.1 % / 99.9 % chosen in the view's menu (a right click in the picture).
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // A look at the menu as a user sees it, when asked for.
        if (const QByteArray shot = qgetenv("PELORIN_MENU_SCREENSHOT"); !shot.isEmpty()) menu->grab().save(shot);
        for (QAction* a : menu->actions())
            if (a->text().contains("99") && a->text().contains("9 %")) {
                menu->close();
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no percentile choice in the menu";
        menu->close();
    });
    QTest::mouseClick(canvas(view)->viewport(), Qt::RightButton, {}, canvas(view)->viewport()->rect().center());
    EXPECT_EQ(view->levelsTail(), 0.1);
    EXPECT_LT(view->levels().hi, 2001);
    EXPECT_GT(meanGrey(), 100);
    if (const QByteArray shot = qgetenv("PELORIN_LEVELS_SCREENSHOT"); !shot.isEmpty()) window->grab().save(shot);
    // The choice holds for every view, and for the next run.
    EXPECT_EQ(w<ImageView>("stack_image_view")->levelsTail(), 0.1);
    quit();
    EXPECT_NE(readFile(iniPath()).find("levels_percent: 0.1"), std::string::npos) << readFile(iniPath());
    open();
    EXPECT_EQ(w<ImageView>("ser_view")->levelsTail(), 0.1);
}

TEST_F(ConvenienceTest, LayoutResetGivesBackTheFirstStartLayoutAndSavesIt) {
    auto* console = w<QDockWidget>("dock_console");
    auto* panel = w<QDockWidget>("main_dock");
    const QSize firstStart = panel->size();
    const int firstConsole = console->height();
    window->resize(900, 600);
    console->setFloating(true);
    panel->hide();
    window->findChild<QAction*>("reset_layout_action")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(1280, 800); }, 5000)) << window->size().width();
    QTest::qWait(50);  // the sizes are given once more when the window system has resized it
    EXPECT_FALSE(console->isFloating());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(window->dockWidgetArea(console), Qt::RightDockWidgetArea);
    EXPECT_EQ(window->dockWidgetArea(panel), Qt::RightDockWidgetArea);
    EXPECT_GT(console->geometry().top(), panel->geometry().bottom());  // the console under the panel
    EXPECT_NEAR(panel->width(), firstStart.width(), 2);  // the first start's sizes
    EXPECT_NEAR(console->height(), firstConsole, 2);
    EXPECT_EQ(setting("MainWindow/windowState").toByteArray(), window->saveState());
    EXPECT_EQ(setting("MainWindow/geometry").toByteArray(), window->saveGeometry());
}

TEST_F(ConvenienceTest, WorkingFolderOpensInTheFileManagerWhenItExists) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    auto* action = window->findChild<QAction*>("open_working_dir_action");
    auto* menu = window->findChild<QMenu*>("window_menu");
    ASSERT_NE(action, nullptr);
    window->state().working_dir = dir.file("gone");
    emit menu->aboutToShow();
    EXPECT_FALSE(action->isEnabled());
    EXPECT_TRUE(action->toolTip().contains("n'existe pas"));
    window->state().working_dir = dir.path().string();
    emit menu->aboutToShow();
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.front(), QUrl::fromLocalFile(QString::fromStdString(dir.path().string())));
}

TEST_F(ConvenienceTest, EveryButtonSaysWhatItDoesAndWhatItWrites) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
        // Qt's own: dock title bars, the tab bar's scroll arrows.
        if (b->objectName().startsWith("qt_") || qobject_cast<QTabBar*>(b->parentWidget())) continue;
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString() << " " << b->text().toStdString();
    }
    for (const char* writer : {"stack_save_list_btn", "stack_flip_hb_btn", "run_app_btn", "select_flip_dg_btn",
                               "select_saveas_sel_list_btn", "run_mosa_btn", "anim_crop_btn", "anim_create_btn",
                               "mag_go_btn", "ser_trim_save_btn", "proc_saveas_btn", "grid_saveas_btn", "Exit"}) {
        const QString tip = w<QPushButton>(writer)->toolTip();
        EXPECT_TRUE(tip.contains("crit")) << writer << ": " << tip.toStdString();  // "Écrit", "réécrit"
        EXPECT_TRUE(tip.contains("dossier") || tip.contains("à sa place") || tip.contains("pelorin_ini.yaml"))
            << writer << ": " << tip.toStdString();
    }
}

#include "test_conveniences.moc"

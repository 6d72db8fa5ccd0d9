// The window's open and save actions against the hostile files pelorin-cli is tested with: each
// is fed through the scripted dialogs; the window must stay up, say what went wrong on its
// console, and leave every file that was there as it was, with no temporary file behind.
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "core/image_io.h"
#include "widgets/image_view.h"

#include "gui/gui_fixture.h"
#include "hostile/hostile_files.h"

using namespace pel::testing;
namespace fs = std::filesystem;

namespace {

struct Row {
    const char* tab;                     // tab title
    std::vector<const char*> buttons;    // pressed in turn, each answered by the next file
    std::vector<std::string> files;      // the dialogs' answers (names in the hostile folder)
    std::string said;                    // a console line must hold it
};

const std::string kLimit = "30000 x 30000 pixels (900 megapixels) exceed the limit of 300 megapixels";

const Row kRows[] = {
    {"Traitements", {"proc_open_btn"}, {"big30k.png"}, kLimit},
    {"Traitements", {"proc_open_btn"}, {"big_axes.fits"}, "big_axes.fits is truncated"},
    {"Traitements", {"proc_open_btn"}, {"absurd_header.png"}, "more than the file can hold"},
    {"Traitements", {"proc_open_btn"}, {"cut_jpeg_named.png"}, "Premature end of JPEG file"},
    {"Traitements", {"proc_open_btn"}, {"cut.png"}, "cut.png"},
    {"Traitements", {"proc_open_btn"}, {"idir.png"}, "it is a folder, not a file"},
    {"Traitements", {"proc_open_btn"}, {"nan.fits"}, "nan.fits: 3 NaN or infinite samples replaced by 0"},
    {"Traitements", {"proc_open_btn", "proc_saveas_btn"}, {"good.png", "locked.png"}, "the file is write-protected"},
    {"Traitements", {"proc_open_btn", "proc_saveas_btn"}, {"good.png", "odir.png"}, "a folder of that name is there"},
    {"SER", {"ser_open_btn"}, {"big_frames.ser"}, "big_frames.ser lies beyond the end of the file"},
    {"SER", {"ser_open_btn"}, {"short.ser"}, "SER file"},
    {"Stack", {"stack_img_list_open"}, {"big30k.png"}, kLimit},
    {"Stack", {"stack_img_list_open"}, {"cut_jpeg_named.png"}, "Premature end of JPEG file"},
    {"Traitements", {"proc_open_btn"}, {"cut.tif"}, "cut.tif:"},
    {"Traitements", {"proc_open_btn"}, {"huge_header.tif"}, "30000 x 30000 pixels announced, more than the file holds"},
    {"Traitements", {"proc_open_btn", "proc_saveas_btn"}, {"tiled.tif", "locked.png"}, "the file is write-protected"},
    {"Stack", {"stack_img_list_open"}, {"huge_header.tif"}, "more than the file holds"},
};

class HostileWindow : public GuiTest {
protected:
    void showTab(const QString& title) {
        auto* tabs = w<QTabWidget>("tab_main");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == title) tabs->setCurrentIndex(i);
        ASSERT_EQ(tabs->tabText(tabs->currentIndex()), title);
    }
};

TEST_F(HostileWindow, OpenActionsRefuseCleanly) {
    open();
    const std::string files = dir.file("in");
    fs::create_directory(files);
    write_hostile_files(files);
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.tab) + " " + row.files.back());
        const auto before = file_checksums(files);
        showTab(row.tab);
        const int consoleBefore = console().size();
        for (std::size_t i = 0; i < row.buttons.size(); ++i) {
            dialogs->answerFiles({QString::fromStdString((fs::path(files) / row.files[i]).string())});
            w<QPushButton>(row.buttons[i])->click();
            // The tab's inputs come back when its job (if any) has ended.
            EXPECT_TRUE(QTest::qWaitFor([&] { return w<QPushButton>(row.buttons[i])->isEnabled(); }, 60000));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return console().mid(consoleBefore).contains(QString::fromStdString(row.said)); }, 60000))
            << console().mid(consoleBefore).toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(temp_files_left(files), "");
        EXPECT_EQ(file_checksums(files), before);
    }
}

// The window's limit is the ini file's max_megapixels; a value that is not a number above 0 is
// said and the default kept.
TEST_F(HostileWindow, PixelLimitFromTheIniFile) {
    const struct {
        const char* value;
        const char* said;
        bool opened;
    } cases[] = {
        {"0.002", "64 x 64 pixels (0.0041 megapixels) exceed the limit of 0.002 megapixels", false},
        {"-3", "pelorin_ini.yaml: max_megapixels -3 is not a number above 0; the limit stays 300 megapixels", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::ofstream(iniPath()) << "working_dir: " << dir.path().string() << "\nlang: Fr\nmax_megapixels: " << c.value << "\n";
        open();
        showTab("Traitements");
        const cv::Mat disk(64, 64, CV_16U, cv::Scalar(30000));
        pel::write_image(dir.file("small.png"), disk);
        dialogs->answerFiles({QString::fromStdString(dir.file("small.png"))});
        w<QPushButton>("proc_open_btn")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return console().contains(c.said); }, 30000)) << console().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w<QPushButton>("proc_open_btn")->isEnabled(); }, 30000));
        EXPECT_EQ(w<pel::ImageView>("proc_view")->hasImage(), c.opened);
        quit();
    }
}

}  // namespace

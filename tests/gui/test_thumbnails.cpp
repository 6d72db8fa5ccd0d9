// The thumbnails of the stacking and mosaic lists are read as the tab's job: the click returns at
// once with every file named, the pictures follow, Stop ends the reading, and what cannot be read
// is named with the reader's reason.
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <opencv2/core.hpp>

#include <filesystem>

#include "app/job.h"
#include "core/image_io.h"
#include "gui_fixture.h"

using namespace pel::testing;
namespace fs = std::filesystem;

namespace {

struct ThumbnailTab {
    const char* page;
    const char* open;
    const char* list;
    const char* job;
};
const ThumbnailTab kTabs[] = {
    {"tab_stack", "stack_img_list_open", "stack_img_list_view", "stack_job"},
    {"tab_mosa", "mosa_img_open", "mosa_img_list_view", "mosa_job"},
};

class ThumbnailTest : public GuiTest {
protected:
    // `count` noisy 16-bit pictures (slow to decode: they hardly compress), their paths.
    QStringList noisyScans(int count, int side) {
        QStringList paths;
        cv::RNG rng(7);
        for (int i = 0; i < count; ++i) {
            cv::Mat picture(side, side, CV_16U);
            rng.fill(picture, cv::RNG::UNIFORM, 0, 65535);
            const std::string p = dir.file("scan_" + std::to_string(100 + i) + ".png");
            pel::write_image(p, picture);
            paths << QString::fromStdString(p);
        }
        return paths;
    }
    // Rows laid out one under the other, a picture never over its neighbour's name.
    static bool rowsApart(const QListWidget* list) {
        for (int i = 1; i < list->count(); ++i)
            if (list->visualItemRect(list->item(i)).top() <= list->visualItemRect(list->item(i - 1)).bottom()) return false;
        return true;
    }
    int withIcons(const QListWidget* list) const {
        int n = 0;
        for (int i = 0; i < list->count(); ++i) n += list->item(i)->icon().isNull() ? 0 : 1;
        return n;
    }
};

TEST_F(ThumbnailTest, ReadAsTheTabsJobAndStoppable) {
    open();
    const QStringList scans = noisyScans(16, 1200);
    for (const ThumbnailTab& tab : kTabs) {
        SCOPED_TRACE(tab.page);
        w<QTabWidget>("tab_main")->setCurrentWidget(w<QWidget>(tab.page));
        auto* list = w<QListWidget>(tab.list);
        auto* job = w<pel::app::TabJob>(tab.job);
        ASSERT_NE(job, nullptr);

        // The click returns with every file named and the reading going on.
        dialogs->answerFiles(scans);
        press(tab.open);
        EXPECT_TRUE(job->isRunning());
        EXPECT_EQ(list->count(), scans.size());
        EXPECT_FALSE(w<QPushButton>(tab.open)->isEnabled());
        waitForJobs();
        EXPECT_EQ(withIcons(list), scans.size());
        EXPECT_TRUE(rowsApart(list));
        EXPECT_TRUE(w<QPushButton>(tab.open)->isEnabled());

        // Stop asked at once: the reading ends early with its line, every file keeps its row.
        const int before = console().size();
        dialogs->answerFiles(scans);
        press(tab.open);
        job->stop();
        waitForJobs();
        EXPECT_TRUE(console().mid(before).contains("Lecture des vignettes arrêtée")) << console().mid(before).toStdString();
        EXPECT_EQ(list->count(), scans.size());
        EXPECT_LT(withIcons(list), scans.size());
    }
}

// Above the pixel limit or cut short: named with the reader's reason; the stacking list leaves
// the file out of its series, the mosaic keeps its row without a picture.
TEST_F(ThumbnailTest, UnreadableFilesNamedWithTheReason) {
    open();
    const QStringList scans = noisyScans(3, 64);
    fs::resize_file(scans[1].toStdString(), 200);
    for (const ThumbnailTab& tab : kTabs) {
        SCOPED_TRACE(tab.page);
        w<QTabWidget>("tab_main")->setCurrentWidget(w<QWidget>(tab.page));
        const int before = console().size();
        dialogs->answerFiles(scans);
        press(tab.open);
        waitForJobs();
        const QString said = console().mid(before);
        EXPECT_TRUE(said.contains(scans[1])) << said.toStdString();
        auto* list = w<QListWidget>(tab.list);
        const bool stack = std::string(tab.page) == "tab_stack";
        ASSERT_EQ(list->count(), stack ? 2 : 3);
        EXPECT_EQ(withIcons(list), 2);
    }
}

}  // namespace

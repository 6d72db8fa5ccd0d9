// Looks at the stacking tab as a user would: opens the demo series' disk images in the real
// window, stacks them with their contrast companions and saves pictures of the window along the
// way. Not a test; run it under a display:
//
//   build/pelorin-cli samples /tmp/demo_stack
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/gui_stack/stack_demo_shot /tmp/demo_stack/stack /tmp/shot
//
// writes /tmp/shot_open.png, /tmp/shot_running.png, /tmp/shot_run.png, /tmp/shot_protus.png and /tmp/shot_sharp.png.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <clocale>
#include <iostream>

#include "app/job.h"
#include "app/main_wnd_ui.h"

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

bool shoot(QWidget& window, const QString& path) {
    settle();
    const bool ok = window.grab().save(path);
    std::cout << (ok ? "wrote " : "cannot write ") << path.toStdString() << std::endl;
    return ok;
}

// Waits for the stacking tab's job (the thumbnails, the run) to end.
void waitForJob(QWidget& window) {
    auto* job = window.findChild<pel::app::TabJob*>("stack_job");
    if (!job || !job->isRunning()) return;
    QEventLoop loop;
    QObject::connect(job, &pel::app::TabJob::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void clickResult(QListWidget* results, const QString& suffix) {
    for (int r = 0; r < results->count(); ++r)
        if (results->item(r)->text().endsWith(suffix)) {
            results->setCurrentRow(r);
            emit results->itemClicked(results->item(r));
            return;
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: stack_demo_shot DEMO_STACK_FOLDER OUTPUT_PREFIX\n";
        return 2;
    }
    // The program's settings stay out of the user's: a private configuration folder.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle("fusion");

    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    QStringList disks;
    // ORVA's images (their names begin with "_"), not the corrected "st" files of an earlier run.
    for (const QString& n : folder.entryList({"_*_disk.png"}, QDir::Files, QDir::Name)) disks << folder.filePath(n);
    if (disks.isEmpty()) {
        std::cerr << "no _disk.png files in " << argv[1] << "\n";
        return 1;
    }

    pel::app::main_wnd_UI::Options options;
    options.dataDir = config.path();
    auto dialogs = std::make_unique<pel::app::ScriptedDialogs>();
    dialogs->answerFiles(disks, "Fichiers disk png (*_disk.png)");
    options.dialogs = std::move(dialogs);
    options.versionUrl = QString();  // no version check
    main_wnd_UI window(std::move(options));
    window.resize(1280, 800);
    window.show();
    window.findChild<QTabWidget*>("tab_main")->setCurrentWidget(window.findChild<QWidget*>("tab_stack"));
    settle();

    window.findChild<QPushButton*>("stack_img_list_open")->click();
    waitForJob(window);  // the thumbnails are read as the tab's job
    bool ok = shoot(window, prefix + "_open.png");

    window.findChild<QComboBox*>("stack_second_combo")->setCurrentText("Clahe");
    window.findChild<QPushButton*>("run_app_btn")->click();
    // The run is a job: a picture while it goes (bar and Stop button), then its end is waited for.
    ok = shoot(window, prefix + "_running.png") && ok;
    waitForJob(window);
    ok = shoot(window, prefix + "_run.png") && ok;

    auto* results = window.findChild<QListWidget*>("stack_list_result");
    clickResult(results, "_stack_protus.png");
    ok = shoot(window, prefix + "_protus.png") && ok;
    clickResult(results, "_stack_sharp.png");
    ok = shoot(window, prefix + "_sharp.png") && ok;
    window.close();
    return ok && results->count() == 7 ? 0 : 1;
}

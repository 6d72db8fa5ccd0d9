#include "app/application.h"

#include <QLabel>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <clocale>
#include <cstdio>
#include <exception>
#include <iostream>

#include "app/guard.h"
#include "app/main_wnd_ui.h"
#include "core/print.h"
#include "core/temp_files.h"

namespace pel::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        const QString line = Guard::errorLine(QStringLiteral("?"), QString::fromUtf8(e.what()));
        std::cerr << line.toStdString() << std::endl;
        pel::print(line.toStdString());
    } catch (...) {
        std::cerr << "?" << std::endl;
    }
    return false;
}

namespace {

// How long a start check waits for the window to reach the screen.
constexpr int kStartCheckMs = 30000;

// `pelorin --start-check`: checks that an installed program starts. Once the window is on the
// screen it prints one line, "shown:", its title, its version text and its tabs' titles (in the
// language of the catalogue), then leaves as the Exit button does (the ini file and the settings
// are written): exit status 0. A window not shown within kStartCheckMs ends the process with
// status 1.
void startCheck(main_wnd_UI& window) {
    auto* poll = new QTimer(&window);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
        poll->stop();
        const auto* label = window.findChild<QLabel*>(QStringLiteral("version_label"));
        QStringList tabs;
        if (const auto* tab = window.findChild<QTabWidget*>(QStringLiteral("tab_main")))
            for (int i = 0; i < tab->count(); ++i) tabs << tab->tabText(i);
        std::printf("shown: %s; %s; %s\n", qUtf8Printable(window.windowTitle()),
                    label ? qUtf8Printable(label->text()) : "no version", qUtf8Printable(tabs.join(", ")));
        std::fflush(stdout);
        window.exit_clicked();
    });
    poll->start();
    QTimer::singleShot(kStartCheckMs, &window, [] {
        std::fprintf(stderr, "pelorin: the window was not shown within %d s\n", kStartCheckMs / 1000);
        QCoreApplication::exit(1);
    });
}

}  // namespace

int runPelorin(int argc, char** argv) {
    // The stored language decides the catalogue before anything is built.
    const QString lang = storedLanguage();
    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    std::unique_ptr<Application> own;
    if (!app) {
        own = std::make_unique<Application>(argc, argv);
        app = own.get();
    }
    // Numbers are read and written with a dot whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    // A SIGINT, SIGTERM or file-size limit ending the program removes the file being written.
    install_temp_file_cleanup();
    QApplication::setStyle(QStringLiteral("fusion"));
    installCatalogue(lang);
    std::unique_ptr<main_wnd_UI> window;
    try {
        window = std::make_unique<main_wnd_UI>();
    } catch (const FormError&) {
        return -1;
    }
    window->show();
    if (QCoreApplication::arguments().contains(QStringLiteral("--start-check"))) startCheck(*window);
    const int status = app->exec();
    window.reset();
    return status;
}

}  // namespace pel::app

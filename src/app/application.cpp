#include "app/application.h"

#include <clocale>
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
    const int status = app->exec();
    window.reset();
    return status;
}

}  // namespace pel::app

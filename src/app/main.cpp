#include <QApplication>
#include <QMainWindow>
#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle("fusion");
    QMainWindow window;
    window.setWindowTitle("Pelorin");
    window.resize(1280, 800);
    window.show();
    return app.exec();
}

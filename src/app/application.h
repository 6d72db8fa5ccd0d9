#pragma once
// The application object and the start of the process.

#include <QApplication>

namespace pel::app {

// QApplication that never lets an exception end the program: one escaping an event handler
// is printed on the console and standard error, and the event loop goes on.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The whole start: language setting, application ("fusion" style, numbers read and written
// with a dot whatever the locale), catalogue, window, event loop. Returns the process status:
// the event loop's, or -1 when the form cannot be opened. With the argument --start-check the
// window quits by itself once shown, after printing a line that says so (checks an installation).
int runPelorin(int argc, char** argv);

}  // namespace pel::app

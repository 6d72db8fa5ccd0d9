#pragma once
// The one guard every handler runs in: an exception that escapes the handler is printed on
// the console and on standard error, a progress bar the handler showed is hidden again, and
// the window stays usable.

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace pel::app {

class Guard {
public:
    explicit Guard(QWidget* window) : window_(window) {}

    // Runs `handler`; returns false when it threw.
    bool run(const QString& handlerName, const std::function<void()>& handler) noexcept;

    // Connects a signal to a handler without arguments, run inside the guard.
    template <class Sender, class Signal, class Handler>
    QMetaObject::Connection connect(Sender* sender, Signal signal, const QString& handlerName, Handler handler) {
        return QObject::connect(sender, signal, contextObject(), [this, handlerName, handler] { run(handlerName, handler); });
    }

    // The text printed for an error of a handler.
    static QString errorLine(const QString& handlerName, const QString& what);

private:
    QObject* contextObject() const;
    QWidget* window_;
};

}  // namespace pel::app

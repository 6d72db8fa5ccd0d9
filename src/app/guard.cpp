#include "app/guard.h"

#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <exception>
#include <iostream>

#include "core/print.h"

namespace pel::app {

QObject* Guard::contextObject() const { return window_; }

QString Guard::errorLine(const QString& handlerName, const QString& what) {
    return QString::fromStdString(pel::tr("Erreur")) + " " + handlerName + " : " + what;
}

bool Guard::run(const QString& handlerName, const std::function<void()>& handler) noexcept {
    // Progress bars hidden now and shown by the handler are hidden again if it fails.
    QList<QPointer<QProgressBar>> hiddenBefore;
    if (window_)
        for (QProgressBar* bar : window_->findChildren<QProgressBar*>())
            if (bar->isHidden()) hiddenBefore << bar;
    QString what;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
        what = QStringLiteral("?");
    }
    const QString line = errorLine(handlerName, what);
    try {
        std::cerr << line.toStdString() << std::endl;
        pel::print(line.toStdString());
    } catch (...) {
    }
    for (const QPointer<QProgressBar>& bar : hiddenBefore)
        if (bar && !bar->isHidden()) bar->hide();
    // A wait cursor set by the handler must not outlive it.
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    return false;
}

}  // namespace pel::app

/*
 * Implements the look-ups and helpers behind TabContext and TabController. Widget look-up goes
 * through a name index built on first use and falls back to the window's own search. The
 * controller helpers wire buttons through the guard and run a callback whenever a tab page comes
 * to the front. They also build a tab's job with its progress bar and Stop button, and prepare
 * image views.
 */
#include "app/tab_context.h"

#include <QCoreApplication>
#include <QTimer>
#include <QTabWidget>
#include <QProgressBar>
#include <QPushButton>

#include <QStatusBar>

#include "app/ini_file.h"
#include "app/job.h"
#include "app/paths.h"
#include "widgets/image_view.h"

namespace pel::app {

QString translated(const char* source) { return QCoreApplication::translate("main_wnd_UI", source); }

QStatusBar* TabContext::statusBar() const { return window_->statusBar(); }

QObject* TabContext::indexed(const QString& name, const QMetaObject& kind) const {
    // The index is built once, from every named descendant at the first call; objects made later
    // are missing from it, and widget() then finds them by the window's own search.
    if (!indexedNames_) {
        indexedNames_ = true;
        for (QObject* o : window_->findChildren<QObject*>())
            if (!o->objectName().isEmpty()) names_[o->objectName()].append(o);
    }
    const auto it = names_.constFind(name);
    if (it == names_.constEnd()) return nullptr;
    QObject* found = nullptr;
    for (const QPointer<QObject>& o : *it) {
        // Deleted objects leave null pointers and are skipped; objects of another kind are
        // ignored, so a name shared by a label and a button still finds the button.
        if (!o || !o->metaObject()->inherits(&kind)) continue;
        if (found) return nullptr;  // several: the window's own search order decides
        found = o;
    }
    return found;
}

ImageView* TabContext::view(const char* objectName) const { return widget<ImageView>(objectName); }

QString TabContext::resourcePath(const QString& name) const {
    // An empty resourceDir_ means no test folder was set.
    return resourceDir_.isEmpty() ? resource_path(name) : resourceDir_ + "/" + name;
}

std::string TabContext::iniValue(const std::string& key, const std::string& fallback) const {
    return ini_ ? ini_->value(key, fallback) : fallback;
}

void TabController::button(const char* name, const char* handler, std::function<void()> fn) {
    ctx_.guard().connect(ctx_.widget<QPushButton>(name), &QPushButton::clicked, QString::fromLatin1(handler), std::move(fn));
}

void TabController::onShown(const char* pageName, std::function<void()> shown) {
    // A zero-delay timer runs shown once control returns to the event loop, after the current
    // construction has finished.
    QTimer::singleShot(0, this, shown);
    auto* tabs = ctx_.widget<QTabWidget>("tab_main");
    QWidget* page = ctx_.widget<QWidget>(pageName);
    connect(tabs, &QTabWidget::currentChanged, this, [tabs, page, shown] {
        if (tabs->currentWidget() == page) shown();
    });
}

TabJob* TabController::makeJob(const char* name, std::vector<QWidget*> inputs, QProgressBar* bar,
                               const char* stopName, const char* stoppedLine) {
    auto* job = new TabJob(ctx_.guard(), this);
    job->setObjectName(QString::fromLatin1(name));
    job->setInputs(std::move(inputs));
    if (bar) {
        // The bar starts hidden; from here the job holds it and its Stop button.
        bar->hide();
        job->setProgressBar(bar);
        if (stopName) job->setStopButton(addStopButton(bar, stopName));
    }
    if (stoppedLine) job->setStoppedLine(translated(stoppedLine));
    return job;
}

ImageView* TabController::setUpView(const char* name, bool buttons, bool dark) {
    ImageView* v = ctx_.view(name);
    v->hideButtons(!buttons);
    if (dark) v->setBackground(QColor(20, 20, 20));
    return v;
}

}  // namespace pel::app

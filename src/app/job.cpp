/*
 * One job at a time runs on a single-thread pool while the tab's inputs are disabled, its progress
 * bar shown and its stop button offered; the watcher's finished signal calls end(), which restores
 * the widgets and reports the outcome. The work reports progress through JobContext::progress,
 * whose signals are emitted on the worker thread and reach the bar queued. A stop or exception is
 * kept in a shared Outcome and handled on the window's thread: an error is rethrown inside the
 * Guard, a stop is printed, otherwise `done` runs inside the Guard. addProgressBar and
 * addStopButton create hidden widgets placed after an anchor in its layout.
 */
#include "app/job.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QGridLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include "app/guard.h"
#include "core/print.h"
#include "core/stop.h"

namespace pel::app {

Progress JobContext::progress() const {
    // Maximum is emitted first, since a QProgressBar ignores a value outside its current range.
    return [job = job_](int done, int total) {
        emit job->maximumChanged(total);
        emit job->valueChanged(done);
    };
}

TabJob::TabJob(Guard& guard, QObject* parent) : QObject(parent), guard_(guard) {
    // One thread: work of this job never overlaps, and start() also refuses while running.
    thread_.setMaxThreadCount(1);
    stoppedLine_ = QCoreApplication::translate("main_wnd_UI", "Travail arrêté");
    connect(&watcher_, &QFutureWatcher<void>::finished, this, &TabJob::end);
    // Signals emitted by the work on its thread arrive here queued.
    connect(this, &TabJob::maximumChanged, this, [this](int maximum) {
        if (bar_) bar_->setMaximum(maximum);
    });
    connect(this, &TabJob::valueChanged, this, [this](int value) {
        if (bar_) bar_->setValue(value);
    });
}

TabJob::~TabJob() {
    if (!running_) return;
    stopSource_.request_stop();
    // Disconnected so end() never runs on the object being destroyed; the wait then blocks until
    // the work returns.
    watcher_.disconnect(this);
    watcher_.waitForFinished();
}

void TabJob::setInputs(std::vector<QWidget*> inputs) {
    // Held as QPointer, so a widget deleted meanwhile is skipped.
    inputs_.assign(inputs.begin(), inputs.end());
}

void TabJob::setProgressBar(QProgressBar* bar) { bar_ = bar; }

void TabJob::setStopButton(QAbstractButton* button) {
    stopButton_ = button;
    if (!button) return;
    // Hidden until a job starts.
    button->hide();
    connect(button, &QAbstractButton::clicked, this, &TabJob::stop);
}

bool TabJob::start(const QString& handlerName, std::function<void(JobContext&)> work, std::function<void()> done) {
    // A second start while running changes nothing and returns false.
    if (running_) return false;
    running_ = true;
    handlerName_ = handlerName;
    done_ = std::move(done);
    // A fresh source for each job, since a stop once requested stays requested.
    stopSource_ = std::stop_source();
    outcome_ = std::make_shared<Outcome>();

    disabled_.clear();
    for (const QPointer<QWidget>& w : inputs_) {
        if (!w) continue;
        // Each widget's enabled state is remembered, so one already disabled stays disabled after
        // the job.
        disabled_.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
    }
    if (stopButton_) {
        stopButton_->setEnabled(true);
        stopButton_->show();
    }
    if (bar_) {
        bar_->setValue(0);  // from the job before: its Stop button is already back
        bar_->show();
    }
    emit started();

    JobContext context(this, stopSource_.get_token());
    std::shared_ptr<Outcome> outcome = outcome_;
    watcher_.setFuture(QtConcurrent::run(&thread_, [context, outcome, work = std::move(work)]() mutable {
        try {
            work(context);
        } catch (const Stopped&) {
            outcome->stopped = true;
        } catch (...) {
            outcome->error = std::current_exception();
        }
    }));
    return true;
}

void TabJob::stop() {
    if (!running_) return;
    stopSource_.request_stop();
    if (stopButton_) stopButton_->setEnabled(false);  // asked once; the job ends at its next step
}

void TabJob::end() {
    if (!running_) return;
    // Outcome and done are moved out and running_ cleared before reporting, so `done` may start
    // the next job safely.
    const std::shared_ptr<Outcome> outcome = std::move(outcome_);
    std::function<void()> done = std::move(done_);
    if (bar_) bar_->hide();
    if (stopButton_) stopButton_->hide();
    for (auto& [w, enabled] : disabled_)
        if (w) w->setEnabled(enabled);
    disabled_.clear();
    running_ = false;

    if (outcome->error) {
        const std::exception_ptr error = outcome->error;
        // Rethrown inside the guard so it is printed as this handler's error.
        guard_.run(handlerName_, [error] { std::rethrow_exception(error); });
    } else if (outcome->stopped) {
        pel::print(stoppedLine_.toStdString());
    } else if (done) {
        guard_.run(handlerName_, done);
    }
    emit finished();
}

namespace {

// Inserts `w` after `anchor` in `layout` or one of its nested layouts; false when not found.
bool insertAfter(QLayout* layout, QWidget* anchor, QWidget* w) {
    if (!layout) return false;
    const int index = layout->indexOf(anchor);
    if (index >= 0) {
        if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
            box->insertWidget(index + 1, w);
            return true;
        }
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            // In a grid, w goes on a new bottom row in the anchor's column and span: anchor at row
            // 2, column 1, span 2 in a 5-row grid gives row 5, column 1, span 2.
            grid->addWidget(w, grid->rowCount(), column, 1, columnSpan);
            return true;
        }
        // Other layouts simply append.
        layout->addWidget(w);
        return true;
    }
    // itemAt(i)->layout() is null for widget items, which the recursion answers with false.
    for (int i = 0; i < layout->count(); ++i)
        if (insertAfter(layout->itemAt(i)->layout(), anchor, w)) return true;
    return false;
}

}  // namespace

QProgressBar* addProgressBar(QWidget* anchor, const char* objectName, bool keepRoom) {
    QWidget* parent = anchor->parentWidget();
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(objectName));
    if (keepRoom) {
        QSizePolicy policy = bar->sizePolicy();
        // Keeps the bar's room while hidden, so the layout does not move when it shows.
        policy.setRetainSizeWhenHidden(true);
        bar->setSizePolicy(policy);
    }
    bar->hide();
    if (parent) insertAfter(parent->layout(), anchor, bar);
    return bar;
}

QPushButton* addStopButton(QWidget* anchor, const char* objectName) {
    QWidget* parent = anchor->parentWidget();
    auto* button = new QPushButton(QCoreApplication::translate("main_wnd_UI", "Arrêter"), parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(QCoreApplication::translate(
        "main_wnd_UI", "Arrête le travail en cours ; aucun fichier à moitié écrit ne reste"));
    button->hide();
    // Without a layout place the button is positioned at the anchor's bottom-left corner.
    if (!parent || !insertAfter(parent->layout(), anchor, button)) button->move(anchor->geometry().bottomLeft());
    return button;
}

}  // namespace pel::app

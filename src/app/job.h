#pragma once
// The window's one small job facility: long work (a stack, a quality listing, a trim of a big
// recording) runs off the window's thread, so that the other tabs, the views, zoom and pan keep
// working meanwhile.
//
// Each tab that has long work owns one TabJob (TabController::makeJob) and tells it which of its
// widgets would change the job's inputs or results (disabled while it runs), its progress bar and
// its Stop button:
//
//     job_ = makeJob("stack_job", {openButton, runButton, ...}, progressBar, "stack_stop_btn",
//                    QT_TRANSLATE_NOOP("main_wnd_UI", "Empilement arrêté"));
//
//     // in the handler: copy the inputs, start, return at once
//     auto result = std::make_shared<StackResult>();
//     job_->start("run_stack_clicked", [files, options, result](app::JobContext& job) {
//         *result = run_stack(files, options, job.progress(), job.stop());  // on the job's thread
//     }, [this, result] { showResults(*result); });                           // on the window's thread
//
// The work must not touch widgets. What it prints goes to the console through the print sink
// (safe from any thread, shown at once); its progress reaches the bar by queued signals. Stop
// asks the work to end at its next step: it throws pel::Stopped (core/stop.h), having removed
// what it had half written, and the job prints its stop line. An exception of the work is
// printed as an error of its handler (guard.h), and the tab's widgets come back.

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include "core/progress.h"

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

class QAbstractButton;
class QProgressBar;
class QPushButton;
class QWidget;

namespace pel::app {

class Guard;
class TabJob;

// What the work of a job sees, on the job's thread.
class JobContext {
public:
    JobContext(TabJob* job, std::stop_token stop) : job_(job), stop_(std::move(stop)) {}
    const std::stop_token& stop() const { return stop_; }
    // Progress of the work (steps done, steps in all), shown by the tab's bar (or dialog).
    Progress progress() const;

private:
    TabJob* job_;
    std::stop_token stop_;
};

class TabJob : public QObject {
    Q_OBJECT
public:
    TabJob(Guard& guard, QObject* parent);
    // A job still running is asked to stop and waited for.
    ~TabJob() override;

    // Widgets disabled while a job runs (each gets its former state back after).
    void setInputs(std::vector<QWidget*> inputs);
    // A bar shown at the start of a job and hidden at its end (optional).
    void setProgressBar(QProgressBar* bar);
    // A button shown while a job runs; a click stops it (optional).
    void setStopButton(QAbstractButton* button);
    // The line printed when a job stops on request (the default names no job).
    void setStoppedLine(QString line) { stoppedLine_ = std::move(line); }

    // Starts `work` on the job's thread and returns at once; `done` runs on the window's thread
    // after the work ended normally, inside the guard under `handlerName`. Refused (false) while
    // a job runs.
    bool start(const QString& handlerName, std::function<void(JobContext&)> work, std::function<void()> done = {});
    bool isRunning() const { return running_; }
    // Work the user started and can stop (it has a Stop button): closing the window asks first.
    bool stoppable() const { return !stopButton_.isNull(); }
    // Asks the running job to stop at its next step.
    void stop();

signals:
    void started();
    void maximumChanged(int maximum);
    void valueChanged(int value);
    // The job ended (done, stopped or failed) and the tab's widgets are back.
    void finished();

private:
    friend class JobContext;
    struct Outcome {
        bool stopped = false;
        std::exception_ptr error;
    };
    void end();

    Guard& guard_;
    QThreadPool thread_;  // the job's own thread, apart from the pools the maths use
    QFutureWatcher<void> watcher_;
    std::vector<QPointer<QWidget>> inputs_;
    std::vector<std::pair<QPointer<QWidget>, bool>> disabled_;  // widget, enabled before the job
    QPointer<QProgressBar> bar_;
    QPointer<QAbstractButton> stopButton_;
    QString stoppedLine_;
    bool running_ = false;
    QString handlerName_;
    std::stop_source stopSource_;
    std::shared_ptr<Outcome> outcome_;
    std::function<void()> done_;
};

// Makes a hidden Stop ("Arrêter") button named `objectName` and puts it right after `anchor` in
// the layout that holds it (beside a progress bar, under a button).
QPushButton* addStopButton(QWidget* anchor, const char* objectName);

// Makes a hidden progress bar named `objectName` and puts it right after `anchor` in the layout
// that holds it; with `keepRoom` its place stays reserved while it is hidden, so that the panel
// neither grows a scroll bar nor moves its buttons when a job starts.
QProgressBar* addProgressBar(QWidget* anchor, const char* objectName, bool keepRoom);

}  // namespace pel::app

#include "app/console.h"

#include <QMetaObject>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>

#include <cstdio>
#include <mutex>

namespace pel::app {

struct ConsoleSink::Pending {
    QPointer<QTextEdit> edit;
    std::mutex mutex;
    QString text;          // printed, not yet inserted
    bool queued = false;   // an insertion is on its way to the widget's thread

    // On the widget's thread: inserts what is pending at the end of the console.
    void insert() {
        QString now;
        {
            std::lock_guard lock(mutex);
            now.swap(text);
            queued = false;
        }
        if (!edit || now.isEmpty()) return;
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
        edit->insertPlainText(now);
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    }
};

ConsoleSink::ConsoleSink(QTextEdit* edit) : pending_(std::make_shared<Pending>()) {
    pending_->edit = edit;
    out_ = setPrintSink([this](std::string_view text) { write(text); });
}

ConsoleSink::~ConsoleSink() { setPrintSink(std::move(out_)); }

void ConsoleSink::write(std::string_view message) {
    if (out_) {
        out_(message);
    } else {
        std::fwrite(message.data(), 1, message.size(), stdout);
    }
    QTextEdit* edit = pending_->edit;
    if (!edit) return;
    const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    bool post = false;
    {
        std::lock_guard lock(pending_->mutex);
        pending_->text += text;
        if (!pending_->queued) post = pending_->queued = true;
    }
    if (QThread::currentThread() == edit->thread()) {
        // Lines queued by a job before this one go in first.
        pending_->insert();
        return;
    }
    if (post) {
        std::shared_ptr<Pending> pending = pending_;
        QMetaObject::invokeMethod(edit, [pending] { pending->insert(); }, Qt::QueuedConnection);
    }
}

void ConsoleSink::flush() { std::fflush(stdout); }

}  // namespace pel::app

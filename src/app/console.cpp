#include "app/console.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>

#include <cstdio>

namespace pel::app {

namespace {
// Repaint the console at most this often while a handler prints many lines (ms).
constexpr qint64 kPaintInterval = 40;
}  // namespace

ConsoleSink::ConsoleSink(QTextEdit* edit) : textEdit_(edit) {
    sincePaint_.start();
    out_ = setPrintSink([this](std::string_view text) { write(text); });
}

ConsoleSink::~ConsoleSink() { setPrintSink(std::move(out_)); }

void ConsoleSink::write(std::string_view message) {
    if (out_) {
        out_(message);
    } else {
        std::fwrite(message.data(), 1, message.size(), stdout);
    }
    if (!textEdit_) return;
    const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    if (QThread::currentThread() != textEdit_->thread()) {
        // A worker thread printed: the widget is only touched from its own thread.
        QPointer<QTextEdit> edit = textEdit_;
        QMetaObject::invokeMethod(textEdit_, [this, edit, text] { if (edit) insert(text); }, Qt::QueuedConnection);
        return;
    }
    insert(text);
}

void ConsoleSink::insert(const QString& text) {
    QTextCursor cursor = textEdit_->textCursor();
    cursor.movePosition(QTextCursor::End);
    textEdit_->setTextCursor(cursor);
    textEdit_->insertPlainText(text);
    textEdit_->verticalScrollBar()->setValue(textEdit_->verticalScrollBar()->maximum());
    // Let the line show now, even in the middle of a long computation; user input waits.
    if (!painting_ && textEdit_->isVisible() && sincePaint_.elapsed() >= kPaintInterval) {
        painting_ = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        painting_ = false;
        sincePaint_.restart();
    }
}

void ConsoleSink::flush() { std::fflush(stdout); }

}  // namespace pel::app

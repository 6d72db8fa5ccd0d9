#pragma once
// The console: every printed text goes to the output that was in force before (standard
// output) and to the end of the console text widget, as it comes (no line break added or
// removed). While a long handler runs, the console repaints as lines arrive.

#include <QElapsedTimer>
#include <QPointer>
#include <QTextEdit>

#include <string_view>

#include "core/print.h"

namespace pel::app {

class ConsoleSink {
public:
    // Installs itself as the print sink; the destructor puts the previous sink back.
    explicit ConsoleSink(QTextEdit* edit);
    ~ConsoleSink();
    ConsoleSink(const ConsoleSink&) = delete;
    ConsoleSink& operator=(const ConsoleSink&) = delete;

    void write(std::string_view message);
    void flush();

private:
    void insert(const QString& text);

    QPointer<QTextEdit> textEdit_;
    PrintSink out_;
    QElapsedTimer sincePaint_;
    bool painting_ = false;
};

}  // namespace pel::app

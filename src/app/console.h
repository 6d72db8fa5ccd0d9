#pragma once
// The console: every printed text goes to the output that was in force before (standard
// output) and to the end of the console text widget, as it comes (no line break added or
// removed). Text printed on the window's thread is inserted at once; text printed by a job on
// its own thread reaches the widget through a queued call, in the order it was printed.

#include <QPointer>
#include <QTextEdit>

#include <memory>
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

    // Safe from any thread.
    void write(std::string_view message);
    void flush();

    struct Pending;  // texts printed and not yet inserted, shared with the queued calls

private:
    PrintSink out_;
    std::shared_ptr<Pending> pending_;
};

}  // namespace pel::app

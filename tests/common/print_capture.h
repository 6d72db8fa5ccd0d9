/*
 * Sends everything printed through the print sink into one string while the object lives, and
 * hands it back as raw text, as lines, or through line and substring checks. The constructor
 * installs the capturing sink and the destructor puts back whichever sink was set before, so
 * captures that are destroyed in reverse order nest correctly.
 */
#pragma once
// Collects the lines the code under test prints.

#include <string>
#include <vector>

#include "core/print.h"

namespace pel::testing {

class PrintCapture {
public:
    PrintCapture() {
        // The lambda holds this, which is why copying is deleted: a copy would restore the
        // previous sink a second time.
        previous_ = setPrintSink([this](std::string_view t) { text_ += t; });
    }
    ~PrintCapture() { setPrintSink(previous_); }
    PrintCapture(const PrintCapture&) = delete;
    PrintCapture& operator=(const PrintCapture&) = delete;

    // A final newline ends the last line without adding an empty one, so "a\nb\n" and "a\nb" both
    // give {"a", "b"}, and empty text gives no lines.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < text_.size()) {
            const auto end = text_.find('\n', start);
            out.push_back(text_.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return out;
    }
    bool has(const std::string& line) const {
        for (const auto& l : lines())
            if (l == line) return true;
        return false;
    }
    bool contains(const std::string& part) const { return text_.find(part) != std::string::npos; }
    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    PrintSink previous_;
    std::string text_;
};

}  // namespace pel::testing

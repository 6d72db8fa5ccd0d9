#pragma once
// Shell wildcard patterns on file names, as the open dialogs' filters write them ("*_disk.png").

#include <QRegularExpression>
#include <string>

namespace pel {

// '*' any run of characters (dots, and a leading dot, included), '?' one character, "[...]" one of
// a set ("[!...]" none of it); case-sensitive; a backslash is an ordinary character.
class Wildcard {
public:
    explicit Wildcard(const std::string& pattern);
    bool matches(const std::string& name) const;

    // A pattern in which '*' is the only wildcard: '?' and '[' stand for themselves.
    static Wildcard starsOnly(const std::string& pattern);

private:
    QRegularExpression re_;
};

}  // namespace pel

#pragma once
// Where the program finds its read-only resources and its ini file.
//
// Resource directory, searched file by file in this order:
//   1. <executable dir>/../share/pelorin   (an installed program)
//   2. <executable dir>/resources          (the copy the build puts beside the binary)
//   3. the build tree's resources/ and then the source tree's (compiled in, so that tests and
//      a fresh build run from anywhere)
// The executable directory is that of the running binary, made absolute.

#include <QString>

namespace pel::app {

// Absolute path of `name` in the resource directory: the first candidate directory holding
// the file, or the path in the first existing candidate when none holds it.
QString resource_path(const QString& name);

// Absolute path of `name` in the executable directory.
QString data_path(const QString& name);

// The executable directory (absolute, no trailing separator).
QString executableDir();

// Where the ini file lives: `dataDirOverride` when not empty (tests), else the executable
// directory when it is writable, else the user's configuration folder of the program
// (an installed program cannot write beside its binary).
QString iniFilePath(const QString& dataDirOverride = QString());

}  // namespace pel::app

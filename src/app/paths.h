#pragma once
// Where the program finds its read-only resources and its ini file.
//
// Resource directory, searched file by file in this order:
//   1. <executable dir>/../share/pelorin   (an installed program; the command program of
//      pelorin-cli, installed in libexec/pelorin/, looks in ../../share/pelorin)
//   2. <executable dir>/resources          (the copy the build puts beside the binary)
//   3. the build tree's resources/ and then the source tree's (compiled in, so that tests and
//      a fresh build run from anywhere)
// The executable directory is that of the running binary, made absolute.

#include <QString>

namespace pel::app {

// Organisation and application of the persistent settings; the user's configuration folder of
// the program is named after them too.
inline constexpr const char* kSettingsOrganisation = "Brannick";
inline constexpr const char* kSettingsApplication = "pelorin";

// Absolute path of `name` in the resource directory: the first candidate directory holding
// the file, or the path in the first existing candidate when none holds it.
QString resource_path(const QString& name);

// Absolute path of `name` in the executable directory.
QString data_path(const QString& name);

// The executable directory (absolute, no trailing separator).
QString executableDir();

// True when the program runs from an installed prefix: its installed resource folder holds the
// form.
bool runsInstalled();

// Where the ini file lives: `dataDirOverride` when not empty (tests); for an installed program
// the user's configuration folder of the program (<config>/Brannick/pelorin, made when
// missing): bin/ is shared by every user, and usually not writable; otherwise the executable
// directory when it is writable, else that configuration folder.
QString iniFilePath(const QString& dataDirOverride = QString());

}  // namespace pel::app

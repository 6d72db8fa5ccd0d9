#pragma once
// The window's settings: their names and where the ini file lives. The program's read-only
// resources are found by core/program_files.h.

#include <QString>

#include "core/program_files.h"

namespace pel::app {

// Organisation and application of the persistent settings; the user's configuration folder of
// the program is named after them too.
inline constexpr const char* kSettingsOrganisation = "Brannick";
inline constexpr const char* kSettingsApplication = "pelorin";

// Where the ini file lives: `dataDirOverride` when not empty (tests); for an installed program
// the user's configuration folder of the program (<config>/Brannick/pelorin, made when
// missing): bin/ is shared by every user, and usually not writable; otherwise the executable's
// folder when it is writable, else that configuration folder.
QString iniFilePath(const QString& dataDirOverride = QString());

}  // namespace pel::app

#pragma once
// Where the program's own files are, found from where the program's libraries are, so that a
// build tree, an installed prefix, the tests and the benchmarks all find them the same way and
// nothing of the build machine is compiled in.
//
//   build tree   build/lib/libpelorin_base.so   plugins in build/lib, resources in build/resources
//   installed    P/lib/pelorin/libpelorin_base.so   plugins beside it, resources in P/share/pelorin
//
// The executable's own folder (where the window keeps its ini file in a build tree) is found here
// too.

#include <QString>

namespace pel {

// The folder of the program's libraries and plugins (absolute, no trailing separator).
QString library_dir();

// The folder of the running executable (absolute, no trailing separator).
QString executable_dir();

// The folder of the read-only resources (form, catalogue, icon, atlas): the installed one when
// the libraries are installed, else the build tree's copy.
QString resource_dir();

// Absolute path of `name` in the resource folder.
QString resource_path(const QString& name);

// True when the program runs from an installed prefix (the resources are in share/pelorin).
bool runs_installed();

}  // namespace pel

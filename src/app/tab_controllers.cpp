// The tab controllers, created once while the window is built, in the order the tools are
// wired: stacking, selection, mosaic, animation, spectral map, magnetogram, SER, processing,
// grid. A tool adds its controller here with one line, e.g.
//
//     #include "stack/stack_tab.h"
//     ...
//     addTab<pel::stack::StackTab>();
//
// (see app/tab_context.h for what a controller receives).
#include "app/main_wnd_ui.h"
#include "magnet/magnet_tab.h"
#include "select/select_tab.h"
#include "stack/stack_tab.h"
#include "proc/proc_tab.h"
#include "ser/ser_tab.h"

namespace pel::app {

void main_wnd_UI::createTabControllers() {
    // stacking
    addTab<pel::stack::StackTab>();
    // selection
    addTab<pel::select::SelectTab>();
    // mosaic
    // animation
    // spectral map
    // magnetogram
    addTab<pel::magnet::MagnetTab>();
    // SER
    addTab<pel::ser::SerTab>();
    // processing
    addTab<pel::proc::ProcTab>();
    // grid
}

}  // namespace pel::app

// The tab controllers, created once while the window is built, in the order the tools are
// wired: stacking, selection, mosaic, animation, spectral map, magnetogram, SER, processing,
// grid. A tool adds its controller here with one line, e.g.
//
//     #include "stack/stack_tab.h"
//     ...
//     addTab<pel::stack::StackTab>();
//
// (see app/tab_context.h for what a controller receives).
#include "anim/anim_tab.h"
#include "app/main_wnd_ui.h"
#include "grid/grid_tab.h"
#include "magnet/magnet_tab.h"
#include "mosaic/mosaic_tab.h"
#include "select/select_tab.h"
#include "specmap/specmap_tab.h"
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
    addTab<pel::mosaic::MosaicTab>();
    // animation
    addTab<pel::anim::AnimTab>();
    // spectral map
    addTab<pel::specmap::SpecmapTab>();
    // magnetogram
    addTab<pel::magnet::MagnetTab>();
    // SER
    addTab<pel::ser::SerTab>();
    // processing
    addTab<pel::proc::ProcTab>();
    // grid
    addTab<pel::grid::GridTab>();
}

}  // namespace pel::app

// pelorin: the desktop program.
#include "app/application.h"
#include "core/memory.h"

int main(int argc, char** argv) {
    pel::share_one_heap();
    return pel::app::runPelorin(argc, argv);
}

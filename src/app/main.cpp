// pelorin: the desktop program.
#include "app/application.h"

int main(int argc, char** argv) {
    return pel::app::runPelorin(argc, argv);
}

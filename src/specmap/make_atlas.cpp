// specmap_atlas DIR: draws the reference atlas of the solar spectrum into DIR:
// sun_spectre.png (grey, for matching), sun_spectre_annot_V2.png (colour, with line names) and
// sun_spectre_color.png (the colour strip of the visible range).
#include <cstdio>
#include <exception>
#include <string>

#include "core/file_names.h"
#include "core/image_io.h"
#include "specmap/atlas.h"
#include "specmap/atlas_images.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: specmap_atlas DIR\n");
        return 2;
    }
    try {
        using namespace pel::specmap;
        const std::string dir = argv[1];
        const auto lines = atlas_lines();
        const auto residual = atlas_residual(lines);
        const cv::Mat annotated = make_atlas_annotated(residual, lines);
        pel::write_image(pel::join_path(dir, "sun_spectre.png"), make_atlas_grey(residual));
        pel::write_image(pel::join_path(dir, "sun_spectre_annot_V2.png"), annotated);
        pel::write_image(pel::join_path(dir, "sun_spectre_color.png"), make_colour_strip(annotated));
        std::printf("%zu lines, %d rows from %.1f to %.1f nm at %.4f nm per row, written to %s\n", lines.size(),
                    kAtlasRows, kAtlasFirstNm, wavelength_of_row(kAtlasRows - 1), kAtlasNmPerRow, dir.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

#include "demo/demo_mosaic.h"

#include <cstdio>
#include <opencv2/core.hpp>

#include "core/file_names.h"
#include "core/fits_header.h"
#include "core/image_io.h"
#include "core/print.h"
#include "demo/demo_data.h"
#include "demo/sun_model.h"

namespace pel::demo {

std::string write_mosaic_demo(const std::string& dir) {
    const std::string d = make_demo_dir(dir, "mosaic");
    // The full disk is a square of w x w pixels around the Sun (radius r, a 100-pixel margin).
    // Three strips of h rows cover it from top to bottom, each starting `step` rows below the
    // one before, so that neighbours share h - step = 290 rows (a quarter of a strip; more than
    // the 280 rows a seven-level blend needs).
    const int w = 2600, h = 1060, step = 770;
    const double r = 1200;
    const double full = 52000;  // 16-bit value of the undisturbed disk centre
    SunModel sun(r, 20260614 + 7);
    const double exposure[] = {1.04, 1.0, 0.96};  // the sky changed a little between the scans
    for (int i = 0; i < 3; ++i) {
        const int top = i * step;  // first picture row of the strip in the full square
        // Disk centre in picture rows of the strip; in the square it sits on row w/2 - 1 from the
        // top, that is row w/2 counted from the bottom as ORVA counts them.
        const cv::Point2d centre(w / 2.0, w / 2.0 - 1 - top);
        cv::Mat img = sun.render({w, h}, centre) * exposure[i];
        const cv::Mat u16 = to_u16_scaled(img, full);
        const int cyFits = h - 1 - cvRound(centre.y);  // rows from the bottom of the picture: may lie outside the strip
        const int y1 = 0, y2 = h;                      // the whole strip was scanned
        char ser[64];
        std::snprintf(ser, sizeof ser, "mosa_1030%02d", 10 + i * 2);
        const std::string base = join_path(d, std::string("_") + ser);
        write_image(base + "_disk.png", u16);
        write_orva_log(base + "_log.txt", std::string(ser) + ".ser", w / 2, cyFits, static_cast<int>(r), y1, y2, 0, w,
                       "2026-06-14T10:30:" + std::to_string(10 + i * 2) + ".000");
        FitsHeader hdr;
        hdr.setInteger("CENTER_X", w / 2, "disk centre column");
        hdr.setInteger("CENTER_Y", cyFits, "disk centre row, from the bottom");
        hdr.setInteger("SOLAR_R", static_cast<int>(r), "disk radius");
        hdr.setInteger("ORVA_Y1", y1);
        hdr.setInteger("ORVA_Y2", y2);
        hdr.setInteger("ORVA_X1", 0);
        hdr.setInteger("ORVA_X2", w);
        cv::Mat stored;
        cv::flip(u16, stored, 0);  // FITS keeps the bottom row first
        save_fits_image(base + "_recon.fits", stored, hdr, 16);
    }
    print("demo :", d);
    return d;
}

}  // namespace pel::demo

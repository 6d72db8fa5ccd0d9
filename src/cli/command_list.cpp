// The commands of pelorin-cli as the program presents them: names, arguments, options and help.
// Their work lives in the command plugins (cmd_*.cpp), loaded once a command is asked for, so
// that help and usage errors are answered without loading the image libraries.

#include "cli/cli.h"

namespace pel::cli {

// The table is built on the first call only, because a function-local static is initialised once,
// and that initialisation is thread-safe. Every later call returns the same vector.
const std::vector<Command>& command_list() {
    // Each entry gives, in order, the name, a one-line summary, the usage line, the help text with
    // its own line breaks, and the options as name, value placeholder and description. The magnet
    // options add a fourth value, true. Only angles, grid and gong go further, adding a flag and a
    // plugin constant: kSolarPlugin for angles, kGridPlugin for grid and gong.
    static const std::vector<Command> list{
    {"angles",
     "P, B0, L0 and Carrington rotation of observation dates",
     "DATE...",
     "Prints one line per date: the date, P (position angle of the solar axis), B0 (heliographic\n"
    "latitude of the disk centre) and L0 (Carrington longitude of the disk centre), in degrees with\n"
    "two decimals, and the number of the Carrington rotation under way. DATE is UTC:\n"
    "YYYY-MM-DDThh:mm:ss (a blank may replace the T, seconds may have a fraction, the time may be\n"
    "hh:mm or left out for midnight). A date that cannot be read prints\n"
    "why and the exit status is 1.",
     {},
     false,
     kSolarPlugin},
    {"grid",
     "draw the heliographic grid over an ORVA FITS disk",
     "IN.fits OUT.png",
     "Draws the limb and the heliographic grid of the observation date over IN (a FITS disk with ORVA's\n"
    "CENTER_X, CENTER_Y and SOLAR_R) with the date, P, B0 and L0 in the corner, and writes it as a\n"
    "colour picture 800 pixels high to OUT (png or jpg), as the grid tab saves it. The date is\n"
    "DATE-OBS unless --date gives one, P that of the date unless --p gives one. The grid is drawn\n"
    "on the picture shown north up, east left (P counted eastward). --rotate turns the image by P\n"
    "about the disk centre first (clockwise for a positive P, as the tab's button: the north pole\n"
    "comes to the top); add --p-done to draw the upright grid (P = 0) on it.",
     {{"date", "D", "observation date (UTC), instead of DATE-OBS"},
     {"p", "DEG", "the position angle P to draw and turn by, instead of the date's"},
     {"labels", "", "latitude graduations at both ends of every parallel"},
     {"colour", "N", "0 yellow (default), 1 black lines with white texts, 2 white"},
     {"p-done", "", "the image is already turned by P: draw the grid with P = 0"},
     {"rotate", "", "turn the image by P about the disk centre before drawing"}},
     true,
     kGridPlugin},
    {"gong",
     "the GONG H-alpha image of a day: its address, or the image",
     "DATE [OUT.jpg]",
     "Prints the address of the GONG H-alpha archive's listing of the day of DATE, then fetches the\n"
    "listing (HTTPS, the whole request within 10 s) and prints the address of the image taken\n"
    "nearest DATE (UTC) and how many minutes from it, or why it cannot (exit status 1). With\n"
    "--fetch, then fetches that image (at most 10 MB, within 10 s) and writes it to OUT.jpg once it\n"
    "reads as a JPEG within the pixel limit, and prints OUT and its size. Never opens a browser.",
     {{"print-url", "", "print the addresses (DATE)"},
     {"fetch", "", "also fetch the image into OUT.jpg (DATE OUT.jpg)"},
     {"host", "H", "archive host, name[:port] (default gong2.nso.edu)"}},
     false,
     kGridPlugin},
    {"locate",
     "find a recorded spectrum in the solar atlas",
     "--pixel-size P [--flip] [--lines] SPECTRUM",
     "Reads SPECTRUM (PNG or JPEG, wavelength along the rows), averages the 200 columns about its\n"
                         "middle into a profile brought to the atlas's scale (a 4.8 micron camera on the reference\n"
                         "instrument) and finds it in the atlas by normalised cross-correlation. Prints one line:\n"
                         "the atlas rows of the match, the rows they span, their wavelengths (nm) and the correlation.\n"
                         "With --lines, then one line for each line of the atlas in the band: its wavelength (nm),\n"
                         "species and name, and the row of SPECTRUM (from its top) where it lies.",
     {{"pixel-size", "P", "pixel size of the camera, in microns (needed)"},
                          {"flip", "", "the spectrum runs the other way (red at the top)"},
                          {"lines", "", "list the atlas lines in the band and their rows in SPECTRUM"}}},
    {"magnet",
     "compute a longitudinal magnetogram from circular-polarisation scans",
     "--right FILE... --left FILE... [--clip LEVEL]",
     "Reads ORVA's FITS scans of the blue (b-) and red (r-) wings of the line through the right and\n"
    "the left circular polarisation, named <root>b-<k>.fits and <root>r-<k>.fits, k = 1..n. The\n"
    "names given must form complete b- and r- series around one root per polarisation; the series\n"
    "are then read as numbered 1..n from the files' folder. Cuts the same square about the disk\n"
    "out of every scan, averages the series and writes into DIR: mag_s.fits (V / I scaled by the\n"
    "intensity at the centre, -32767 outside the disk), mag_cont.fits (continuum), the four series\n"
    "means tmp_b+45.fits (right b-), tmp_r+45.fits (left b-), tmp_b-45.fits (right r-),\n"
    "tmp_r-45.fits (left r-), the 16-bit mag_s.png (magnetogram + 32767) and mag_cont.png, and\n"
    "mag_s_color.png: the magnetogram in colour, white for no field, red for positive and blue for\n"
    "negative field, full colour at LEVEL and beyond (--clip, in the units of mag_s.fits; by\n"
    "default the 99.5th percentile of |field| on the disk), the sky mid grey.",
     {{"right", "FILE", "the files of the right polarisation", true},
     {"left", "FILE", "the files of the left polarisation", true},
     {"workdir", "DIR", "where the results are written (default: the folder of the left files)"},
     {"clip", "LEVEL", "field shown in full colour in mag_s_color.png (default: 99.5th percentile on the disk)"}}},
    {"colorise",
     "colour a monochrome image after its spectral line",
     "LINE IN OUT",
     "Colours IN (png, fits or tif, one plane, 8 or 16 bit) with the tint of a spectral line and writes an\n"
    "8-bit colour image to OUT (format from its extension; .fits writes a FITS file).\n"
    "LINE: H-alpha, Calcium, \"H Beta\" (or \"H Béta\"), Pale, Sodium, Helium, Magnesium, or\n"
    "\"on\" to choose calcium, H-alpha or pale from the brightness of the disk.",
     {}},
    {"helium",
     "even out a helium-line disk row by row",
     "IN OUT",
     "Stretches IN (FITS data only), divides every row of the disk by its median, normalises the disk's\n"
    "level to the top of the range and blends the corrected disk into the stretched image with a\n"
    "15-pixel soft edge beyond the limb.\n"
    "Writes a 16-bit image to OUT. The disk radius comes from SOLAR_R (FITS) or ORVA's log in the\n"
    "working directory (PNG); the disk is taken as centred in the image.",
     {{"continuum", "", "add 0.8 of ORVA's continuum sum <base>_sum.fits, looked for in DIR/Complements, then in DIR"},
     {"limb", "", "also divide the disk by its own radial profile (limb darkening): flat in every direction"},
     {"workdir", "DIR", "working directory (default: the folder of IN)"}}},
    {"flatten",
     "flatten the disk column by column",
     "IN OUT",
     "Finds the disk of IN by Otsu's threshold, divides every column of the disk by its median and\n"
    "writes the 16-bit result to OUT; pixels outside the disk keep their values.",
     {{"limb", "", "also divide the disk by its own radial profile (limb darkening): flat in every direction"}}},
    {"crop",
     "crop an image to a centred rectangle",
     "W H IN OUT",
     "Keeps the W x H rectangle centred in IN (png, fits or tif) and writes it\n"
    "to OUT, the format from OUT's extension: .fits gives a 16-bit FITS file; .png and .tif a PNG or\n"
    "TIFF of the samples as read (8 or 16 bit from a PNG or TIFF, 16 bit from a FITS file); .jpg an\n"
    "8-bit JPEG (16-bit data scaled).",
     {}},
    {"quality",
     "print the sharpness index of images, optionally ranked best first",
     "FILE...",
     "Prints one line per file: its quality index (the spread of the Laplacian of the\n"
                         "median-filtered 400 x 400 centre window, in thousandths of the window's mean\n"
                         "brightness, two decimals; larger is sharper) and its name.\n"
                         "Files that cannot be measured (unreadable, or not png, jpg or fits) get -1, after a line\n"
                         "saying why. Exits 1 when no file could be measured.\n"
                         "The images are measured on all cores.",
     {{"sort", "", "rank the lines best first (-1 last; equal indices by name, descending)"}}},
    {"samples",
     "write the demo data set (ORVA-like outputs) into a folder",
     "DIR",
     "Writes a deterministic demo data set of ORVA-like outputs into DIR (created when missing):\n"
                         "  stack/    a series of _disk.png scans with logs, _clahe and _protus companions\n"
                         "  mosaic/   three overlapping strips of a large disk as 16-bit PNG with logs and as FITS with keywords\n"
                         "  grid/     FITS disks with DATE-OBS and the disk keywords, on three days (B0 near 0, < 0, > 0)\n"
                         "  helium/   a helium-line disk and its _sum.fits in Complements\n"
                         "  magnet/   right and left circular-polarisation scans of the blue and red wings of a line\n"
                         "            (droite_b-1.fits ... gauche_r-3.fits, ORVA keywords): a bipolar active region\n"
                         "  anim/     a dated series for the animation\n"
                         "  specmap/  a spectrum around H-alpha as a 2.9 micron pixel camera records it, for the spectral map\n"
                         "  ser/      a scan recording (SER) with its _raw.png in Complements\n"
                         "  processing/ disks for each automatic colour choice and a drifting disk to flatten",
     {}},
    {"sharpen",
     "sharpen an image (the unsharp mask of the stacking and processing tools)",
     "--level N IN OUT",
     "Sharpens IN (PNG, JPEG or FITS; grey or colour, 8 or 16 bit) with the program's unsharp mask\n"
                         "repeated N times (1 low, 2 medium, 3 high; 0 copies) and writes OUT with the same depth.\n"
                         "A FITS output keeps the input FITS header.",
     {{"level", "N", "how many times the mask is applied (needed)"}}},
    {"animate",
     "resample a series of images in time and write it as MP4 and GIF",
     "FILE...",
     "Reads the series (PNG, TIFF or FITS; one size, all grey or all colour; 8-bit brought to the\n"
     "16-bit scale), dates it from ORVA's logs or the DATE-OBS of FITS images without one (--dated;\n"
     "the series is then put in time order; an image without a time spaces it evenly, with a line)\n"
     "or spaces the images 10 s apart, and blends every pixel\n"
     "linearly in time into exactly the frames asked for, spaced by duration / N (with as many\n"
     "frames as images, the images themselves). Writes into the working folder (default: the first\n"
     "file's folder), after removing the frames of an earlier run:\n"
     "  fr<k>.png            frame k, 16-bit grey or colour\n"
     "  NAME.mp4             H.264 video of the frames' high bytes (yuv420p)\n"
     "  NAME.gif             the same frames, looping forever\n"
     "Exits 1 when the series cannot be animated (unreadable image, another size, colour among\n"
     "grey, a series of one date) or the video cannot be written.",
     {{"frames", "N", "number of frames asked for (default 10)"},
      {"fps", "F", "frames per second, 30 at most (default 10)"},
      {"scale", "S", "scale factor of the videos (default 1)"},
      {"name", "BASE", "base name of the videos (default animation)"},
      {"dated", "", "date the images from their ORVA logs"},
      {"roi", "X,Y,W,H",
       "even out the brightness of the frames to the brightest over this region (pixels: left "
       "column and top row from 0, width, height)"},
      {"register", "",
       "align every image on the first by its disk (limb fit, else ORVA's centre), refined by phase "
       "correlation to a fraction of a pixel; the shifts go to NAME_shifts.csv"},
      {"stamp", "",
       "write each frame's UTC date and time in its lower left corner (with --dated: from the logs, or "
       "DATE-OBS of a FITS image without a log)"},
      {"crf", "Q", "MP4 quality, 0 (lossless) to 51 (default 18: visually lossless)"},
      {"workdir", "DIR", "the working folder"}}},
    {"distortion",
     "measure the distortion of an image against a reference, patch by patch",
     "REF DEF",
     "Measures DEF against REF as the stacking run does: 32-pixel patches every 10 pixels, measured\n"
     "where the smallest reference value in the patch is at least T (default 1000 on the 16-bit\n"
     "scale, 3 for 8-bit images, 0 for scanning-instrument images named with \"halvik\").\n"
     "Prints one line per measured patch in grid order: centre x and y, dx and dy in pixels (the\n"
     "content at (x, y) of REF lies at (x - dx, y - dy) in DEF), then a summary line:\n"
     "  patches measured M skipped S median L max L   (L: displacement lengths in pixels)\n"
     "Exits 1 when an image cannot be read or too few patches were measured to interpolate a field.",
     {{"threshold", "T", "smallest reference value of a measured patch"},
      {"maps", "DIR",
       "also write DIR/dx_map.fits and DIR/dy_map.fits (32-bit float, REF's size, 0 outside the measured "
       "region) and DIR/corrected.png (DEF corrected, 16-bit)"}}},
    {"mosaic",
     "join partial scans of the disk into one full disk",
     "FILE...",
     "Joins two or more of ORVA's strips of one disk (all _disk.png with their logs, or all FITS\n"
     "with CENTER_X, CENTER_Y, SOLAR_R and the ORVA_ box keywords) by multiresolution blending\n"
     "and cuts a square around the disk. With B the first strip's name before its first dot and\n"
     "E the last one's (strips ordered by decreasing disk centre row), it writes into DIR:\n"
     "  B-E.fits                 the joined samples (FITS strips only)\n"
     "  B-E.png                  the mosaic, stretched to 16 bits\n"
     "  B-E_sharp.png, .fits     the sharpened mosaic (the FITS for grey strips only)\n"
     "Exits 1 when the strips cannot be read or overlap by 40 rows or less.",
     {{"sharp", "none|1|3", "sharpening of the copy (default 1; none writes no copy)"},
      {"register", "auto|off",
       "auto (default): each strip moved by the shift measured on its overlap with the one before (its logged place kept, with a line, when the overlap has too little structure); off: placed by the logged disk centres only"},
      {"workdir", "DIR", "where the mosaic is written (default: the folder of the first file)"}}},
    {"ser",
     "SER recordings: header and timestamps, trimming, extraction of frames",
     "info FILE | trim IN OUT FIRST LAST | extract --png|--fits FILE",
     "info     prints the thirteen header fields, the frame count and size, whether the file\n"
     "         ends with a trailer of timestamps (and the first and last of them), and how the\n"
     "         header disagrees with the file's size when it does.\n"
     "trim     writes frames FIRST to LAST (counted from 1, both included) of IN to OUT with\n"
     "         IN's header; LAST beyond the frame count is lowered to it, FIRST 0 raised to 1.\n"
     "         Only frames the file holds in full are written; a range without any (FIRST after\n"
     "         LAST, or beyond the end of the file) is refused and OUT is left as it was.\n"
     "         Samples are copied as stored (8-bit recordings stay 8-bit). OUT has no trailer.\n"
     "extract  writes every frame beside FILE as <name>0.png, <name>1.png ... (8-bit, the\n"
     "         brightest sample of each frame at 255) or as FITS <name>0.fit ... (samples as stored);\n"
     "         only the frames the file holds in full.\n\n"
     "A file whose pixel depth is not 1 to 16 bits is not a SER recording: refused. A file that\n"
     "cannot be written ends the command with exit code 1 and its name.",
     {{"png", "", "extract: write the frames as 8-bit PNG"}, {"fits", "", "extract: write the frames as FITS"}}},
    {"stack",
     "align a series of disk images on the first and average them",
     "FILE...",
     "Measures the distortion of every image against the first (32-pixel patches every 10 pixels),\n"
     "corrects it and averages the series. Writes into the working folder (default: the first\n"
     "file's folder), with R the root name (first name's root \"-\" last name's root):\n"
     "  st<name>                        every corrected input (and companion)\n"
     "  R_stack.fits/.png               the mean\n"
     "  R_stack_protus.fits/.png        the mean with the disk blacked out (needs ORVA's log)\n"
     "  R_stack_sharp.fits/.png         the sharpened mean\n"
     "  R_stack_second[_sharp].fits/.png  the companion series' mean and its sharpened version\n"
     "Exits 1 when the run stops (unreadable input, another size, too few bright patches...).",
     {{"plain", "", "add the images without aligning them"},
      {"second", "NAME",
       "also stack the companion series NAME (e.g. clahe, protus): for _x_disk.png the file _x*_NAME.png "
       "of the working folder, corrected with the same fields"},
      {"sharp", "1|3", "sharpening level of the sharpened results (default 3)"},
      {"workdir", "DIR", "the working folder"}}},
    };
    // The reference points to the static table, so it stays valid for the rest of the run and no
    // copy is made.
    return list;
}

}  // namespace pel::cli

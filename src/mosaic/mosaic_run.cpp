// The mosaic tab's run: preparation, assembly and the sharpened copy.

#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/output_batch.h"
#include "core/print.h"
#include "core/stop.h"
#include "mosaic/mosaic.h"
#include "stack/sharpen.h"

namespace pel {

MosaicResult run_mosaic(const std::vector<std::string>& file_list, const std::string& workDir, int sharpLevel,
                        const MosaicOptions& options, const Progress& progress, std::stop_token stop) {
    MosaicResult result;
    if (file_list.empty()) return result;
    MosaicFiles strips = prepare_files(file_list);
    if (strips.flag_error) {
        print(tr("Erreur lecture géométrie"));
        return result;
    }
    // Every file of the run is put in place together once the last is written: a run that fails
    // leaves the earlier mosaic whole.
    OutputBatch batch;
    MosaicOptions staged = options;
    staged.batch = &batch;
    result = create_mosa(workDir, std::move(strips), staged, progress, stop);
    if (result.status != MosaicStatus::Done) return result;
    // Success is said once the last file of the run is in place.
    const auto succeeded = [&] {
        try {
            batch.commit();
        } catch (const IoError& e) {
            print(e.what());
            result.status = MosaicStatus::Failed;
            return result;
        }
        print("");
        trad("Succès !!", "Success !!");
        if (result.fits) trad("Image fits : " + result.nom_base + ".fits", "Fits image : " + result.nom_base + ".fits");
        trad("Image png : " + result.nom_base + ".png", "Png image : " + result.nom_base + ".png");
        print("");
        return result;
    };
    if (sharpLevel <= 0) return succeeded();

    result.sharp = to_u16(sharpenImage(result.im, sharpLevel));
    stop_point(stop);  // the staged mosaic goes with the batch
    try {
        if (result.planes == 1) {
            // FITS keeps the bottom row first, like the mosaic's own FITS.
            cv::Mat stored;
            cv::flip(result.sharp, stored, 0);
            const std::string fits = join_path(workDir, result.nom_base + "_sharp.fits");
            save_fits_image(batch.stage(fits), stored, {}, 16);
            result.written.push_back(fits);
        }
        cv::Mat png = result.sharp;
        if (result.planes == 3) cv::cvtColor(result.sharp, png, cv::COLOR_RGB2BGR);
        const std::string name = join_path(workDir, result.nom_base + "_sharp.png");
        write_image(batch.stage(name), png);
        result.written.push_back(name);
    } catch (const IoError& e) {
        print(e.what());
        result.status = MosaicStatus::Failed;
        return result;
    }
    return succeeded();
}

}  // namespace pel

#include "magnet/magnet_run.h"

#include <filesystem>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/output_batch.h"
#include "core/print.h"
#include "magnet/magnet_messages.h"
#include "magnet/magnet_names.h"

namespace pel::magnet {

namespace {

// The file a series' first scan resolves to (links and "." followed), to see whether two
// series are one.
std::string firstScan(const std::string& folder, const std::string& root) {
    namespace fs = std::filesystem;
    const fs::path p = fs::path(folder.empty() ? "." : folder) / (root + "b-1.fits");
    std::error_code ec;
    const fs::path c = fs::weakly_canonical(p, ec);
    return (ec ? p : c).string();
}

std::vector<std::string> shortNames(const std::vector<std::string>& files) {
    std::vector<std::string> out;
    out.reserve(files.size());
    for (const auto& f : files) out.push_back(short_name(f));
    return out;
}

}  // namespace

std::vector<std::string> write_magnet_results(const Magnetogram& m, const std::string& out_dir, double clip,
                                              MagnetBuffers* spare) {
    // The nine results go in place together: a run that fails or is killed half-way leaves the
    // previous run's results, never a mixture.
    OutputBatch batch;
    const cv::Mat* fits[] = {&m.magnetogram, &m.continuum, &m.b1, &m.b2, &m.r1, &m.r2};
    std::vector<std::string> staged;
    for (const auto& name : kResultFits) staged.push_back(batch.stage(join_path(out_dir, name)));
    for (const auto& name : kResultPng) staged.push_back(batch.stage(join_path(out_dir, name)));
    for (std::size_t i = 0; i < kResultFits.size(); ++i) save_fits_image(staged[i], *fits[i], m.header, 32);
    // A 16-bit PNG holds no negative value: the signed magnetogram is shifted by 32767. The PNGs
    // are pictures: the top row first, as ORVA's PNGs (the FITS keep the bottom row first).
    const auto array = [&] { return spare ? spare->take(m.magnetogram.size()) : cv::Mat(m.magnetogram.size(), CV_32F); };
    cv::Mat shifted = array(), continuum = array();
    cv::add(m.magnetogram, cv::Scalar::all(kSignedShift), continuum);  // a step on the way
    cv::flip(continuum, shifted, 0);
    cv::flip(m.continuum, continuum, 0);
    cv::Mat colour;
    cv::flip(colour_magnetogram(m.magnetogram, clip), colour, 0);
    save_png_image(staged[kResultFits.size()], shifted);
    write_image(staged[kResultFits.size() + 1], colour);
    save_png_image(staged[kResultFits.size() + 2], continuum);
    batch.commit();
    if (spare) {
        spare->arrays.push_back(std::move(shifted));
        spare->arrays.push_back(std::move(continuum));
    }
    return batch.targets();
}

MagnetRun run_magnet(const std::vector<std::string>& droite, const std::vector<std::string>& gauche,
                     const std::string& input_dir, const std::string& out_dir, const Progress& progress,
                     std::stop_token stop, MagnetBuffers* spare, std::optional<double> clip) {
    return run_magnet(FileList::in_folder(input_dir, shortNames(droite)), FileList::in_folder(input_dir, shortNames(gauche)),
                      out_dir, progress, std::move(stop), spare, clip);
}

MagnetRun run_magnet(const FileList& droite, const FileList& gauche, const std::string& out_dir,
                     const Progress& progress, std::stop_token stop, MagnetBuffers* spare,
                     std::optional<double> clip) {
    MagnetRun run;
    const PolarCheck names = check_polar_names(droite.names(), gauche.names());
    run.racine_droite = names.racine_droite;
    run.racine_gauche = names.racine_gauche;
    if (!names.ok) return run;
    // The same scans for both polarisations give a null magnetogram: no measurement at all.
    if (firstScan(droite.folder, names.racine_droite) == firstScan(gauche.folder, names.racine_gauche)) {
        print(tr(kMsgSameLists), names.racine_droite);
        return run;
    }

    // One folder for both series when they share it; otherwise each root carries its own folder.
    const bool shared = droite.folder == gauche.folder;
    const std::string work_dir = shared && !droite.folder.empty() ? join_path(droite.folder, "") : std::string();
    auto m = magnetogramme(work_dir, shared ? names.racine_droite : droite.path_of(names.racine_droite),
                                 shared ? names.racine_gauche : gauche.path_of(names.racine_gauche), names.nb_droite,
                                 names.nb_gauche, progress, std::move(stop), {}, spare);
    if (!m) return run;
    cv::flip(m->signal, run.signal, 0);  // shown as the scans are: upright
    try {
        run.clip = clip_level(m->magnetogram, clip);
        const auto written = write_magnet_results(*m, out_dir, run.clip, spare);
        run.fits_files.assign(written.begin(), written.begin() + kResultFits.size());
        run.file_results.assign(written.begin() + kResultFits.size(), written.end());
        for (const auto& f : run.file_results) run.result_names.push_back(short_name(f));
    } catch (const IoError& e) {
        print(tr(kMsgWrite), e.what());
        return run;
    }
    if (spare) spare->recycle(std::move(*m));
    run.ok = true;
    return run;
}

}  // namespace pel::magnet

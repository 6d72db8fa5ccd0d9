#include "hostile/hostile_files.h"

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/fits_header.h"
#include "core/image_io.h"
#include "core/jpeg_file.h"
#include "core/png_file.h"
#include "ser/ser_fixtures.h"

namespace pel::testing {

namespace fs = std::filesystem;

namespace {

// The test data of Debian's python3-sunpy, which the tests install.
const std::string kSunpyTestData = "/usr/lib/python3/dist-packages/sunpy/data/test";

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A solar-looking disk: bright inside a circle, limb darkened, granulation-like noise.
cv::Mat disk(int size, int depth) {
    cv::Mat img(size, size, CV_32F);
    cv::RNG rng(7);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x - size / 2.0, y - size / 2.0) / (0.4 * size);
            img.at<float>(y, x) = r < 1 ? static_cast<float>(0.3 + 0.6 * std::sqrt(1 - r * r) + rng.uniform(-0.05, 0.05)) : 0.02f;
        }
    cv::Mat out;
    img.convertTo(out, depth, depth == CV_8U ? 255 : 65535);
    return out;
}

// A grey 8-bit PNG of width x height zero pixels, deflated at the best level: 30000 x 30000
// takes under a megabyte on disk.
void writeZeroPng(const std::string& path, png_uint_32 width, png_uint_32 height) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(width, 0);
    for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A PNG whose header announces width x height pixels, followed by one tiny data chunk: the
// chunks' checksums are right, so only the sizes are absurd.
std::string absurdPng(std::uint32_t width, std::uint32_t height) {
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
    };
    const std::string ihdr = be32(width) + be32(height) + std::string{8, 0, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           chunk("IEND", "");
}

// A FITS primary header of the given cards, padded to its 2880-byte block.
std::string fitsHeader(std::initializer_list<std::string> cards) {
    std::string h;
    for (const auto& c : cards) {
        std::string card = c;
        card.resize(80, ' ');
        h += card;
    }
    std::string end = "END";
    end.resize(80, ' ');
    h += end;
    h.resize((h.size() + 2879) / 2880 * 2880, ' ');
    return h;
}

// The JPEG's start-of-frame sizes set to height x width (the rest of the file left as it is).
std::string withJpegSize(std::string jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xff && static_cast<unsigned char>(jpeg[i + 1]) == 0xc0) {
            jpeg[i + 5] = static_cast<char>(height >> 8), jpeg[i + 6] = static_cast<char>(height & 0xff);
            jpeg[i + 7] = static_cast<char>(width >> 8), jpeg[i + 8] = static_cast<char>(width & 0xff);
            return jpeg;
        }
    throw std::runtime_error("no start-of-frame marker");
}

// A little-endian TIFF of one 16-bit grey strip whose header announces width x height pixels
// over `stored` bytes of Deflate data.
std::string tiffHeader(std::uint32_t width, std::uint32_t height, std::uint32_t stored) {
    std::string b = std::string("II*\0", 4);
    auto u16 = [&](std::uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    auto u32 = [&](std::uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    u32(8);
    const std::uint16_t count = 9;
    const std::uint32_t data = 8 + 2 + count * 12 + 4;
    u16(count);
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        u16(tag), u16(type), u32(1);
        if (type == 3) u16(static_cast<std::uint16_t>(value)), u16(0);
        else u32(value);
    };
    entry(256, 4, width);    // image width
    entry(257, 4, height);   // image length
    entry(258, 3, 16);       // bits per sample
    entry(259, 3, 8);        // Deflate
    entry(262, 3, 1);        // min-is-black
    entry(273, 4, data);     // strip offset
    entry(277, 3, 1);        // samples per pixel
    entry(278, 4, height);   // rows per strip
    entry(279, 4, stored);   // strip byte count
    u32(0);
    return b + std::string(stored, '\x78');
}

// A 16-bit grey TIFF in tiles of 16 x 16 pixels, as some stacking programs write them.
void writeTiledTiff(const std::string& path, const cv::Mat& grey16) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) throw std::runtime_error("cannot write " + path);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(grey16.cols));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(grey16.rows));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    std::vector<std::uint16_t> tile(16 * 16);
    for (int y = 0; y < grey16.rows; y += 16)
        for (int x = 0; x < grey16.cols; x += 16) {
            for (int i = 0; i < 256; ++i) {
                const int yy = std::min(y + i / 16, grey16.rows - 1), xx = std::min(x + i % 16, grey16.cols - 1);
                tile[static_cast<std::size_t>(i)] = grey16.at<std::uint16_t>(yy, xx);
            }
            TIFFWriteTile(t, tile.data(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0, 0);
        }
    TIFFClose(t);
}

}  // namespace

void write_hostile_files(const std::string& dir) {
    auto at = [&](const std::string& name) { return (fs::path(dir) / name).string(); };
    // Sound files, to check that a refusal is about the hostile one.
    write_png(at("good.png"), disk(64, CV_16U));
    write_png(at("good2.png"), disk(64, CV_16U));
    write_jpeg(at("good.jpg"), disk(64, CV_8U));
    save_fits_image(at("good.fits"), disk(64, CV_16U));
    cv::Mat noise(256, 256, CV_16U);
    cv::randu(noise, 0, 65535);
    write_png(at("noise.png"), noise);

    // Oversized but valid, and sizes only announced.
    writeZeroPng(at("big30k.png"), 30000, 30000);
    put(at("absurd_header.png"), absurdPng(20000, 20000));
    put(at("big_header.jpg"), withJpegSize(slurp(at("good.jpg")), 30000, 30000));
    put(at("big_axes.fits"), fitsHeader({"SIMPLE  =                    T", "BITPIX  =                  -32",
                                         "NAXIS   =                    2", "NAXIS1  =                30000",
                                         "NAXIS2  =                30000"}) +
                                 std::string(2880, '\0'));
    SerBytes bigSer;
    bigSer.width = 30000, bigSer.height = 30000, bigSer.depth = 8, bigSer.count = 1;
    put(at("big_frames.ser"), serHeader(bigSer));

    // NaN and infinite samples in a floating FITS image: 3 of them on a disk.
    cv::Mat f = disk(64, CV_16U);
    f.convertTo(f, CV_32F);
    f.at<float>(10, 10) = std::numeric_limits<float>::quiet_NaN();
    f.at<float>(32, 32) = std::numeric_limits<float>::infinity();
    f.at<float>(40, 20) = -std::numeric_limits<float>::infinity();
    save_fits_image(at("nan.fits"), f, {}, 32);

    // Values from elsewhere: floating data of a small range, integers beyond 16 bits, undefined
    // (BLANK) pixels; and real files of other projects (Debian's sunpy and astropy test data).
    cv::Mat small = disk(64, CV_16U);
    small.convertTo(small, CV_32F, 0.85 / 65535, 0.07);
    save_fits_image(at("small_range.fits"), small, {}, 32);
    {
        std::string data;
        for (int i = 0; i < 64 * 64; ++i) {
            const std::int32_t v = i == 100 ? 200000 : 40 * i;
            for (int b = 3; b >= 0; --b) data += static_cast<char>((v >> (8 * b)) & 0xff);
        }
        data.resize((data.size() + 2879) / 2880 * 2880, '\0');
        put(at("wide.fits"), fitsHeader({"SIMPLE  =                    T", "BITPIX  =                   32",
                                         "NAXIS   =                    2", "NAXIS1  =                   64",
                                         "NAXIS2  =                   64"}) + data);
        std::string blank;
        for (int i = 0; i < 64 * 64; ++i) {
            const std::int16_t v = i % 1000 == 7 ? -999 : static_cast<std::int16_t>(100 + i % 3000);
            blank += static_cast<char>((v >> 8) & 0xff), blank += static_cast<char>(v & 0xff);
        }
        blank.resize((blank.size() + 2879) / 2880 * 2880, '\0');
        put(at("blank.fits"), fitsHeader({"SIMPLE  =                    T", "BITPIX  =                   16",
                                          "NAXIS   =                    2", "NAXIS1  =                   64",
                                          "NAXIS2  =                   64", "BLANK   =                 -999"}) + blank);
    }
    for (const auto& [from, to] : {std::pair{kSunpyTestData + "/hsi_image_20101016_191218.fits", "rhessi.fits"},
                                   std::pair{kSunpyTestData + "/aia_171_level1.fits", "aia.fits"},
                                   std::pair{kSunpyTestData + "/gzip_test.fits.gz", "sunpy.fits.gz"}})
        fs::copy_file(from, at(to));  // throws when the package is missing: the test must not pass without it
    fs::create_symlink("good.png", at("good_link.png"));
    // A wide strip with a disk on it: its grid, drawn 800 pixels high, would be 40 times wider.
    {
        FitsHeader h;
        h.setText("DATE-OBS", "2024-04-08T18:00:00");
        h.setNumber("CENTER_X", 2000);
        h.setNumber("CENTER_Y", 50);
        h.setNumber("SOLAR_R", 40);
        save_fits_image(at("wide_strip.fits"), cv::Mat(100, 4000, CV_16U, cv::Scalar(20000)), h);
    }
    // A user's folder with a folder of the demo's names.
    fs::create_directories(at("userdata/stack"));
    put(at("userdata/stack/_sun_disk.png"), slurp(at("good.png")));

    // Cut short, damaged, empty.
    const std::string jpeg = slurp(at("good.jpg")), png = slurp(at("good.png")), fits = slurp(at("good.fits"));
    put(at("cut.jpg"), jpeg.substr(0, jpeg.size() / 2));
    put(at("cut_jpeg_named.png"), jpeg.substr(0, jpeg.size() / 2));
    put(at("cut.png"), png.substr(0, png.size() / 2));
    put(at("cut.fits"), fits.substr(0, 2880 + 1000));
    put(at("junk.png"), "this is not a picture");
    put(at("junk.fits"), std::string(3000, 'x'));
    put(at("empty.png"), "");
    SerBytes cutSer;
    cutSer.width = 8, cutSer.height = 6, cutSer.depth = 16, cutSer.count = 10;
    put(at("cut.ser"), serFile(cutSer, 2));
    put(at("short.ser"), "LUCAM-RECORDER");

    // Magnetogram series: scans without ORVA's keywords, and cut short.
    for (const char* n : {"R_b-1.fits", "R_r-1.fits"}) put(at(n), fits);
    for (const char* n : {"C_b-1.fits", "C_r-1.fits"}) put(at(n), slurp(at("cut.fits")));

    // Folders named like files, outputs that may not be replaced.
    fs::create_directory(at("idir.png"));
    fs::create_directory(at("odir.png"));
    put(at("locked.png"), png);
    fs::permissions(at("locked.png"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    put(at("locked.mp4"), png);
    fs::permissions(at("locked.mp4"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    put(at("fsz_out.png"), png);

    // TIFF: tiled (sound), cut short, and a header announcing far more than its file holds.
    writeTiledTiff(at("tiled.tif"), disk(64, CV_16U));
    write_image(at("good.tif"), disk(64, CV_16U));
    const std::string tiff = slurp(at("good.tif"));
    put(at("cut.tif"), tiff.substr(0, tiff.size() / 2));
    put(at("huge_header.tif"), tiffHeader(30000, 30000, 200));
}

std::map<std::string, std::string> file_checksums(const std::string& dir) {
    std::map<std::string, std::string> sums;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        uLong crc = crc32(0, nullptr, 0), adler = adler32(0, nullptr, 0);
        std::vector<char> buf(1 << 16);
        std::uintmax_t size = 0;
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
            const auto n = static_cast<uInt>(in.gcount());
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.data()), n);
            adler = adler32(adler, reinterpret_cast<const Bytef*>(buf.data()), n);
            size += n;
        }
        sums[fs::relative(e.path(), dir).string()] =
            std::to_string(size) + ":" + std::to_string(crc) + ":" + std::to_string(adler) + ":" +
            std::to_string(static_cast<unsigned>(e.status().permissions()));
    }
    return sums;
}

std::string temp_files_left(const std::string& dir) {
    std::string left;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find("pelorin-tmp") != std::string::npos) left += e.path().string() + " ";
    return left;
}

}  // namespace pel::testing

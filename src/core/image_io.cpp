/*
 * Reads PNG, JPEG, TIFF and FITS images into cv::Mat and writes them back, converting sample types
 * along the way. Picture files go through codingOf, which looks at the first bytes and dispatches
 * to the per-format readers. FITS files go through cfitsio via fitsio(): read_fits_stored builds
 * the header cards and plane arrays, and read_fits_image adds the signed shift and row flip on
 * top. Writers build the file under the temporary name write_replacing supplies. to_u16,
 * to_u16_scaled and to_f32 give callers a single sample type.
 */
#include "core/image_io.h"


#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/fits_library.h"
#include "core/jpeg_file.h"
#include "core/pixel_limit.h"
#include "core/print.h"
#include "core/png_file.h"
#include "core/tiff_file.h"

namespace pel {

namespace {

// Turns a cfitsio status into its short text, then clears cfitsio's queued error messages so they
// do not carry over into a later failure.
std::string fitsErrorText(int status) {
    char text[FLEN_STATUS] = {0};
    fitsio().get_errstatus(status, text);
    fitsio().clear_errmsg();
    return text;
}

// Closes the handle on scope exit, so any throw after a successful open still releases the file;
// close errors are ignored here. Code whose open failed, or that closes the file itself, sets f to
// nullptr first so the destructor does nothing.
struct FitsFile {
    fitsfile* f = nullptr;
    ~FitsFile() {
        if (f) {
            int status = 0;
            fitsio().close_file(f, &status);
        }
    }
};

// Converts floating samples to uint16, rows split across threads. Non-positive values and NaN
// (which fails v > 0) become 0, values at or above 65535 saturate, and the rest lose their
// fraction: 3.9 -> 3, -0.5 -> 0, 70000 -> 65535. Channels are interleaved, so each row holds cols
// * channels samples.
template <class T>
cv::Mat truncateToU16(const cv::Mat& src) {
    cv::Mat out(src.size(), CV_MAKETYPE(CV_16U, src.channels()));
    const int n = src.cols * src.channels();
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const T* s = src.ptr<T>(y);
            uint16_t* d = out.ptr<uint16_t>(y);
            for (int i = 0; i < n; ++i) {
                T v = s[i];
                if (!(v > 0)) d[i] = 0;  // also NaN
                else if (v >= 65535) d[i] = 65535;
                else d[i] = static_cast<uint16_t>(v);  // truncation toward zero
            }
        }
    });
    return out;
}

// Sets the samples that are not finite numbers (NaN, +-infinity: blank or saturated pixels of a
// floating FITS image) to 0, so that no filter spreads them; returns how many there were.
template <class T>
std::size_t zeroNonFinite(cv::Mat& m) {
    std::size_t n = 0;
    // Each row holds cols samples only for one channel; the FITS reader calls this on single
    // planes, before they are merged.
    for (int y = 0; y < m.rows; ++y) {
        T* row = m.ptr<T>(y);
        for (int x = 0; x < m.cols; ++x)
            if (!std::isfinite(row[x])) {
                row[x] = 0;
                ++n;
            }
    }
    return n;
}

}  // namespace

namespace {

enum class Coding { Png, Jpeg, Tiff };

// The content decides the format, whatever the extension says.
Coding codingOf(const std::string& file_name) {
    // An empty file is refused by size first, so the message says empty rather than falling
    // through to "not an image".
    check_input_file(file_name);
    std::error_code ec;
    if (std::filesystem::file_size(file_name, ec) == 0) throw IoError("cannot read " + file_name + ": empty file");
    // A short file leaves got below 8; each test checks got, so only bytes actually read are
    // compared.
    unsigned char magic[8] = {0};
    std::FILE* f = std::fopen(file_name.c_str(), "rb");
    if (!f) throw IoError("cannot open " + file_name);
    const std::size_t got = std::fread(magic, 1, sizeof magic, f);
    std::fclose(f);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (got == 8 && std::equal(magic, magic + 8, kPng)) return Coding::Png;
    if (got >= 3 && magic[0] == 0xff && magic[1] == 0xd8 && magic[2] == 0xff) return Coding::Jpeg;
    // Classic and big TIFF, in either byte order.
    if (got >= 4 && ((magic[0] == 'I' && magic[1] == 'I' && (magic[2] == 42 || magic[2] == 43) && magic[3] == 0) ||
                     (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && (magic[3] == 42 || magic[3] == 43))))
        return Coding::Tiff;
    // A compressed file (x.fits.gz as archives serve them): say so rather than "not an image".
    if (got >= 2 && magic[0] == 0x1f && magic[1] == 0x8b)
        throw IoError("cannot read " + file_name + ": a gzip-compressed file; unpack it first (gunzip)");
    // A FITS primary header opens with the keyword SIMPLE: name what was given and what is taken.
    if (got == 8 && std::equal(magic, magic + 8, "SIMPLE  "))
        throw IoError("cannot read " + file_name + ": a FITS file, where a PNG, JPEG or TIFF image is needed");
    throw IoError("cannot read " + file_name + ": not a PNG, JPEG or TIFF image");
}

}  // namespace

// TIFF is the fall-through case because codingOf returns only these three values and throws for
// anything else.
cv::Mat read_image(const std::string& file_name) {
    switch (codingOf(file_name)) {
        case Coding::Png: return read_png(file_name);
        case Coding::Jpeg: return read_jpeg(file_name);
        default: return read_tiff(file_name);
    }
}

// Only PNG has a partial reader; JPEG and TIFF are decoded whole. The region is then clipped to
// the image and cloned, so the result does not keep the full decode alive. For example, with 100
// rows and 80 columns, region Rect(70,50,20,20) clips to (70,50,10,20).
cv::Mat read_image_region(const std::string& file_name, const std::function<cv::Rect(int, int)>& region) {
    const Coding coding = codingOf(file_name);
    if (coding == Coding::Png) return read_png_region(file_name, region);
    const cv::Mat img = coding == Coding::Jpeg ? read_jpeg(file_name) : read_tiff(file_name);
    const cv::Rect win = region(img.rows, img.cols) & cv::Rect(0, 0, img.cols, img.rows);
    if (win.empty()) throw IoError("cannot read " + file_name + ": empty region");
    return img(win).clone();
}

// Adds kSignedShift (32767). For 8- and 16-bit signed data the sum is formed in 32-bit ints and
// only the low 16 bits are kept: -1 -> 32766, 100 -> 32867, -32768 -> -1 -> 65535. So 8-bit signed
// input also ends as CV_16U. Other depths use OpenCV's saturating arithmetic in their own type.
cv::Mat apply_signed_shift(const cv::Mat& image) {
    cv::Mat out;
    switch (image.depth()) {
        case CV_8S:
        case CV_16S: {
            // Signed 16-bit becomes unsigned 16-bit; -32768 wraps to 65535 as on disk.
            cv::Mat wide;
            image.convertTo(wide, CV_32S);
            wide += cv::Scalar::all(kSignedShift);
            out.create(image.size(), CV_MAKETYPE(CV_16U, image.channels()));
            const int n = image.cols * image.channels();
            for (int y = 0; y < image.rows; ++y) {
                const int32_t* s = wide.ptr<int32_t>(y);
                uint16_t* d = out.ptr<uint16_t>(y);
                for (int i = 0; i < n; ++i) d[i] = static_cast<uint16_t>(s[i] & 0xFFFF);
            }
            break;
        }
        default:
            out = image + cv::Scalar::all(kSignedShift);
    }
    return out;
}

// Reads the header cards, checks the dimensions against the file size and the pixel limit, then
// reads each plane into a Mat of the chosen depth with cfitsio applying the scaling. The checks
// come first so a bad or huge file is refused before any sample buffer is allocated.
FitsImage read_fits_stored(const std::string& file_name, int depth, const cv::Mat& reuse) {
    check_input_file(file_name);
    {
        // A picture given where a FITS file is read: say which it is.
        unsigned char magic[4] = {0};
        // When the file cannot be opened here the check is skipped; cfitsio's open below then
        // reports the error.
        if (std::FILE* f = std::fopen(file_name.c_str(), "rb")) {
            const std::size_t got = std::fread(magic, 1, sizeof magic, f);
            std::fclose(f);
            const bool png = got == 4 && magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G';
            const bool jpeg = got >= 3 && magic[0] == 0xff && magic[1] == 0xd8 && magic[2] == 0xff;
            const bool tiff = got == 4 && ((magic[0] == 'I' && magic[1] == 'I') || (magic[0] == 'M' && magic[1] == 'M'));
            if (png || jpeg || tiff)
                throw IoError("cannot read " + file_name + ": a " + (png ? "PNG" : jpeg ? "JPEG" : "TIFF") +
                              " image, where a FITS file is needed");
        }
    }
    // Errors are swallowed: on failure file_size returns the largest uintmax_t, so the truncation
    // test below cannot fire.
    std::error_code ec;
    const auto fileSize = std::filesystem::file_size(file_name, ec);

    FitsFile ff;
    int status = 0;
    // The pointer is cleared on failure so the guard never closes a handle from a failed open.
    if (fitsio().open_diskfile(&ff.f, file_name.c_str(), READONLY, &status)) {
        ff.f = nullptr;
        throw IoError("cannot read FITS file " + file_name + ": " + fitsErrorText(status));
    }

    FitsImage result;
    int nkeys = 0;
    // nkeys counts the header's records without END; they are read below by 1-based index.
    if (fitsio().get_hdrspace(ff.f, &nkeys, nullptr, &status))
        throw IoError("cannot read FITS header of " + file_name + ": " + fitsErrorText(status));
    for (int i = 1; i <= nkeys; ++i) {
        char card[FLEN_CARD] = {0}, name[FLEN_KEYWORD] = {0}, value[FLEN_VALUE] = {0}, comment[FLEN_COMMENT] = {0};
        int len = 0;
        // A record that cannot be read ends the loop with status still set. cfitsio calls given a
        // nonzero status return at once, so the image query that follows throws with this error.
        if (fitsio().read_record(ff.f, i, card, &status)) break;
        fitsio().get_keyname(card, name, &len, &status);
        fitsio().parse_value(card, value, comment, &status);
        if (status) {  // a record that does not parse is kept as it stands
            status = 0;
            fitsio().clear_errmsg();
        }
        // key, value and comment come from cfitsio's parse; card keeps the raw record so it can be
        // written back unchanged.
        result.header.cards.push_back({name, value, comment, card});
    }

    // The equivalent type accounts for BSCALE/BZERO: BITPIX 16 with BZERO 32768 reports
    // USHORT_IMG, and scaled integers report a floating type.
    int bitpix = 0, naxis = 0;
    long naxes[3] = {0, 0, 0};
    if (fitsio().get_img_equivtype(ff.f, &bitpix, &status) || fitsio().get_img_dim(ff.f, &naxis, &status))
        throw IoError("cannot read FITS image of " + file_name + ": " + fitsErrorText(status));
    if (naxis < 2 || naxis > 3)
        throw IoError("FITS file " + file_name + " holds no 2-D image (NAXIS = " + std::to_string(naxis) + ")");
    if (fitsio().get_img_size(ff.f, naxis, naxes, &status))
        throw IoError("cannot read FITS image size of " + file_name + ": " + fitsErrorText(status));
    const long width = naxes[0], height = naxes[1], planes = naxis == 3 ? naxes[2] : 1;
    // Two to four planes are a colour picture; more are a cube of images.
    if (planes > 4 && width > 0 && height > 0)
        throw IoError("FITS file " + file_name + " is a cube of " + std::to_string(planes) +
                      " images: one plane (or a colour image of 3) expected");
    // The cap of one million keeps width and height within the int that cv::Mat takes.
    if (width <= 0 || height <= 0 || planes <= 0 || planes > 4 || width > 1'000'000 || height > 1'000'000)
        throw IoError("FITS file " + file_name + " has an invalid image size");

    // The stored BITPIX, not the scaled one, gives the bytes per sample on disk. For example, 2000
    // x 1000 x 1 at BITPIX 16 needs 4,000,000 bytes, and a smaller file is called truncated.
    // Header bytes are not counted.
    int rawBitpix = 0;
    fitsio().get_img_type(ff.f, &rawBitpix, &status);
    const unsigned long long count = static_cast<unsigned long long>(width) * height * planes;
    if (count * (std::abs(rawBitpix) / 8) > fileSize)
        throw IoError("FITS file " + file_name + " is truncated");
    check_pixel_limit(file_name, static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));

    // Integer data with a BLANK value: undefined pixels are read as NaN, then counted and set
    // to 0 as the undefined samples of floating data are, never taken as values.
    const bool blanks = bitpix > 0 && result.header.number("BLANK").has_value();
    int cvDepth = 0, fitsType = 0;
    // A requested float or double depth wins. Otherwise BLANK forces double so NaN can mark
    // undefined samples, and otherwise the equivalent BITPIX decides. For example, BITPIX 16 with
    // BZERO 32768 and no BLANK gives USHORT_IMG, which reads as CV_16U.
    switch (depth == CV_32F ? FLOAT_IMG : depth == CV_64F || blanks ? DOUBLE_IMG : bitpix) {
        case BYTE_IMG: cvDepth = CV_8U; fitsType = TBYTE; break;
        case SBYTE_IMG: cvDepth = CV_8S; fitsType = TSBYTE; break;
        case SHORT_IMG: cvDepth = CV_16S; fitsType = TSHORT; break;
        case USHORT_IMG: cvDepth = CV_16U; fitsType = TUSHORT; break;
        case LONG_IMG: cvDepth = CV_32S; fitsType = TINT; break;
        case FLOAT_IMG: cvDepth = CV_32F; fitsType = TFLOAT; break;
        default: cvDepth = CV_64F; fitsType = TDOUBLE; break;  // 64-bit, unsigned 32-bit, double
    }
    std::vector<cv::Mat> planeMats;
    for (long p = 0; p < planes; ++p) {
        // Reuse needs exactly one plane of the right type and size with contiguous rows, because
        // cfitsio writes width*height samples straight into plane.data.
        const bool reusable = planes == 1 && reuse.type() == CV_MAKETYPE(cvDepth, 1) && reuse.dims == 2 &&
                              reuse.rows == height && reuse.cols == width && reuse.isContinuous();
        cv::Mat plane = reusable ? reuse : cv::Mat(static_cast<int>(height), static_cast<int>(width), cvDepth);
        // The coordinates are 1-based (column, row, plane): each read starts at the first pixel of
        // plane p+1 and takes the whole plane.
        long first[3] = {1, 1, p + 1};
        int anyNull = 0;
        double nullFloat = std::numeric_limits<double>::quiet_NaN();
        float nullSingle = std::numeric_limits<float>::quiet_NaN();
        // With BLANK, NaN of the read type is substituted for undefined samples; a null pointer
        // asks cfitsio for no substitution.
        void* nullValue = !blanks ? nullptr : cvDepth == CV_32F ? static_cast<void*>(&nullSingle) : &nullFloat;
        if (fitsio().read_pix(ff.f, fitsType, first, static_cast<LONGLONG>(width) * height, nullValue, plane.data,
                              &anyNull, &status))
            throw IoError("cannot read FITS data of " + file_name + ": " + fitsErrorText(status));
        planeMats.push_back(plane);
    }
    // Only float and double planes are scanned, so NaN substituted for BLANK and NaN stored in the
    // file both become 0 and are counted together.
    if (cvDepth == CV_32F || cvDepth == CV_64F) {
        std::size_t replaced = 0;
        for (auto& m : planeMats) replaced += cvDepth == CV_32F ? zeroNonFinite<float>(m) : zeroNonFinite<double>(m);
        if (replaced > 0)
            print(file_name + ":", replaced, blanks ? "undefined (BLANK) samples replaced by 0" : "NaN or infinite samples replaced by 0");
    }
    // Planes become the channels of one Mat in stored order, with no reordering to blue, green,
    // red.
    if (planes == 1) result.image = planeMats[0];
    else cv::merge(planeMats, result.image);
    return result;
}

FitsImage read_fits_image(const std::string& file_name) {
    FitsImage result = read_fits_stored(file_name);
    double minVal = 0;
    // reshape(1) lets minMaxLoc see the samples of every channel.
    cv::minMaxLoc(result.image.reshape(1), &minVal, nullptr);
    // ORVA's signed integer images are brought into the unsigned range; floating data keep
    // their physical values (to_u16_scaled says how a 16-bit tool takes them).
    const int d = result.image.depth();
    const bool integer = d == CV_8S || d == CV_16S || d == CV_32S;
    // The shift applies only when the minimum is below 0, so CV_16S data that are all non-negative
    // stay CV_16S. The flip then puts the picture's top row at row 0.
    cv::Mat data = integer && minVal < 0 ? apply_signed_shift(result.image) : result.image;
    cv::flip(data, result.image, 0);
    return result;
}

// CV_16U is cloned so the caller always gets its own buffer, and floats truncate as truncateToU16
// does. Other integer types saturate through convertTo: -5 -> 0, 70000 -> 65535, and 8-bit 200
// stays 200.
cv::Mat to_u16(const cv::Mat& image) {
    switch (image.depth()) {
        case CV_16U: return image.clone();
        case CV_32F: return truncateToU16<float>(image);
        case CV_64F: return truncateToU16<double>(image);
        default: {
            cv::Mat out;
            image.convertTo(out, CV_MAKETYPE(CV_16U, image.channels()));  // integers: saturating
            return out;
        }
    }
}

cv::Mat to_u16_scaled(const cv::Mat& image, const std::string& file_name) {
    if (image.depth() == CV_8U || image.depth() == CV_16U) return to_u16(image);
    cv::Mat flat = image.reshape(1);
    double lo = 0, hi = 0;
    cv::minMaxLoc(flat, &lo, &hi);
    // Whole means in range and, for floating data only, integral; integer data in range need no
    // fraction check.
    bool whole = lo >= 0 && hi <= 65535;
    if (whole && (image.depth() == CV_32F || image.depth() == CV_64F)) {
        cv::Mat wide;
        flat.convertTo(wide, CV_64F);
        // The inner break leaves one row, and the outer condition then stops at the next.
        for (int y = 0; y < wide.rows && whole; ++y) {
            const double* row = wide.ptr<double>(y);
            for (int x = 0; x < wide.cols; ++x)
                if (row[x] != std::floor(row[x])) {
                    whole = false;
                    break;
                }
        }
    }
    if (whole) return to_u16(image);
    // Linear from the data's range to the whole 16-bit range; a constant image is mid-grey.
    const double span = hi - lo;
    // For example, lo -1.75 and hi 3012.5 give span 3014.25, scale about 21.74 and offset about
    // 38.05, so -1.75 -> 0 and 3012.5 -> 65535 (convertTo rounds and saturates). A constant image
    // gets scale 0, so every sample becomes 32768.
    const double scale = span > 0 ? 65535.0 / span : 0.0, offset = span > 0 ? -lo * scale : 32768.0;
    cv::Mat out;
    image.convertTo(out, CV_MAKETYPE(CV_16U, image.channels()), scale, offset);
    auto shown = [](double v) {  // six significant digits: "0.07", "-1.75", "200000"
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", v);
        return std::string(buf);
    };
    print(file_name + ": values from", shown(lo), "to", shown(hi), "scaled to 0 .. 65535");
    return out;
}

cv::Mat to_f32(const cv::Mat& image) {
    cv::Mat out;
    image.convertTo(out, CV_MAKETYPE(CV_32F, image.channels()));
    return out;
}

// Converts data to the sample type nb_bytes asks for and splits channels into planes. The header
// records and planes are then written to the temporary name write_replacing supplies.
void save_fits_image(const std::string& name, const cv::Mat& data, const FitsHeader& hdr, int nb_bytes) {
    if (data.empty() || data.dims != 2) throw IoError("cannot write " + name + ": empty image");
    cv::Mat arr;
    int bitpix = 0, fitsType = 0;
    switch (nb_bytes) {
        // convertTo rounds and saturates: 300 -> 255, -4 -> 0.
        case 8: data.convertTo(arr, CV_MAKETYPE(CV_8U, data.channels())); bitpix = BYTE_IMG; fitsType = TBYTE; break;
        // 16-bit samples are written from where they lie: cfitsio converts in its own buffer.
        case 16: arr = data.depth() == CV_16U ? data : to_u16(data); bitpix = USHORT_IMG; fitsType = TUSHORT; break;
        case 32: arr = to_f32(data); bitpix = FLOAT_IMG; fitsType = TFLOAT; break;
        case 64: {
            // No 64-bit integer type in OpenCV: go through doubles (rounded to whole numbers row by
            // row as they are written); doubles are written from where they lie.
            if (data.depth() == CV_64F) arr = data;
            else data.convertTo(arr, CV_MAKETYPE(CV_64F, data.channels()));
            bitpix = LONGLONG_IMG;
            fitsType = TDOUBLE;
            break;
        }
        default: throw IoError("cannot write " + name + ": unsupported sample size " + std::to_string(nb_bytes));
    }
    // write_pix reads plane.total() samples straight from plane.data, so a strided view such as a
    // cut of a larger image is copied first.
    if (!arr.isContinuous()) arr = arr.clone();
    std::vector<cv::Mat> planes;
    if (arr.channels() == 1) planes.push_back(arr);
    else cv::split(arr, planes);

    write_replacing(name, [&](const std::string& tmp) {
        FitsFile ff;
        int status = 0;
        // The temporary name is fresh, and a disk file name is taken literally (no "!" clobbering).
        if (fitsio().create_diskfile(&ff.f, tmp.c_str(), &status)) {
            ff.f = nullptr;
            throw IoError("cannot create " + name + ": " + fitsErrorText(status));
        }
        // FITS axes run fastest first: NAXIS1 columns, NAXIS2 rows, NAXIS3 planes. The third axis
        // is declared only for more than one plane.
        long naxes[3] = {arr.cols, arr.rows, static_cast<long>(planes.size())};
        int naxis = planes.size() > 1 ? 3 : 2;
        // Status is not tested after each call: cfitsio calls given a nonzero status return at
        // once, so the first failure is the one reported after the loop.
        fitsio().create_img(ff.f, bitpix, naxis, naxes, &status);
        for (const auto& c : hdr.cards) {
            // cfitsio's create_img writes the layout keywords from the array itself, including
            // BZERO 32768 for unsigned 16-bit. Copying the header's own structural records would
            // duplicate or contradict them.
            if (FitsHeader::isStructural(c.key) || c.card.empty()) continue;
            fitsio().write_record(ff.f, c.card.c_str(), &status);
        }
        for (std::size_t p = 0; p < planes.size() && !status; ++p) {
            cv::Mat plane = planes[p].isContinuous() ? planes[p] : planes[p].clone();
            // 64-bit data are written one row at a time through a reused buffer of rounded
            // doubles, so the plane is never copied whole; cfitsio converts each double to a
            // 64-bit integer. The coordinates name row y+1 of plane p+1.
            if (nb_bytes == 64) {
                std::vector<double> rounded(plane.cols);
                for (int y = 0; y < plane.rows && !status; ++y) {
                    const double* row = plane.ptr<double>(y);
                    for (int x = 0; x < plane.cols; ++x) rounded[x] = std::round(row[x]);
                    long first[3] = {1, y + 1L, static_cast<long>(p) + 1};
                    fitsio().write_pix(ff.f, fitsType, first, plane.cols, rounded.data(), &status);
                }
                continue;
            }
            long first[3] = {1, 1, static_cast<long>(p) + 1};
            fitsio().write_pix(ff.f, fitsType, first, static_cast<LONGLONG>(plane.total()), plane.data, &status);
        }
        if (status) throw IoError("cannot write " + name + ": " + fitsErrorText(status));
        // The file is closed here, not by the guard, so that an error from the final write is
        // reported. f is then cleared so the guard does not close it again.
        int closeStatus = 0;
        fitsio().close_file(ff.f, &closeStatus);
        ff.f = nullptr;
        if (closeStatus) throw IoError("cannot write " + name + ": " + fitsErrorText(closeStatus));
        return true;
    });
}

namespace {

std::string lowerExtension(const std::string& name) {
    std::string ext = get_extension(name);
    // The cast to unsigned char keeps tolower defined for bytes above 127; lowering lets .PNG and
    // .Tif match.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

void write_image(const std::string& name, const cv::Mat& data, const PngCompression& compression) {
    if (data.empty()) throw IoError("cannot write " + name + ": empty image");
    const std::string ext = lowerExtension(name);
    const bool png = ext == "png", jpeg = ext == "jpg" || ext == "jpeg" || ext == "jpe";
    const bool tiff = ext == "tif" || ext == "tiff";
    if (!png && !jpeg && !tiff) throw IoError("cannot write " + name + ": the name must end in .png, .jpg or .tif");
    // JPEG holds 8 bits: 16-bit data are scaled down (65535 -> 255), not cut at 255.
    cv::Mat jpegData = data;
    // Dividing by 257 maps 65535 to 255 exactly and 32896 to 128. The conversion happens before
    // the temporary file is made, so the writer lambda only writes.
    if (jpeg && data.depth() == CV_16U) data.convertTo(jpegData, CV_MAKETYPE(CV_8U, data.channels()), 1.0 / 257.0);
    write_replacing(name, [&](const std::string& tmp) {
        if (png) write_png(tmp, data, compression);
        else if (tiff) write_tiff(tmp, data);
        else write_jpeg(tmp, jpegData);
        return true;
    });
}

void save_png_image(const std::string& name, const cv::Mat& data, const PngCompression& compression) {
    // 16-bit samples are written from where they lie: the writers only read them.
    write_image(name, data.depth() == CV_16U ? data : to_u16(data), compression);
}

}  // namespace pel

// The locator: the profile at the atlas's scale, the match, and what stops it.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "specmap/atlas.h"
#include "specmap/locator.h"

namespace pel::specmap {
namespace {

const cv::Mat& atlas() {
    static const cv::Mat a = read_atlas(PELORIN_RESOURCES "/sun_spectre.png");
    return a;
}

// A picture whose every pixel differs: any resampling or blur would change the profile.
cv::Mat patternPicture(int rows, int cols) {
    cv::Mat pic(rows, cols, CV_8U);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) pic.at<uchar>(y, x) = static_cast<uchar>((y * 37 + x * 11 + (x * y) % 13) % 256);
    return pic;
}

// Row means over [c0, c1), truncated, as the profile must hold them.
std::vector<int> truncatedMeans(const cv::Mat& pic, int c0, int c1) {
    std::vector<int> m;
    for (int y = 0; y < pic.rows; ++y) {
        int sum = 0;
        for (int x = c0; x < c1; ++x) sum += pic.at<uchar>(y, x);
        m.push_back(sum / (c1 - c0));
    }
    return m;
}

struct ProfileCase {
    int cols;
    int c0, c1;  // the columns averaged
};

class ProfileAtRatioOne : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileAtRatioOne, IsTheRowMeansOfTheMiddleColumnsUntouched) {
    const ProfileCase c = GetParam();
    const cv::Mat pic = patternPicture(600, c.cols);
    const cv::Mat profile = synth_spectrum(pic, 4.8 / kAtlasPixelSize);
    ASSERT_EQ(profile.rows, 600);
    ASSERT_EQ(profile.cols, kProfileCols);
    const std::vector<int> want = truncatedMeans(pic, c.c0, c.c1);
    for (int y = 0; y < profile.rows; ++y) {
        ASSERT_EQ(profile.at<uchar>(y, 0), want[y]) << "row " << y;
        ASSERT_EQ(profile.at<uchar>(y, kProfileCols - 1), want[y]) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ProfileAtRatioOne,
                         ::testing::Values(ProfileCase{640, 220, 420},   // 200 columns about the middle
                                           ProfileCase{401, 100, 300},   // odd width: floor(w/2) - 100
                                           ProfileCase{200, 0, 200},     // exactly the band
                                           ProfileCase{120, 0, 120}));   // narrower: the whole width

struct RatioCase {
    double pixelSize;
    int rows, wantRows;
};

class ProfileRows : public ::testing::TestWithParam<RatioCase> {};

TEST_P(ProfileRows, FollowThePixelSize) {
    const RatioCase c = GetParam();
    const cv::Mat profile = synth_spectrum(patternPicture(c.rows, 300), c.pixelSize / kAtlasPixelSize);
    EXPECT_EQ(profile.rows, c.wantRows);
    EXPECT_EQ(profile.cols, kProfileCols);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProfileRows,
                         ::testing::Values(RatioCase{2.4, 600, 300}, RatioCase{9.6, 600, 1200},
                                           RatioCase{3.75, 777, 607}));  // trunc(777 * 0.78125 = 607.03)

TEST(Profile, IsBlurredAlongTheRowsOnlyWhenResized) {
    // 210 columns: the band is 5..204. Light only in the five columns on each side of it; the
    // 5-wide blur carries 0.58 of an edge column's light into the band on each side, a band mean
    // of 1.48 that truncates to 1, where the unblurred band stays 0.
    cv::Mat pic(400, 210, CV_8U, cv::Scalar(0));
    pic.colRange(0, 5).setTo(255);
    pic.colRange(205, 210).setTo(255);
    const cv::Mat same = synth_spectrum(pic, 1.0);
    EXPECT_EQ(cv::countNonZero(same), 0);
    const cv::Mat half = synth_spectrum(pic, 0.5);
    ASSERT_EQ(half.rows, 200);
    EXPECT_EQ(cv::countNonZero(half != 1), 0);
}

TEST(PixelSize, ReadsDecimalNumbersOnly) {
    struct Case { const char* text; double want; };  // want 0: refused
    const Case cases[] = {{"4.8", 4.8}, {" 2.4 ", 2.4}, {"2,9", 2.9}, {"+3.75", 3.75}, {"1e1", 10},
                          {"", 0}, {"abc", 0}, {"4.8um", 0}, {"0", 0}, {"-2.4", 0}, {"nan", 0},
                          {"inf", 0}, {"1e400", 0}, {"2.4.1", 0}};
    for (const Case& c : cases) {
        const auto v = parse_pixel_size(c.text);
        if (c.want == 0) EXPECT_FALSE(v.has_value()) << c.text;
        else {
            ASSERT_TRUE(v.has_value()) << c.text;
            EXPECT_DOUBLE_EQ(*v, c.want) << c.text;
        }
    }
}

TEST(Locate, RefusesWhatCannotRun) {
    const cv::Mat pic = patternPicture(600, 300);
    EXPECT_THROW(locate_in_atlas(atlas(), cv::Mat(), 4.8, false), LocateError);              // no picture
    EXPECT_THROW(locate_in_atlas(atlas(), pic, 0, false), LocateError);                      // not a size
    EXPECT_THROW(locate_in_atlas(atlas(), pic, std::nan(""), false), LocateError);
    EXPECT_THROW(locate_in_atlas(atlas(), pic, 1000, false), LocateError);                   // 125,000 rows
    EXPECT_THROW(locate_in_atlas(atlas(), pic, 0.001, false), LocateError);                  // no row left
    EXPECT_THROW(locate_in_atlas(atlas(), patternPicture(atlas().rows + 1, 300), 4.8, false), LocateError);
    EXPECT_THROW(locate_in_atlas(cv::Mat(100, 300, CV_8U), pic, 4.8, false), LocateError);  // atlas too narrow
    EXPECT_THROW(template_locate(cv::Mat(10, 400, CV_8U), cv::Mat(11, 400, CV_8U)), LocateError);
    EXPECT_THROW(read_spectrum_picture("/nonexistent/spectrum.png"), std::exception);
}

TEST(Locate, TemplateFoundAtItsPlaceFirstMaximumInRowOrder) {
    cv::Mat img(300, 400, CV_8U);
    cv::randu(img, 0, 256);
    const cv::Mat temp = img(cv::Rect(0, 123, 400, 40)).clone();
    EXPECT_EQ(template_locate(img, temp), cv::Point(0, 123));
}

TEST(Locate, OneColumnShortcutScoresAsTheFullMatch) {
    // The atlas and the profile have uniform rows: matching their first columns must give the
    // full two-dimensional match's best row and score.
    const cv::Mat part = atlas().rowRange(16000, 19000);
    const cv::Mat profile = synth_spectrum(atlas().rowRange(17400, 17900).clone(), 1.0);
    cv::Mat full;
    cv::matchTemplate(part, profile, full, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::Point at;
    cv::minMaxLoc(full, nullptr, &best, nullptr, &at);
    const MatchPeak peak = best_match(part, profile);
    EXPECT_EQ(peak.at, at);
    EXPECT_EQ(peak.at.y, 1400);
    EXPECT_NEAR(peak.score, best, 1e-4);
}

struct BandCase {
    const char* what;
    int startRow, rows;
    double pixelSize;
    bool flip;
    double noise;  // grey levels, standard deviation
    int tolerance;
};

class BandFromAtlas : public ::testing::TestWithParam<BandCase> {};

// A band of the atlas recorded by a camera of another pixel size: the band resampled to
// rows * 4.8 / P rows, spread over 640 columns, with noise.
cv::Mat recordBand(const BandCase& c) {
    const cv::Mat band = atlas()(cv::Rect(0, c.startRow, 1, c.rows));
    cv::Mat column;
    const int rows = static_cast<int>(std::lround(c.rows * kAtlasPixelSize / c.pixelSize));
    if (rows == c.rows) column = band.clone();
    else cv::resize(band, column, cv::Size(1, rows), 0, 0, rows < c.rows ? cv::INTER_AREA : cv::INTER_CUBIC);
    cv::Mat pic;
    cv::repeat(column, 1, 640, pic);
    if (c.noise > 0) {
        cv::Mat n(pic.size(), CV_16S);
        cv::RNG rng(42);
        rng.fill(n, cv::RNG::NORMAL, 0, c.noise);
        cv::Mat wide;
        pic.convertTo(wide, CV_16S);
        wide += n;
        wide.convertTo(pic, CV_8U);
    }
    if (c.flip) cv::flip(pic, pic, 0);
    return pic;
}

TEST_P(BandFromAtlas, IsFoundAtItsRow) {
    const BandCase c = GetParam();
    const cv::Mat pic = recordBand(c);
    const cv::Mat before = pic.clone();
    const AtlasMatch m = locate_in_atlas(atlas(), pic, c.pixelSize, c.flip);
    EXPECT_EQ(cv::countNonZero(pic != before), 0) << "the caller's picture was changed";
    EXPECT_NEAR(m.startY, c.startRow, c.tolerance) << c.what;
    EXPECT_NEAR(m.height, c.rows, 1) << c.what;
    EXPECT_DOUBLE_EQ(m.startNm, wavelength_of_row(m.startY));
    EXPECT_GT(m.score, 0.8) << c.what;
    // Locating again gives the same band: nothing is kept between two runs.
    const AtlasMatch again = locate_in_atlas(atlas(), pic, c.pixelSize, c.flip);
    EXPECT_EQ(again.startY, m.startY);
    EXPECT_EQ(again.height, m.height);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, BandFromAtlas,
    ::testing::Values(BandCase{"H-alpha, same camera", 17500, 700, 4.8, false, 0, 0},
                      BandCase{"Mg b, flipped", 8700, 400, 4.8, true, 0, 0},
                      BandCase{"violet, noisy", 1500, 300, 4.8, false, 4, 1},
                      BandCase{"Na D, 2.4 micron pixels, noisy", 13200, 600, 2.4, false, 4, 2},
                      BandCase{"H-beta, 3.75 micron pixels, flipped, noisy", 6700, 500, 3.75, true, 3, 2},
                      BandCase{"red, 6.45 micron pixels, noisy", 18600, 800, 6.45, false, 3, 2}));

TEST(Locate, ColourAndSixteenBitPicturesBecomeGrey) {
    cv::Mat u16(2, 2, CV_16U, cv::Scalar(0x12ff));
    EXPECT_EQ(to_grey8(u16).at<uchar>(0, 0), 0x12);
    cv::Mat bgr(2, 2, CV_8UC3, cv::Scalar(0, 0, 255));  // pure red: luma 0.299
    EXPECT_EQ(to_grey8(bgr).at<uchar>(1, 1), 76);
    cv::Mat bgra(2, 2, CV_8UC4, cv::Scalar(255, 255, 255, 0));
    EXPECT_EQ(to_grey8(bgra).at<uchar>(0, 1), 255);
}

TEST(Locate, MatchLineSaysWhatItsNumbersAre) {
    AtlasMatch m;
    m.startY = 17500;
    m.height = 640;
    m.startNm = wavelength_of_row(17500);
    m.score = 0.9876;
    EXPECT_EQ(match_line(m), "Lignes 17500 à 18140 de l'atlas (640 lignes), 651.00 à 660.98 nm, corrélation 0.988");
}

// Pictures without a spectrum are not "located": a flat picture has no profile to match, noise
// and a smooth gradient match nowhere well; each says so, with the best correlation found.
TEST(Locate, NoSpectrumNoMatch) {
    cv::Mat noise(600, 640, CV_8U);
    cv::RNG(3).fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat gradient(1000, 640, CV_8U);
    for (int y = 0; y < gradient.rows; ++y) gradient.row(y).setTo(255 - y * 255 / gradient.rows);
    const std::tuple<const char*, cv::Mat, double, std::string> cases[] = {
        {"flat", cv::Mat(600, 640, CV_8U, cv::Scalar(128)), 4.8, "Profil plat : aucun spectre à localiser dans l'image"},
        {"flat, resized", cv::Mat(600, 640, CV_8U, cv::Scalar(128)), 2.4, "Profil plat"},
        {"one row", cv::Mat(1, 640, CV_8U, cv::Scalar(7)), 4.8, "Profil plat"},
        {"seven rows", atlas()(cv::Rect(0, 9000, 400, 7)).clone(), 4.8,
         "Profil trop court pour le situer : 7 lignes de l'atlas, 50 au moins"},
        {"noise", noise, 4.8, "Aucune correspondance fiable dans l'atlas (corrélation 0."},
        {"noise, resized", noise, 9.6, "Aucune correspondance fiable"},
        {"gradient", gradient, 2.4, "Aucune correspondance fiable"},
    };
    for (const auto& [what, pic, size, message] : cases) {
        try {
            const AtlasMatch m = locate_in_atlas(atlas(), pic, size, false);
            ADD_FAILURE() << what << " located at " << m.startY << " with " << m.score;
        } catch (const LocateError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << what << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace pel::specmap

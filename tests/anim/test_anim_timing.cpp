/*
 * Checks the timing of an animation. anim_time_sample_validate reads the frame-count and
 * frame-rate fields, optionally dates the images from their _log.txt files, and returns the
 * ordered files, times d_sec, step echt, film length and flags. frame_plan then turns the times
 * and frame count into one entry per frame: two image indices and the fraction u between them.
 * Series and logs come from the writeSeries and writeLogFor fixtures, and PrintCapture collects
 * the printed warnings, which are checked word for word.
 */
#include <gtest/gtest.h>

#include "anim/anim_frames.h"
#include "anim/anim_timing.h"
#include "anim_fixtures.h"
#include "common/print_capture.h"

namespace {

using pel::testing::PrintCapture;
using pel::testing::TempDir;

// One worked example: nbTotal is the frame count asked for, echt the step in seconds expected,
// d_sec the image times expected.
struct TimingCase {
    const char* what;
    int n;                          // images in the series
    std::vector<int> logSeconds;    // observation times, in list order; empty: undated
    int nbTotal;
    double echt;
    std::vector<std::int64_t> d_sec;
    int frames;                     // frames made
};

class TimingExamples : public ::testing::TestWithParam<TimingCase> {};

// The step is the last image time over the frame count: 90 / 10 = 9, 90 / 30 = 3, 101 / 4 = 25.25,
// 101 / 1000 = 0.101, so the last frame, at (nbTotal − 1) × step, falls before the last image.
TEST_P(TimingExamples, GiveTheStepAndTheFrames) {
    const TimingCase& c = GetParam();
    TempDir dir;
    // Undated series come out 10 s apart whatever rate is asked, as d_sec in every undated case
    // shows.
    const auto files = pel::testing::writeSeries(dir, c.n);
    for (std::size_t i = 0; i < c.logSeconds.size(); ++i) pel::testing::writeLogFor(files[i], c.logSeconds[i]);
    PrintCapture out;
    // The fields are the frame count, the rate and whether to date from logs; dating is asked only
    // where logs were written.
    const auto t = pel::anim_time_sample_validate(files, {std::to_string(c.nbTotal), "10", !c.logSeconds.empty()});
    ASSERT_TRUE(t.ready()) << out.text();
    EXPECT_EQ(t.dated, !c.logSeconds.empty());
    EXPECT_EQ(t.d_sec, c.d_sec);
    EXPECT_DOUBLE_EQ(t.echt, c.echt);
    const auto plan = pel::frame_plan(t.d_sec, t.nbTotal);
    EXPECT_EQ(static_cast<int>(plan.size()), c.frames);
    // Frame k at time k x step, between the images around it.
    if (c.nbTotal != c.n)
        for (int k = 0; k < c.frames; ++k) {
            // A frame's time is rebuilt from its plan entry; with a 3 s step, frame 4 at 12 s lies
            // between the images at 10 and 20 s with u 0.2.
            const double time = t.d_sec[plan[k].i0] + plan[k].u * double(t.d_sec[plan[k].i1] - t.d_sec[plan[k].i0]);
            EXPECT_NEAR(time, k * c.echt, 1e-9) << k;
        }
    // When as many frames as images are asked, each frame is its image with u 0, even where the
    // step, 9.5 for twenty images, would not land on the image times.
    if (c.nbTotal == c.n) {
        for (int k = 0; k < c.n; ++k) EXPECT_TRUE(plan[k].i0 == k && plan[k].u == 0.0) << k;
    }
    // A valid request prints nothing.
    EXPECT_TRUE(out.text().empty()) << out.text();
}

INSTANTIATE_TEST_SUITE_P(
    Anim, TimingExamples,
    ::testing::Values(
        TimingCase{"ten undated, ten frames: the images", 10, {}, 10, 9, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 10},
        TimingCase{"ten undated, thirty frames", 10, {}, 30, 3, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 30},
        TimingCase{"twenty undated, twenty frames: the images, whatever the step",
                   20, {}, 20, 9.5, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190},
                   20},
        TimingCase{"dated 0, 100, 101 in shuffled order: the step not rounded", 3, {100, 0, 101}, 4, 25.25, {0, 100, 101}, 4},
        TimingCase{"dated, a thousand frames asked: a thousand made", 3, {100, 0, 101}, 1000, 0.101, {0, 100, 101}, 1000},
        TimingCase{"ten undated, two hundred frames for 90 s", 10, {}, 200, 0.45, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 200}),
    [](const auto& tp) { return "case" + std::to_string(tp.index); });

TEST(AnimTiming, DatingOrdersTheSeriesAndUsesTheOriginalsLogs) {
    TempDir dir;
    auto files = pel::testing::writeSeries(dir, 3);
    // Logged times 100, 0, 101 put files[1] first once sorted.
    pel::testing::writeLogFor(files[0], 100);
    pel::testing::writeLogFor(files[1], 0);
    pel::testing::writeLogFor(files[2], 101);
    // A cropped series has no logs of its own: its originals date it.
    const std::vector<std::string> crops = {dir.file("cra.png"), dir.file("crb.png"), dir.file("crc.png")};
    for (std::size_t i = 0; i < crops.size(); ++i) pel::write_image(crops[i], pel::testing::rampImage(4, 4, 100 * int(i)));
    // The originals, passed in the crops' order, give the crops their times, so the crops are
    // reordered to crops[1], crops[0], crops[2].
    const auto t = pel::anim_time_sample_validate(crops, {"4", "5", true}, files);
    EXPECT_TRUE(t.dated);
    EXPECT_EQ(t.files, (std::vector<std::string>{crops[1], crops[0], crops[2]}));
    EXPECT_EQ(t.d_sec, (std::vector<std::int64_t>{0, 100, 101}));
    // The width is read from the images, 4 pixels here.
    EXPECT_EQ(t.width, 4);
}

TEST(AnimTiming, FieldsThatAreNotWholeNumbersFallBack) {
    TempDir dir;
    const auto files = pel::testing::writeSeries(dir, 10);
    // The typed fields, the texts shown after falling back, the rate used and the message
    // expected.
    struct Case { std::string nb, fps, nbShown, fpsShown; int frps; const char* line; };
    // A count that is not a positive whole number falls back to the 10 images; a bad rate to 1,
    // and a rate above 30 to 30.
    const Case cases[] = {
        {"dix", "4", "10", "4", 4, "Nb final d'image : doit etre valeur entiere numérique"},
        {"30", "abc", "30", "1", 1, "Images par seconde : doit etre valeur entiere numérique"},
        {"30", "45", "30", "30", 30, "Images par seconde supérieure à 30 i/s"},
        {"-3", "2.5", "10", "1", 1, "Images par seconde : doit etre valeur entiere numérique"},
    };
    for (const auto& c : cases) {
        PrintCapture out;
        const auto t = pel::anim_time_sample_validate(files, {c.nb, c.fps, false});
        EXPECT_TRUE(out.has(c.line)) << c.nb << " " << c.fps << ": " << out.text();
        EXPECT_EQ(t.nbTotalText, c.nbShown);
        EXPECT_EQ(t.fpsText, c.fpsShown);
        EXPECT_EQ(t.frps, c.frps);
        // The film length is frames over rate, 30 frames at 30 i/s → 1 s.
        EXPECT_DOUBLE_EQ(t.filmLength, std::stod(c.nbShown) / c.frps);
        EXPECT_TRUE(t.ready());
    }
}

TEST(AnimTiming, ARateOfZeroOrASeriesOfOneDateIsAFault) {
    TempDir dir;
    const auto files = pel::testing::writeSeries(dir, 3);
    {
        PrintCapture out;
        // A rate of 0 is refused outright rather than replaced, so the timing is not ready.
        const auto t = pel::anim_time_sample_validate(files, {"10", "0", false});
        EXPECT_FALSE(t.ready());
        EXPECT_TRUE(out.has("Images par seconde : doit être au moins 1")) << out.text();
    }
    // All images at 50 s leave a zero span to divide by the frame count, which is refused.
    for (const auto& f : files) pel::testing::writeLogFor(f, 50);
    PrintCapture out;
    const auto t = pel::anim_time_sample_validate(files, {"10", "5", true});
    EXPECT_FALSE(t.ready());
    EXPECT_TRUE(out.has("Durée nulle : toutes les images ont la même date")) << out.text();
    // A whole length prints without decimals, otherwise with one: 10 / 3 → "3.3".
    EXPECT_EQ(pel::film_length_text(100), "100");
    EXPECT_EQ(pel::film_length_text(10.0 / 3), "3.3");
}

// A log that cannot be read fails the dating: the series is spaced evenly (never dated around a
// time of 0), with a line naming the log.
TEST(AnimTiming, DatingASingleImageOrWithAMissingLog) {
    TempDir dir;
    const auto files = pel::testing::writeSeries(dir, 3);
    {
        PrintCapture out;
        // Dating one image with no log sets noLog and leaves it undated.
        const auto t = pel::anim_time_sample_validate({files[0]}, {"1", "1", true});
        EXPECT_TRUE(t.noLog);
        EXPECT_FALSE(t.dated);
        EXPECT_TRUE(out.has("Pas de fichier _log.txt"));
    }
    // files[1] gets no log, so dating fails for the whole series.
    pel::testing::writeLogFor(files[0], 300);
    pel::testing::writeLogFor(files[2], 100);
    PrintCapture out;
    const auto t = pel::anim_time_sample_validate(files, {"6", "1", true});
    EXPECT_TRUE(t.noLog);
    EXPECT_FALSE(t.dated);
    EXPECT_EQ(t.files, files);  // not reordered
    EXPECT_EQ(t.d_sec, (std::vector<std::int64_t>{0, 10, 20}));
    EXPECT_TRUE(t.ready());
    // The log path named in the message is the image path with "_disk.png" replaced by "_log.txt".
    const std::string log = files[1].substr(0, files[1].size() - std::string("_disk.png").size()) + "_log.txt";
    EXPECT_TRUE(out.contains("Pas de fichier _log.txt " + log)) << out.text();
}

TEST(AnimTiming, LargeComputationQuestion) {
    TempDir dir;
    const std::string big = dir.file("big.png"), small = dir.file("small.png");
    // A 1500-pixel side triggers the question even with a 20-wide image and 10 frames; a 1499
    // square does so only with 500 frames.
    pel::write_image(big, cv::Mat(1500, 20, CV_8UC1, cv::Scalar(1)));
    pel::write_image(small, cv::Mat(1499, 1499, CV_8UC1, cv::Scalar(1)));
    EXPECT_TRUE(pel::anim_time_sample_validate({big, big}, {"10", "1", false}).askLarge);
    EXPECT_FALSE(pel::anim_time_sample_validate({small, small}, {"10", "1", false}).askLarge);
    EXPECT_TRUE(pel::anim_time_sample_validate({small, small}, {"500", "1", false}).askLarge);
    // An empty series is never ready.
    EXPECT_FALSE(pel::anim_time_sample_validate({}, {"500", "1", false}).ready());
}

TEST(AnimTiming, RoundHalfEven) {
    // Each triple is numerator, denominator, quotient: 9.5 → 10, 2.5 → 2, 3.5 → 4, 0.5 → 0, 1.5 →
    // 2 go to the even neighbour, 25.25 → 25 to the nearest.
    const std::int64_t cases[][3] = {{190, 20, 10}, {101, 4, 25}, {90, 30, 3}, {5, 2, 2}, {7, 2, 4}, {1, 2, 0}, {3, 2, 2}};
    for (const auto& c : cases) EXPECT_EQ(pel::round_half_even(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

}  // namespace

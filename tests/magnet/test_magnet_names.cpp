#include <gtest/gtest.h>

#include "common/print_capture.h"
#include "magnet/magnet_names.h"

namespace pel::magnet {
namespace {

using pel::testing::PrintCapture;
using Names = std::vector<std::string>;

constexpr const char* kNamesR = "Polarisation droite : Erreur noms de fichier";
constexpr const char* kCountR = "Polarisation droite : Erreur nombre de fichiers polarisation droite r et b différents";
constexpr const char* kNamesL = "Polarisation gauche : Erreur noms de fichier";
constexpr const char* kCountL = "Polarisation gauche : Erreur nombre de fichiers polarisation gauche r et b différents";

const Names kGoodLeft = {"g_r-1.fits", "g_b-1.fits"};

struct NameCase {
    const char* name;
    Names droite, gauche;
    Names lines;  // printed, in order
    bool ok;
    std::string racine_droite, racine_gauche;
    int nb_droite;
};

class PolarNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PolarNames, RootsCountsAndMessages) {
    const auto& c = GetParam();
    PrintCapture out;
    const PolarCheck got = check_polar_names(c.droite, c.gauche);
    EXPECT_EQ(out.text().empty() ? Names{} : out.lines(), c.lines);
    EXPECT_EQ(got.ok, c.ok);
    EXPECT_EQ(got.racine_droite, c.racine_droite);
    EXPECT_EQ(got.racine_gauche, c.racine_gauche);
    if (c.ok) {
        EXPECT_EQ(got.nb_droite, c.nb_droite);
        EXPECT_EQ(got.nb_gauche, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Magnet, PolarNames,
    ::testing::Values(
        NameCase{"TwoOfEach", {"s_b-1.fits", "s_b-2.fits", "s_r-1.fits", "s_r-2.fits"}, kGoodLeft, {}, true, "s_", "g_", 2},
        // The root comes from the first name whatever its wing; "b-" wins when both occur.
        NameCase{"FirstNameRed", {"s_r-1.fits", "s_b-1.fits"}, kGoodLeft, {}, true, "s_", "g_", 1},
        NameCase{"CountsDiffer", {"s_b-1.fits", "s_r-1.fits", "s_r-2.fits"}, kGoodLeft, {kCountR}, false, "s_", "g_", 0},
        // A right name error stops the checks: the bad left list says nothing.
        NameCase{"TwoRoots", {"s_b-1.fits", "t_r-1.fits"}, {"x.fits"}, {kNamesR}, false, "", "", 0},
        NameCase{"NoWingInFirstName", {"sun.fits", "s_b-1.fits"}, kGoodLeft, {kNamesR}, false, "", "", 0},
        // A root holding "b-" is cut there; the counts then find no red series under it.
        NameCase{"RootHoldsWing", {"ab-x_b-1.fits", "ab-x_r-1.fits"}, kGoodLeft, {kCountR}, false, "a", "g_", 0},
        // A count error goes on to the left list, whose errors are printed too.
        NameCase{"BothCountsDiffer", {"s_b-1.fits"}, {"g_r-1.fits"}, {kCountR, kCountL}, false, "s_", "g_", 0},
        NameCase{"LeftNames", {"s_b-1.fits", "s_r-1.fits"}, {"g_b-1.fits", "h_r-1.fits"}, {kNamesL}, false, "s_", "", 1},
        // An empty list computes nothing and has no line of its own.
        NameCase{"EmptyLeft", {"s_b-1.fits", "s_r-1.fits"}, {}, {}, false, "s_", "", 1},
        NameCase{"EmptyRight", {}, {"g_b-1.fits"}, {kCountL}, false, "", "g_", 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace pel::magnet

#pragma once
// The names of the polarisation files: one root per polarisation, then "b-" or "r-", the image
// number k = 1..n and ".fits" (droite_b-1.fits, droite_r-1.fits, ...).

#include <optional>
#include <string>
#include <vector>

namespace pel::magnet {

// The root of a polarisation's names, from its first name: the text before the first "b-" when
// there is one, else before the first "r-"; nullopt when the name holds neither.
std::optional<std::string> polar_root(const std::string& first_name);

// Number of names holding `root` + `wing` ("b-" or "r-").
int count_series(const std::vector<std::string>& names, const std::string& root, const std::string& wing);

// Outcome of the checks of both lists.
struct PolarCheck {
    bool ok = false;            // both lists name complete series: compute
    std::string racine_droite;  // roots found; "" after a name error
    std::string racine_gauche;
    int nb_droite = 0;          // images per series (the count of b- names)
    int nb_gauche = 0;
};

// Checks the short names of the right and left lists, printing a line for each fault:
// - names: every name must hold the root of the first ("<side> : Erreur noms de fichier"); after a
//   right name error the left list is not examined;
// - counts: as many b- names as r- names, and at least one ("... r et b différents"); a count error
//   does not stop the other checks.
// An empty list fails without a line of its own.
PolarCheck check_polar_names(const std::vector<std::string>& droite, const std::vector<std::string>& gauche);

}  // namespace pel::magnet

/*
 * Checks the right and left polarisation name lists before a magnetogram run: polar_root takes a
 * root from a list's first name, checkOne requires every name to hold that root and equal nonzero
 * counts of root+"b-" and root+"r-" names, and check_polar_names applies checkOne to the right
 * list, then the left, collecting the roots and counts.
 */
#include "magnet/magnet_names.h"

#include "core/print.h"
#include "magnet/magnet_messages.h"

namespace pel::magnet {

namespace {

enum class Check { Empty, Names, Count, Ok };

// One list: its root and b- count, printing its own lines.
Check checkOne(const std::vector<std::string>& names, const char* msgNames, const char* msgCount, std::string& root,
               int& count) {
    // Cleared first, so a failing list leaves "" and 0 in the PolarCheck.
    root.clear();
    count = 0;
    if (names.empty()) return Check::Empty;
    const auto found = polar_root(names.front());
    bool same = found.has_value();
    if (same)
        for (const auto& n : names)
            if (n.find(*found) == std::string::npos) same = false;
    if (!same) {
        print(tr(msgNames));
        return Check::Names;
    }
    root = *found;
    const int nr = count_series(names, root, "r-");
    const int nb = count_series(names, root, "b-");
    if (nr != nb || nr == 0) {
        print(tr(msgCount));
        return Check::Count;
    }
    count = nb;
    return Check::Ok;
}

}  // namespace

std::optional<std::string> polar_root(const std::string& first_name) {
    // "b-" is searched before "r-": "sun_r-b-1.fits" gives the root "sun_r-".
    if (const auto b = first_name.find("b-"); b != std::string::npos) return first_name.substr(0, b);
    if (const auto r = first_name.find("r-"); r != std::string::npos) return first_name.substr(0, r);
    return std::nullopt;
}

int count_series(const std::vector<std::string>& names, const std::string& root, const std::string& wing) {
    const std::string key = root + wing;
    int n = 0;
    for (const auto& name : names)
        if (name.find(key) != std::string::npos) ++n;
    return n;
}

PolarCheck check_polar_names(const std::vector<std::string>& droite, const std::vector<std::string>& gauche) {
    PolarCheck c;
    const Check right = checkOne(droite, kMsgNamesDroite, kMsgCountDroite, c.racine_droite, c.nb_droite);
    // Only a right name error skips the left list; a right count error still lets the left list
    // print its own lines.
    if (right == Check::Names) return c;
    const Check left = checkOne(gauche, kMsgNamesGauche, kMsgCountGauche, c.racine_gauche, c.nb_gauche);
    c.ok = right == Check::Ok && left == Check::Ok;
    return c;
}

}  // namespace pel::magnet

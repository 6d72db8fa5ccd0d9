/*
 * Lists the atlas lines that fall in a located band, with their rows in the user's picture, and
 * reads places of the atlas a user types. picture_row undoes the resize and flip recorded in an
 * AtlasMatch. lines_in_band uses it to turn each line's wavelength into an atlas row and a picture
 * row. band_line_text formats one such line for the console. find_atlas_place tries a wavelength
 * first, then compares names and species word by word through words(), picking the strongest line
 * that matches.
 */
#include "specmap/line_list.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <sstream>

#include "core/decimal_text.h"
#include "core/print.h"
#include "specmap/atlas.h"
#include "specmap/specmap_messages.h"

namespace pel::specmap {

namespace {

// Lower case, hyphens as spaces, one space between words: how names are compared.
std::vector<std::string> words(std::string_view text) {
    std::string s(text);
    // Hyphens become spaces before splitting, so "H-alpha" gives the words "h" and "alpha", the
    // same as "H alpha".
    for (char& c : s) c = c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool holdsInARow(const std::vector<std::string>& name, const std::vector<std::string>& typed) {
    // An empty typed list never matches, although std::search would find an empty sequence at the
    // start of any name.
    return !typed.empty() && std::search(name.begin(), name.end(), typed.begin(), typed.end()) != name.end();
}

std::string nmText(double nm) { return QString::number(nm, 'f', 3).toStdString(); }

std::optional<double> wavelength(std::string_view text) {
    std::string s(text);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    // The unit, when written: nm, or angstroms (A, Å, angstrom).
    enum class Unit { None, Nm, Angstrom } unit = Unit::None;
    // The suffixes in the list are lower case, so only the text's characters are lowered and
    // compared with them.
    const auto endsWith = [&](std::string_view suffix) {
        if (s.size() < suffix.size()) return false;
        for (std::size_t i = 0; i < suffix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) !=
                static_cast<unsigned char>(suffix[i]))
                return false;
        return true;
    };
    for (const auto& [suffix, u] : {std::pair<std::string_view, Unit>{"nm", Unit::Nm},
                                    {"angstroms", Unit::Angstrom}, {"angstrom", Unit::Angstrom},
                                    {"\xc3\x85", Unit::Angstrom}, {"a", Unit::Angstrom}})
        if (endsWith(suffix)) {
            s.resize(s.size() - suffix.size());
            unit = u;
            break;
        }
    const std::optional<double> v = parse_decimal(s);
    if (!v) return std::nullopt;
    // Without a unit, a value of 1000 or more counts as angstroms: "6562.8" gives 656.28 nm, while
    // "656.28" stays in nm.
    const bool angstrom = unit == Unit::Angstrom || (unit == Unit::None && *v >= 1000);
    const double nm = angstrom ? *v / 10 : *v;
    // The negated range test also refuses NaN. The last atlas row sets the upper end: 378.0 +
    // 0.0156 * 20499 is about 697.78 nm.
    if (!(nm >= wavelength_of_row(0) && nm <= wavelength_of_row(kAtlasRows - 1))) return std::nullopt;
    return nm;
}

}  // namespace

double picture_row(const AtlasMatch& m, double atlasRow) {
    // A band or picture with no rows would divide by zero, so row 0 is returned instead.
    if (m.height <= 0 || m.pictureRows <= 0) return 0;
    // The picture's R rows were resized to the band's height: an output row y samples the
    // picture at (y + 0.5) R / height - 0.5.
    const double rows = m.pictureRows;
    // Example: with startY 1000, height 300 and a 600-row picture, atlas row 1000 gives 0.5 and
    // atlas row 1299 gives 598.5.
    const double y = (atlasRow - m.startY + 0.5) * rows / m.height - 0.5;
    const double clamped = std::clamp(y, 0.0, rows - 1);
    return m.flipped ? rows - 1 - clamped : clamped;
}

std::vector<BandLine> lines_in_band(const AtlasMatch& m, const std::vector<SolarLine>& lines) {
    std::vector<BandLine> out;
    for (const SolarLine& l : lines) {
        const double row = row_of_wavelength(l.nm);
        // The bounds are inclusive: rows from startY up to the band's last row, startY + height -
        // 1.
        if (row < m.startY || row > m.startY + m.height - 1) continue;
        out.push_back({l.nm, l.species, l.name, row, picture_row(m, row)});
    }
    std::sort(out.begin(), out.end(), [](const BandLine& a, const BandLine& b) { return a.nm < b.nm; });
    return out;
}

std::string line_label(const BandLine& line) {
    return line.name.empty() ? line.species : line.species + " (" + line.name + ")";
}

std::string band_line_text(const BandLine& line) {
    return QString::fromStdString(tr(kMsgBandLine))
        .arg(QString::fromStdString(nmText(line.nm)), QString::fromStdString(line_label(line)))
        .arg(std::lround(line.pictureRow))
        .toStdString();
}

std::optional<AtlasPlace> find_atlas_place(std::string_view text, const std::vector<SolarLine>& lines) {
    // Texts longer than 100 characters are refused before any parsing.
    if (text.size() > 100) return std::nullopt;
    if (const auto nm = wavelength(text)) return AtlasPlace{*nm, nmText(*nm) + " nm"};
    const std::vector<std::string> typed = words(text);
    if (typed.empty()) return std::nullopt;
    // The strongest line that passes the first test any line passes.
    const std::function<bool(const SolarLine&)> tests[] = {
        [&](const SolarLine& l) { return words(l.name) == typed; },
        [&](const SolarLine& l) { return holdsInARow(words(l.name), typed); },
        [&](const SolarLine& l) { return words(l.species) == typed; }};
    // A later test runs only when no line passes an earlier one, so an exact name wins over a
    // stronger line whose name only holds the typed words.
    for (const auto& passes : tests) {
        const SolarLine* best = nullptr;
        for (const SolarLine& l : lines)
            if (passes(l) && (!best || l.ewPm > best->ewPm)) best = &l;
        if (best) {
            const std::string name = best->name.empty() ? best->species : best->name;
            return AtlasPlace{best->nm, name + " " + nmText(best->nm) + " nm"};
        }
    }
    return std::nullopt;
}

}  // namespace pel::specmap

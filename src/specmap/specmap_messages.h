/*
 * Each text is marked with QT_TRANSLATE_NOOP, which leaves the constant as the French source text
 * while letting Qt's translation tools collect it under the main_wnd_UI context. Texts ending in a
 * colon are printed with the offending value after them. Texts with %1, %2 and so on are numbered
 * placeholders for the values the caller inserts.
 */
#pragma once
// Console texts of the line locator that go through the translation catalogue (context
// main_wnd_UI). Print them with pel::tr(...).

#include <QtGlobal>

namespace pel::specmap {

inline constexpr const char* kMsgPixelSize =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Taille pixel invalide (nombre positif attendu) :");
inline constexpr const char* kMsgNoPicture = QT_TRANSLATE_NOOP("main_wnd_UI", "Aucune image de spectre à localiser");
inline constexpr const char* kMsgEmptyProfile =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Profil vide : trop peu de lignes pour cette taille pixel :");
inline constexpr const char* kMsgTooTall = QT_TRANSLATE_NOOP("main_wnd_UI", "Profil plus haut que l'atlas :");
inline constexpr const char* kMsgNarrowAtlas = QT_TRANSLATE_NOOP("main_wnd_UI", "Atlas trop étroit (400 colonnes au moins) :");
inline constexpr const char* kMsgAtlasMissing =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Atlas du spectre solaire illisible, carte spectrale désactivée :");
inline constexpr const char* kMsgFlat =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Profil plat : aucun spectre à localiser dans l'image");
// %1 is the number of atlas rows the profile spans; %2 is the fewest that are accepted.
inline constexpr const char* kMsgShort =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Profil trop court pour le situer : %1 lignes de l'atlas, %2 au moins");
inline constexpr const char* kMsgNoMatch =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Aucune correspondance fiable dans l'atlas (corrélation %1 < %2)");
// The six placeholders follow match_line's order: the first and last atlas rows, the row count,
// the first and last wavelengths, and the correlation.
inline constexpr const char* kMsgMatch =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Lignes %1 à %2 de l'atlas (%3 lignes), %4 à %5 nm, corrélation %6");
inline constexpr const char* kMsgBandLine = QT_TRANSLATE_NOOP("main_wnd_UI", "%1 nm %2 : ligne %3 de l'image");
// The atlas's wavelength range is written into the text itself, so it does not follow a change to
// the atlas.
inline constexpr const char* kMsgUnknownPlace =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Ni raie ni longueur d'onde de l'atlas (378 à 697,8 nm) :");
inline constexpr const char* kMsgPlanes = QT_TRANSLATE_NOOP("main_wnd_UI", "Image de spectre illisible, plans :");

}  // namespace pel::specmap

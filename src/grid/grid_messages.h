#pragma once
// Console texts of the grid that go through the translation catalogue (context main_wnd_UI).
// Print them with pel::tr(...), followed by what they are about.

#include <QtGlobal>

namespace pel::grid {

inline constexpr const char* kMsgNoDisk = QT_TRANSLATE_NOOP("main_wnd_UI", "Pas de disque dans l'image :");
inline constexpr const char* kMsgDate = QT_TRANSLATE_NOOP("main_wnd_UI", "Date non comprise :");
inline constexpr const char* kMsgNoDate =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Pas de date d'observation dans l'entête : en saisir une");
inline constexpr const char* kMsgAngleP = QT_TRANSLATE_NOOP("main_wnd_UI", "Angle P non valable (nombre attendu) :");

inline constexpr const char* kMsgGongNoDate =
    QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : pas de date : ouvrir une image fits datée ou saisir une date");

}  // namespace pel::grid

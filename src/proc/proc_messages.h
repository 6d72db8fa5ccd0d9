#pragma once
// Console texts of the processing operations that go through the translation catalogue
// (context main_wnd_UI). Print them with pel::tr(...).

#include <QtGlobal>

namespace pel::proc {

inline constexpr const char* kMsgCropValues = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur valeurs x ou y");
inline constexpr const char* kMsgNoRadius = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur lecture rayon du disque");
inline constexpr const char* kMsgOpenFailed = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur ouverture fichier : ");
// Colourisation, the helium correction and the flattening work on one plane.
inline constexpr const char* kMsgColourImage =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Image couleur : ce traitement demande une image monochrome");

}  // namespace pel::proc

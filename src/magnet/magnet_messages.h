#pragma once
// Console texts of the magnetogram that go through the translation catalogue (context
// main_wnd_UI). Print them with pel::tr(...).

#include <QtGlobal>

namespace pel::magnet {

// Name and count checks of the two polarisations.
inline constexpr const char* kMsgNamesDroite =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Polarisation droite : Erreur noms de fichier");
inline constexpr const char* kMsgCountDroite = QT_TRANSLATE_NOOP(
    "main_wnd_UI", "Polarisation droite : Erreur nombre de fichiers polarisation droite r et b différents");
inline constexpr const char* kMsgNamesGauche =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Polarisation gauche : Erreur noms de fichier");
inline constexpr const char* kMsgCountGauche = QT_TRANSLATE_NOOP(
    "main_wnd_UI", "Polarisation gauche : Erreur nombre de fichiers polarisation gauche r et b différents");

// Inputs the computation cannot use; each is followed by the file or the values concerned.
inline constexpr const char* kMsgUnreadable = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur lecture image FITS :");
inline constexpr const char* kMsgKeyword = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur mot-clé FITS absent ou invalide :");
inline constexpr const char* kMsgCropSize =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur zone découpée de taille différente de la première :");
inline constexpr const char* kMsgCropEmpty = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur disque hors de l'image :");
inline constexpr const char* kMsgNormPoint =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur point de normalisation hors de la zone découpée :");
inline constexpr const char* kMsgDarkCentre =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur centre du disque pas plus lumineux que le ciel :");
inline constexpr const char* kMsgSameLists =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur mêmes fichiers pour les polarisations droite et gauche");
inline constexpr const char* kMsgCount = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur nombre d'images par série :");
inline constexpr const char* kMsgWrite = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur écriture fichier :");

// The level shown in full colour in the colour magnetogram, followed by the value.
inline constexpr const char* kMsgClip = QT_TRANSLATE_NOOP("main_wnd_UI", "Niveau de saturation de mag_s_color.png :");

inline constexpr const char* kMsgClipInvalid =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Niveau de saturation invalide (nombre positif attendu) :");

inline constexpr const char* kNoPolarisation =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Aucun fichier de polarisation : ouvrir d'abord les listes droite et gauche");

}  // namespace pel::magnet

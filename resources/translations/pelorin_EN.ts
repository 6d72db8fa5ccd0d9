<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>main_wnd_UI</name>
    <message>
        <source>Sélection</source>
        <translation>Selection</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>Lecture vidéo</source>
        <translation>Play video</translation>
    </message>
    <message>
        <source>Carte spectrale</source>
        <translation>Spectral map</translation>
    </message>
    <message>
        <source>Image à localiser</source>
        <translation>Image to locate</translation>
    </message>
    <message>
        <source>Bande trouvée</source>
        <translation>Band found</translation>
    </message>
    <message>
        <source>Traitements</source>
        <translation>Processing</translation>
    </message>
    <message>
        <source>Grille</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>Commandes</source>
        <translation>Controls</translation>
    </message>
    <message>
        <source>Ouvrir images</source>
        <translation>Open images</translation>
    </message>
    <message>
        <source>Ouvrir liste</source>
        <translation>Open list</translation>
    </message>
    <message>
        <source>Sauver liste</source>
        <translation>Save list</translation>
    </message>
    <message>
        <source>Retirer image</source>
        <translation>Remove image</translation>
    </message>
    <message>
        <source>Inverser haut-bas</source>
        <translation>Flip top-bottom</translation>
    </message>
    <message>
        <source>Inverser droite-gauche</source>
        <translation>Flip left-right</translation>
    </message>
    <message>
        <source>Répertoire de travail</source>
        <translation>Working directory</translation>
    </message>
    <message>
        <source>Fichiers</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Empilement</source>
        <translation>Stacking</translation>
    </message>
    <message>
        <source>Sans alignement</source>
        <translation>No alignment</translation>
    </message>
    <message>
        <source>Série associée</source>
        <translation>Companion series</translation>
    </message>
    <message>
        <source>Accentuation faible</source>
        <translation>Low sharpening</translation>
    </message>
    <message>
        <source>Accentuation forte</source>
        <translation>Strong sharpening</translation>
    </message>
    <message>
        <source>Empiler</source>
        <translation>Stack</translation>
    </message>
    <message>
        <source>Résultats</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>Ouvrir répertoire</source>
        <translation>Open directory</translation>
    </message>
    <message>
        <source>Motif</source>
        <translation>Pattern</translation>
    </message>
    <message>
        <source>Examen</source>
        <translation>Examination</translation>
    </message>
    <message>
        <source>Précédente</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>Suivante</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Référence</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>Retirer de la liste</source>
        <translation>Remove from list</translation>
    </message>
    <message>
        <source>Trier par qualité</source>
        <translation>Sort by quality</translation>
    </message>
    <message>
        <source>Trier par nom</source>
        <translation>Sort by name</translation>
    </message>
    <message>
        <source>Ajouter à la sélection</source>
        <translation>Add to selection</translation>
    </message>
    <message>
        <source>Vider la sélection</source>
        <translation>Clear selection</translation>
    </message>
    <message>
        <source>Nouvelle liste de base</source>
        <translation>New base list</translation>
    </message>
    <message>
        <source>Accentuation</source>
        <translation>Sharpening</translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Faible</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>Forte</source>
        <translation>Strong</translation>
    </message>
    <message>
        <source>Créer la mosaïque</source>
        <translation>Make mosaic</translation>
    </message>
    <message>
        <source>Fichiers png (*.png);;Fichiers disk.png (*_disk.png);;Fichiers protus.png (*_protus.png);;Fichiers clahe.png (*_clahe.png);;Fichiers recon fits (*_recon.fits);;Tous les fichiers (*)</source>
        <translation>png files (*.png);;disk.png files (*_disk.png);;protus.png files (*_protus.png);;clahe.png files (*_clahe.png);;recon fits files (*_recon.fits);;All files (*)</translation>
    </message>
    <message>
        <source>Erreur lecture géométrie</source>
        <translation>Error reading the geometry</translation>
    </message>
    <message>
        <source>Lecture des vignettes arrêtée</source>
        <translation>Reading of the thumbnails stopped</translation>
    </message>
    <message>
        <source>Erreur lecture image :</source>
        <translation>Error reading image:</translation>
    </message>
    <message>
        <source>Mosaïque arrêtée</source>
        <translation>Mosaic stopped</translation>
    </message>
    <message>
        <source>Ajouter images</source>
        <translation>Add images</translation>
    </message>
    <message>
        <source>Recadrage</source>
        <translation>Cropping</translation>
    </message>
    <message>
        <source>Recadrer</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>Réinitialiser</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Film</source>
        <translation>Film</translation>
    </message>
    <message>
        <source>Taille (h x l)</source>
        <translation>Size (h x w)</translation>
    </message>
    <message>
        <source>Nb images</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>Nb final</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>Nombre final d'images du film</source>
        <translation>Number of frames of the film</translation>
    </message>
    <message>
        <source>Images/s</source>
        <translation>Frames/s</translation>
    </message>
    <message>
        <source>Images par seconde, 30 au plus</source>
        <translation>Frames per second, 30 at most</translation>
    </message>
    <message>
        <source>Échelle</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Facteur d'échelle de la vidéo</source>
        <translation>Scale factor of the video</translation>
    </message>
    <message>
        <source>Durée (s)</source>
        <translation>Length (s)</translation>
    </message>
    <message>
        <source>Nom</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Nom des fichiers du film</source>
        <translation>Name of the film files</translation>
    </message>
    <message>
        <source>Dater les images par leur log</source>
        <translation>Date images from their logs</translation>
    </message>
    <message>
        <source>Recaler les images sur le disque</source>
        <translation>Register the images on the disk</translation>
    </message>
    <message>
        <source>Aligne chaque image sur la première par son disque, affiné par corrélation de phase ; écrit les décalages dans NOM_shifts.csv</source>
        <translation>Aligns every image on the first by its disk, refined by phase correlation; writes the shifts to NAME_shifts.csv</translation>
    </message>
    <message>
        <source>Heure UTC sur les trames</source>
        <translation>UTC time on the frames</translation>
    </message>
    <message>
        <source>Écrit la date et l&apos;heure UTC de chaque trame dans son coin inférieur gauche (série datée)</source>
        <translation>Writes each frame&apos;s UTC date and time in its lower left corner (dated series)</translation>
    </message>
    <message>
        <source>Qualité (CRF)</source>
        <translation>Quality (CRF)</translation>
    </message>
    <message>
        <source>Qualité de la vidéo MP4 : 0 sans perte, 18 visuellement sans perte, 51 la plus compressée</source>
        <translation>Quality of the MP4 video: 0 lossless, 18 visually lossless, 51 most compressed</translation>
    </message>
    <message>
        <source>Fichiers png (*.png);;Fichiers disk png (*_disk.png);;Fichiers protus (*_protus.png);;Fichiers clahe png (*_clahe.png);;Fichiers fits (*.fits);;Tous les fichiers (*)</source>
        <translation>png files (*.png);;disk png files (*_disk.png);;protus files (*_protus.png);;clahe png files (*_clahe.png);;fits files (*.fits);;All files (*)</translation>
    </message>
    <message>
        <source>Créer l'animation</source>
        <translation>Make animation</translation>
    </message>
    <message>
        <source>Ouvrir image spectre</source>
        <translation>Open spectrum image</translation>
    </message>
    <message>
        <source>Taille pixel (µm)</source>
        <translation>Pixel size (µm)</translation>
    </message>
    <message>
        <source>Spectre inversé</source>
        <translation>Reversed spectrum</translation>
    </message>
    <message>
        <source>Localiser</source>
        <translation>Locate</translation>
    </message>
    <message>
        <source>Atlas</source>
        <translation>Atlas</translation>
    </message>
    <message>
        <source>Début de l'atlas</source>
        <translation>Start of atlas</translation>
    </message>
    <message>
        <source>Ouvrir polarisation droite</source>
        <translation>Open right polarisation</translation>
    </message>
    <message>
        <source>Polarisation droite</source>
        <translation>Right polarisation</translation>
    </message>
    <message>
        <source>Ouvrir polarisation gauche</source>
        <translation>Open left polarisation</translation>
    </message>
    <message>
        <source>Polarisation gauche</source>
        <translation>Left polarisation</translation>
    </message>
    <message>
        <source>Calculer le magnétogramme</source>
        <translation>Compute magnetogram</translation>
    </message>
    <message>
        <source>Ouvrir fichier SER</source>
        <translation>Open SER file</translation>
    </message>
    <message>
        <source>Fichier SER</source>
        <translation>SER file</translation>
    </message>
    <message>
        <source>Image raw</source>
        <translation>Raw image</translation>
    </message>
    <message>
        <source>Trames</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>Trame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>Aller à la trame</source>
        <translation>Go to frame</translation>
    </message>
    <message>
        <source>Lecture</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Profil spectral</source>
        <translation>Spectral profile</translation>
    </message>
    <message>
        <source>Colonne x :</source>
        <translation>Column x:</translation>
    </message>
    <message>
        <source>Extraction de trames</source>
        <translation>Frame extraction</translation>
    </message>
    <message>
        <source>Première trame</source>
        <translation>First frame</translation>
    </message>
    <message>
        <source>Dernière trame</source>
        <translation>Last frame</translation>
    </message>
    <message>
        <source>Sauver fichier SER</source>
        <translation>Save SER file</translation>
    </message>
    <message>
        <source>Ouvrir image</source>
        <translation>Open image</translation>
    </message>
    <message>
        <source>Largeur</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Hauteur</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Moyenne</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>Couleur</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>H Béta</source>
        <translation>H Beta</translation>
    </message>
    <message>
        <source>Appliquer</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Annuler</source>
        <comment>stop a running computation</comment>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Largeur x</source>
        <translation>Width x</translation>
    </message>
    <message>
        <source>Hauteur y</source>
        <translation>Height y</translation>
    </message>
    <message>
        <source>Tester</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Hélium</source>
        <translation>Helium</translation>
    </message>
    <message>
        <source>Ajouter le continuum</source>
        <translation>Add continuum</translation>
    </message>
    <message>
        <source>Corriger aussi le centre-bord</source>
        <translation>Also correct limb darkening</translation>
    </message>
    <message>
        <source>Hélium et Aplanir le disque : divise aussi le disque par son profil radial (assombrissement centre-bord), pour un disque plat dans toutes les directions</source>
        <translation>Helium and Flatten disk: also divides the disk by its own radial profile (limb darkening), so that it comes out flat in every direction</translation>
    </message>
    <message>
        <source>Traitement hélium</source>
        <translation>Helium processing</translation>
    </message>
    <message>
        <source>Aplanir le disque</source>
        <translation>Flatten disk</translation>
    </message>
    <message>
        <source>Sauver image</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>Ouvrir image fits</source>
        <translation>Open FITS image</translation>
    </message>
    <message>
        <source>Grille héliographique</source>
        <translation>Heliographic grid</translation>
    </message>
    <message>
        <source>Angle P (°)</source>
        <translation>P angle (°)</translation>
    </message>
    <message>
        <source>Jaune</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>Noir</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>Blanc</source>
        <translation>White</translation>
    </message>
    <message>
        <source>Graduations de latitude</source>
        <translation>Latitude labels</translation>
    </message>
    <message>
        <source>Image déjà tournée de P</source>
        <translation>Image already rotated by P</translation>
    </message>
    <message>
        <source>Tracer la grille</source>
        <translation>Draw grid</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Tourner de P</source>
        <translation>Rotate by P</translation>
    </message>
    <message>
        <source>Image GONG du jour</source>
        <translation>GONG image of the day</translation>
    </message>
    <message>
        <source>Mots clefs manquants dans entête fits</source>
        <translation>Keywords missing in the FITS header</translation>
    </message>
    <message>
        <source>Pas de disque dans l&apos;image :</source>
        <translation>No disk in the image:</translation>
    </message>
    <message>
        <source>Date non comprise :</source>
        <translation>Date not understood:</translation>
    </message>
    <message>
        <source>Pas de date d&apos;observation dans l&apos;entête : en saisir une</source>
        <translation>No observation date in the header: type one</translation>
    </message>
    <message>
        <source>Angle P non valable (nombre attendu) :</source>
        <translation>Angle P not valid (a number is expected):</translation>
    </message>
    <message>
        <source>Fichier non lu :</source>
        <translation>File not read:</translation>
    </message>
    <message>
        <source>GONG : le navigateur n&apos;a pas pu ouvrir</source>
        <translation>GONG: the browser could not open</translation>
    </message>
    <message>
        <source>GONG : pas de réponse du serveur en %1 s :</source>
        <translation>GONG: no answer from the server in %1 s:</translation>
    </message>
    <message>
        <source>GONG : réponse HTTP %1 pour</source>
        <translation>GONG: HTTP answer %1 for</translation>
    </message>
    <message>
        <source>GONG : échec de la requête</source>
        <translation>GONG: request failed for</translation>
    </message>
    <message>
        <source>GONG : page trop grande pour une liste :</source>
        <translation>GONG: page too large for a listing:</translation>
    </message>
    <message>
        <source>GONG : hôte non valable : </source>
        <translation>GONG: host not valid: </translation>
    </message>
    <message>
        <source>GONG : date non valable : </source>
        <translation>GONG: date not valid: </translation>
    </message>
    <message>
        <source>GONG : image trop grande (plus de %1 Mo) :</source>
        <translation>GONG: image too large (over %1 MB):</translation>
    </message>
    <message>
        <source>GONG : pas de dossier cache :</source>
        <translation>GONG: no cache folder:</translation>
    </message>
    <message>
        <source>GONG : image non lisible :</source>
        <translation>GONG: image not readable:</translation>
    </message>
    <message>
        <source>GONG : pas de disque solaire dans l'image</source>
        <translation>GONG: no solar disk in the image</translation>
    </message>
    <message>
        <source>GONG : image montrée à l'échelle du disque ouvert :</source>
        <translation>GONG: image shown at the scale of the open disk:</translation>
    </message>
    <message>
        <source>GONG : image montrée sans mise à l'échelle :</source>
        <translation>GONG: image shown without scaling:</translation>
    </message>
    <message>
        <source>GONG : aucune image dans la liste du jour</source>
        <translation>GONG: no image in the day&apos;s listing</translation>
    </message>
    <message>
        <source>GONG : image la plus proche de l&apos;observation, à %1 min :</source>
        <translation>GONG: image nearest the observation, %1 min away:</translation>
    </message>
    <message>
        <source>Langue au prochain démarrage</source>
        <translation>Language at next start</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Hauteur x largeur</source>
        <translation>Height x width</translation>
    </message>
    <message>
        <source>Nombre d'images</source>
        <translation>Number of images</translation>
    </message>
    <message>
        <source>Nb final d'images</source>
        <translation>Final number of frames</translation>
    </message>
    <message>
        <source>Images par seconde</source>
        <translation>Frames per second</translation>
    </message>
    <message>
        <source>Durée du film (s)</source>
        <translation>Film length (s)</translation>
    </message>
    <message>
        <source>Facteur d'échelle</source>
        <translation>Scale factor</translation>
    </message>
    <message>
        <source>Nom des fichiers</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Création du fichier pelorin_ini.yaml: </source>
        <translation>Creating file pelorin_ini.yaml: </translation>
    </message>
    <message>
        <source>Erreur à la sauvegarde de pelorin_ini.yaml : </source>
        <translation>Error saving pelorin_ini.yaml : </translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>ROI</source>
        <translation>ROI</translation>
    </message>
    <message>
        <source>Ajuster la vue</source>
        <translation>Fit view</translation>
    </message>
    <message>
        <source>Niveaux automatiques</source>
        <translation>Automatic levels</translation>
    </message>
    <message>
        <source>Exporter l'image...</source>
        <translation>Export image...</translation>
    </message>
    <message>
        <source>Exporter l'image</source>
        <translation>Export image</translation>
    </message>
    <message>
        <source>Fichiers png (*.png);;Tous les fichiers (*)</source>
        <translation>png files (*.png);;All files (*)</translation>
    </message>
    <message>
        <source>Fichiers tiff (*.tif *.tiff)</source>
        <translation>tiff files (*.tif *.tiff)</translation>
    </message>
    <message>
        <source>Glisser pour régler les niveaux, double-clic : niveaux automatiques</source>
        <translation>Drag to set the levels, double click: automatic levels</translation>
    </message>
    <message>
        <source>fichier :</source>
        <translation>file :</translation>
    </message>
    <message>
        <source>extension inconsistent</source>
        <translation>extension inconsistent</translation>
    </message>
    <message>
        <source>Sélection répertoire</source>
        <translation>Select directory</translation>
    </message>
    <message>
        <source>Sélectionner Images</source>
        <translation>Select images</translation>
    </message>
    <message>
        <source>Fichiers png (*.png);;Fichiers disk png (*_disk.png);;Fichiers clahe png (*_clahe.png);;Fichiers jpeg (*.jpg *.jpeg)</source>
        <translation>png files (*.png);;disk png files (*_disk.png);;clahe png files (*_clahe.png);;jpeg files (*.jpg *.jpeg)</translation>
    </message>
    <message>
        <source> : Image couleur</source>
        <translation> : Colour image</translation>
    </message>
    <message>
        <source> : Image illisible</source>
        <translation> : Unreadable image</translation>
    </message>
    <message>
        <source> enregistré</source>
        <translation> saved</translation>
    </message>
    <message>
        <source>Ouvrir une liste de fichier</source>
        <translation>Open a file list</translation>
    </message>
    <message>
        <source>Fichiers liste (t*_sel.txt)</source>
        <translation>List files (t*_sel.txt)</translation>
    </message>
    <message>
        <source>Calcul des indices de qualité</source>
        <translation>Computing quality indices</translation>
    </message>
    <message>
        <source>Indices de qualité</source>
        <translation>Quality indices</translation>
    </message>
    <message>
        <source>Calcul des indices de qualité interrompu</source>
        <translation>Quality index computation stopped</translation>
    </message>
    <message>
        <source>Fichier </source>
        <translation>File </translation>
    </message>
    <message>
        <source> non trouvé</source>
        <translation> not found</translation>
    </message>
    <message>
        <source>Pas de fichier _log.txt pour image des protubérances</source>
        <translation>No _log.txt file for the prominence image</translation>
    </message>
    <message>
        <source>Teinte de l'image selon la raie observée (image monochrome 16 bits). « on » : choix automatique d'après la luminosité du disque, Calcium pour un disque sombre, H-alpha pour un disque moyen, Pale pour un disque clair.</source>
        <translation>Tint of the image after the line it was taken in (16-bit monochrome image). “on”: automatic choice by the brightness of the disk, Calcium for a dark disk, H-alpha for a medium one, Pale for a bright one.</translation>
    </message>
    <message>
        <source>Sauver fichier png</source>
        <translation>Save png file</translation>
    </message>
    <message>
        <source>Fichier non lu, extension png, fits ou tif attendue : </source>
        <translation>File not read, png, fits or tif extension expected: </translation>
    </message>
    <message>
        <source>Couleur automatique :</source>
        <translation>Automatic colour:</translation>
    </message>
    <message>
        <source>Erreur valeurs x ou y</source>
        <translation>Error in x or y values</translation>
    </message>
    <message>
        <source>Erreur lecture rayon du disque</source>
        <translation>Error reading the disk radius</translation>
    </message>
    <message>
        <source>Erreur ouverture fichier : </source>
        <translation>Error opening file: </translation>
    </message>
    <message>
        <source>Fichier non écrit : </source>
        <translation>File not written: </translation>
    </message>
    <message>
        <source>Erreur fichier : </source>
        <translation>File error: </translation>
    </message>
    <message>
        <source>Erreur entete fits</source>
        <translation>FITS header error</translation>
    </message>
    <message>
        <source>Taille pixel invalide (nombre positif attendu) :</source>
        <translation>Invalid pixel size (a positive number is expected):</translation>
    </message>
    <message>
        <source>Aucune image de spectre à localiser</source>
        <translation>No spectrum image to locate</translation>
    </message>
    <message>
        <source>Profil vide : trop peu de lignes pour cette taille pixel :</source>
        <translation>Empty profile: too few lines for this pixel size:</translation>
    </message>
    <message>
        <source>Profil plus haut que l'atlas :</source>
        <translation>Profile taller than the atlas:</translation>
    </message>
    <message>
        <source>Atlas trop étroit (400 colonnes au moins) :</source>
        <translation>Atlas too narrow (400 columns at least):</translation>
    </message>
    <message>
        <source>Atlas du spectre solaire illisible, carte spectrale désactivée :</source>
        <translation>Solar spectrum atlas unreadable, spectral map disabled:</translation>
    </message>
    <message>
        <source>Image de spectre illisible, plans :</source>
        <translation>Unreadable spectrum image, planes:</translation>
    </message>
    <message>
        <source>Profil plat : aucun spectre à localiser dans l&apos;image</source>
        <translation>Flat profile: no spectrum to locate in the picture</translation>
    </message>
    <message>
        <source>Profil trop court pour le situer : %1 lignes de l&apos;atlas, %2 au moins</source>
        <translation>Profile too short to place: %1 atlas rows, at least %2</translation>
    </message>
    <message>
        <source>Aucune correspondance fiable dans l&apos;atlas (corrélation %1 &lt; %2)</source>
        <translation>No reliable match in the atlas (correlation %1 &lt; %2)</translation>
    </message>
    <message>
        <source>Lignes %1 à %2 de l&apos;atlas (%3 lignes), %4 à %5 nm, corrélation %6</source>
        <translation>Atlas rows %1 to %2 (%3 rows), %4 to %5 nm, correlation %6</translation>
    </message>
    <message>
        <source>Image couleur : ce traitement demande une image monochrome</source>
        <translation>Colour image: this processing needs a monochrome image</translation>
    </message>
    <message>
        <source>Erreur empilement :</source>
        <translation>Stacking error :</translation>
    </message>
    <message>
        <source>Fichier non trouvé : </source>
        <translation>File not found : </translation>
    </message>
    <message>
        <source>Sauver fichier ser</source>
        <translation>Save SER file</translation>
    </message>
    <message>
        <source>Fichiers ser (*.ser)</source>
        <translation>SER files (*.ser)</translation>
    </message>
    <message>
        <source>Valeur trame début doit etre entière et numérique</source>
        <translation>Start frame must be a whole number</translation>
    </message>
    <message>
        <source>Valeur trame fin doit etre entière et numérique</source>
        <translation>End frame must be a whole number</translation>
    </message>
    <message>
        <source>Trame affichée, comptée à partir de 1 (la première trame est la trame 1)</source>
        <translation>Frame shown, counted from 1 (the first frame is frame 1)</translation>
    </message>
    <message>
        <source>Numéro de la trame à afficher, compté à partir de 1 (1 = première trame), puis Entrée</source>
        <translation>Number of the frame to show, counted from 1 (1 = first frame), then Enter</translation>
    </message>
    <message>
        <source>Première trame à écrire, comptée à partir de 1 (1 = première trame du fichier), incluse</source>
        <translation>First frame to write, counted from 1 (1 = first frame of the file), included</translation>
    </message>
    <message>
        <source>Dernière trame à écrire, comptée à partir de 1, incluse (au plus le nombre de trames du fichier)</source>
        <translation>Last frame to write, counted from 1, included (at most the frame count of the file)</translation>
    </message>
    <message>
        <source>Arrêter</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Plage ramenée aux trames de l'enregistrement :</source>
        <translation>Range cut to the frames of the recording:</translation>
    </message>
    <message>
        <source>Aucune image ouverte : ouvrir d'abord une image</source>
        <translation>No image open: open an image first</translation>
    </message>
    <message>
        <source>Aucune image à empiler : ouvrir d'abord une série</source>
        <translation>No image to stack: open a series first</translation>
    </message>
    <message>
        <source>Aucun fichier de polarisation : ouvrir d'abord les listes droite et gauche</source>
        <translation>No polarisation file: open the right and left lists first</translation>
    </message>
    <message>
        <source>GONG : pas de date : ouvrir une image fits datée ou saisir une date</source>
        <translation>GONG: no date: open a dated FITS image or type a date</translation>
    </message>
    <message>
        <source>Trames laissées :</source>
        <translation>Frames left:</translation>
    </message>
    <message>
        <source>Travail arrêté</source>
        <translation>Work stopped</translation>
    </message>
    <message>
        <source>Un travail est en cours. L'arrêter et quitter ?</source>
        <translation>A job is running. Stop it and quit?</translation>
    </message>
    <message>
        <source>Empilement arrêté</source>
        <translation>Stacking stopped</translation>
    </message>
    <message>
        <source>Magnétogramme arrêté</source>
        <translation>Magnetogram stopped</translation>
    </message>
    <message>
        <source>Écriture du fichier SER arrêtée</source>
        <translation>Writing of the SER file stopped</translation>
    </message>
    <message>
        <source>Trame début après trame fin, aucun fichier écrit :</source>
        <translation>Start frame after end frame, no file written:</translation>
    </message>
    <message>
        <source>Aucune trame de cette plage dans le fichier, aucun fichier écrit :</source>
        <translation>The file holds no frame of this range, no file written:</translation>
    </message>
    <message>
        <source>Aucun fichier SER ouvert</source>
        <translation>No SER file open</translation>
    </message>
    <message>
        <source>Polarisation droite : Erreur noms de fichier</source>
        <translation>Right polarisation: file name error</translation>
    </message>
    <message>
        <source>Polarisation droite : Erreur nombre de fichiers polarisation droite r et b différents</source>
        <translation>Right polarisation: error, numbers of right polarisation r and b files differ</translation>
    </message>
    <message>
        <source>Polarisation gauche : Erreur noms de fichier</source>
        <translation>Left polarisation: file name error</translation>
    </message>
    <message>
        <source>Polarisation gauche : Erreur nombre de fichiers polarisation gauche r et b différents</source>
        <translation>Left polarisation: error, numbers of left polarisation r and b files differ</translation>
    </message>
    <message>
        <source>Erreur lecture image FITS :</source>
        <translation>Error reading FITS image:</translation>
    </message>
    <message>
        <source>Erreur mot-clé FITS absent ou invalide :</source>
        <translation>Error, FITS keyword missing or invalid:</translation>
    </message>
    <message>
        <source>Erreur zone découpée de taille différente de la première :</source>
        <translation>Error, crop size differs from the first one:</translation>
    </message>
    <message>
        <source>Erreur disque hors de l&apos;image :</source>
        <translation>Error, disk outside the image:</translation>
    </message>
    <message>
        <source>Erreur point de normalisation hors de la zone découpée :</source>
        <translation>Error, normalisation point outside the crop:</translation>
    </message>
    <message>
        <source>Erreur centre du disque pas plus lumineux que le ciel :</source>
        <translation>Error, disk centre no brighter than the sky:</translation>
    </message>
    <message>
        <source>Erreur mêmes fichiers pour les polarisations droite et gauche</source>
        <translation>Error, the same files for the right and left polarisations</translation>
    </message>
    <message>
        <source>Erreur nombre d&apos;images par série :</source>
        <translation>Error, number of images per series:</translation>
    </message>
    <message>
        <source>Erreur écriture fichier :</source>
        <translation>Error writing file:</translation>
    </message>
    <message>
        <source>Niveau de saturation de mag_s_color.png :</source>
        <translation>Full-colour level of mag_s_color.png:</translation>
    </message>
    <message>
        <source>%1 nm %2 : ligne %3 de l'image</source>
        <translation>%1 nm %2: row %3 of the picture</translation>
    </message>
    <message>
        <source>Ni raie ni longueur d'onde de l'atlas (378 à 697,8 nm) :</source>
        <translation>Neither a line nor a wavelength of the atlas (378 to 697.8 nm):</translation>
    </message>
    <message>
        <source>Raie ou longueur d'onde (H alpha, 656,28 nm)</source>
        <translation>Line or wavelength (H alpha, 656.28 nm)</translation>
    </message>
    <message>
        <source>nm</source>
        <translation>nm</translation>
    </message>
    <message>
        <source>Raie</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Ligne image</source>
        <translation>Picture row</translation>
    </message>
    <message>
        <source>Niveau de saturation invalide (nombre positif attendu) :</source>
        <translation>Invalid saturation level (positive number expected):</translation>
    </message>
    <message>
        <source>Saturation de la couleur (vide : 99,5 % du disque)</source>
        <translation>Colour saturation (empty: 99.5 % of the disk)</translation>
    </message>
    <message>
        <source>Champ affiché en pleine couleur dans mag_s_color.png, dans les unités de mag_s.fits</source>
        <translation>Field shown in full colour in mag_s_color.png, in the units of mag_s.fits</translation>
    </message>
    <message>
        <source>Fichiers png (*.png);;Fichiers disk png (*_disk.png);;Fichiers protus (*_protus.png);;Fichiers clahe png (*_clahe.png);;Tous les fichiers (*)</source>
        <translation>png files (*.png);;disk png files (*_disk.png);;protus files (*_protus.png);;clahe png files (*_clahe.png);;All files (*)</translation>
    </message>
    <message>
        <source>Fichiers png (*.png);;Fichiers disk png (*_disk.png);;Fichiers protus (*_protus.png);;Tous les fichiers (*)</source>
        <translation>png files (*.png);;disk png files (*_disk.png);;protus files (*_protus.png);;All files (*)</translation>
    </message>
    <message>
        <source>Animation arrêtée</source>
        <translation>Animation stopped</translation>
    </message>
    <message>
        <source>Grande dimension d'image : le temps de calcul peut être très long - voulez-vous continuer ?</source>
        <translation>Large image size: the computation may take very long - do you want to continue?</translation>
    </message>
    <message>
        <source>Nb final d'image : doit etre valeur entiere numérique</source>
        <translation>Final number of images: must be a whole number</translation>
    </message>
    <message>
        <source>erreur de datation</source>
        <translation>dating error</translation>
    </message>
    <message>
        <source>Pas de fichier _log.txt</source>
        <translation>No _log.txt file</translation>
    </message>
    <message>
        <source>Images par seconde supérieure à 30 i/s</source>
        <translation>Frames per second above 30 fps</translation>
    </message>
    <message>
        <source>Images par seconde : doit etre valeur entiere numérique</source>
        <translation>Frames per second: must be a whole number</translation>
    </message>
    <message>
        <source>facteur d'échelle : doit être une valeur numérique</source>
        <translation>scale factor: must be a number</translation>
    </message>
    <message>
        <source>ROI : uniformisation des intensités</source>
        <translation>ROI: evening out the intensities</translation>
    </message>
    <message>
        <source>facteur d'échelle : la vidéo aurait moins d'un pixel de côté</source>
        <translation>scale factor: the video would be less than one pixel wide</translation>
    </message>
    <message>
        <source>Pas d'encodeur H.264 : la vidéo ne peut pas être écrite</source>
        <translation>No H.264 encoder: the video cannot be written</translation>
    </message>
    <message>
        <source>Image illisible ou de taille différente de la première :</source>
        <translation>Image unreadable or of another size than the first:</translation>
    </message>
    <message>
        <source>Pas de temps nul entre deux trames : demander moins de</source>
        <translation>Time step of zero between two frames: ask for fewer than</translation>
    </message>
    <message>
        <source>images pour une durée de</source>
        <translation>images for a duration of</translation>
    </message>
    <message>
        <source>Images par seconde : doit être au moins 1</source>
        <translation>Frames per second: must be at least 1</translation>
    </message>
    <message>
        <source>Durée nulle : toutes les images ont la même date</source>
        <translation>Zero duration: all images have the same date</translation>
    </message>
    <message>
        <source>Choisit les images PNG à empiler ; leur dossier devient celui de la série. N'écrit rien</source>
        <translation>Chooses the PNG images to stack; their folder becomes the series' folder. Writes nothing</translation>
    </message>
    <message>
        <source>Ouvre une liste de sélection t…_sel.txt ; ses images sont dans le dossier de la liste. N'écrit rien</source>
        <translation>Opens a selection list t…_sel.txt; its images are in the list's folder. Writes nothing</translation>
    </message>
    <message>
        <source>Écrit la liste en t&lt;secondes&gt;_sel.txt dans le dossier des images</source>
        <translation>Writes the list as t&lt;seconds&gt;_sel.txt in the images' folder</translation>
    </message>
    <message>
        <source>Retire l'image choisie de la série ; le fichier reste</source>
        <translation>Takes the chosen image out of the series; the file stays</translation>
    </message>
    <message>
        <source>Retourne haut-bas l'image choisie et réécrit son fichier PNG ou JPEG à sa place (une FITS n'est retournée que dans la vue)</source>
        <translation>Flips the chosen image top to bottom and writes its PNG or JPEG file over itself (a FITS file is flipped in the view only)</translation>
    </message>
    <message>
        <source>Retourne droite-gauche l'image choisie et réécrit son fichier PNG ou JPEG à sa place (une FITS n'est retournée que dans la vue)</source>
        <translation>Flips the chosen image left to right and writes its PNG or JPEG file over itself (a FITS file is flipped in the view only)</translation>
    </message>
    <message>
        <source>Écrit NOM_stack, NOM_stack_sharp et NOM_stack_protus (.fits et .png ; avec une image seconde, NOM_stack_second et NOM_stack_second_sharp) dans le dossier des images</source>
        <translation>Writes NAME_stack, NAME_stack_sharp and NAME_stack_protus (.fits and .png; with a second image, NAME_stack_second and NAME_stack_second_sharp) in the images' folder</translation>
    </message>
    <message>
        <source>Liste les images d'un dossier selon le filtre et mesure leur qualité. N'écrit rien</source>
        <translation>Lists the images of a folder by the filter and measures their quality. Writes nothing</translation>
    </message>
    <message>
        <source>Image précédente de la liste (touche Gauche dans la liste)</source>
        <translation>Previous image of the list (Left key in the list)</translation>
    </message>
    <message>
        <source>Image suivante de la liste (touche Droite dans la liste)</source>
        <translation>Next image of the list (Right key in the list)</translation>
    </message>
    <message>
        <source>Prend l'image affichée comme référence, montrée à côté. N'écrit rien</source>
        <translation>Takes the image shown as the reference, shown beside it. Writes nothing</translation>
    </message>
    <message>
        <source>Retire l'image de la liste ; le fichier reste</source>
        <translation>Takes the image out of the list; the file stays</translation>
    </message>
    <message>
        <source>Trie la liste par indice de qualité. N'écrit rien</source>
        <translation>Sorts the list by quality index. Writes nothing</translation>
    </message>
    <message>
        <source>Trie la liste par nom. N'écrit rien</source>
        <translation>Sorts the list by name. Writes nothing</translation>
    </message>
    <message>
        <source>Retourne haut-bas l'image affichée et réécrit son fichier à sa place, dans le dossier de la liste</source>
        <translation>Flips the image shown top to bottom and writes its file over itself, in the list's folder</translation>
    </message>
    <message>
        <source>Retourne droite-gauche l'image affichée et réécrit son fichier à sa place, dans le dossier de la liste</source>
        <translation>Flips the image shown left to right and writes its file over itself, in the list's folder</translation>
    </message>
    <message>
        <source>Ajoute l'image affichée à la sélection ; rien n'est écrit avant « Sauver liste »</source>
        <translation>Adds the image shown to the selection; nothing is written before “Save list”</translation>
    </message>
    <message>
        <source>Vide la sélection ; aucun fichier n'est touché</source>
        <translation>Empties the selection; no file is touched</translation>
    </message>
    <message>
        <source>Ouvre une liste de sélection t…_sel.txt. N'écrit rien</source>
        <translation>Opens a selection list t…_sel.txt. Writes nothing</translation>
    </message>
    <message>
        <source>Écrit la sélection en t&lt;secondes&gt;_sel.txt dans le dossier des images</source>
        <translation>Writes the selection as t&lt;seconds&gt;_sel.txt in the images' folder</translation>
    </message>
    <message>
        <source>Fait de la sélection la liste affichée et mesure sa qualité. N'écrit rien</source>
        <translation>Makes the selection the list shown and measures its quality. Writes nothing</translation>
    </message>
    <message>
        <source>Choisit les images partielles du disque ; leur dossier devient celui de la série. N'écrit rien</source>
        <translation>Chooses the partial images of the disk; their folder becomes the series' folder. Writes nothing</translation>
    </message>
    <message>
        <source>Écrit BAS-HAUT (.fits ou .png) et BAS-HAUT_sharp dans le dossier des images : BAS et HAUT, les noms (jusqu&apos;au premier point) des bandes du bas et du haut du disque, quel que soit l&apos;ordre choisi</source>
        <translation>Writes BOTTOM-TOP (.fits or .png) and BOTTOM-TOP_sharp in the images' folder: BOTTOM and TOP, the names (up to the first dot) of the strips at the bottom and the top of the disk, whatever order they were chosen in</translation>
    </message>
    <message>
        <source>Choisit les images de la série ; leur dossier devient celui de la série. N'écrit rien</source>
        <translation>Chooses the images of the series; their folder becomes the series' folder. Writes nothing</translation>
    </message>
    <message>
        <source>Ajoute des images à la fin de la série. N'écrit rien</source>
        <translation>Adds images at the end of the series. Writes nothing</translation>
    </message>
    <message>
        <source>Ouvre une liste de sélection t…_sel.txt. N'écrit rien</source>
        <translation>Opens a selection list t…_sel.txt. Writes nothing</translation>
    </message>
    <message>
        <source>Retire l'image choisie de la série ; le fichier reste</source>
        <translation>Takes the chosen image out of the series; the file stays</translation>
    </message>
    <message>
        <source>Image précédente de la série (touche Gauche)</source>
        <translation>Previous image of the series (Left key)</translation>
    </message>
    <message>
        <source>Image suivante de la série (touche Droite)</source>
        <translation>Next image of the series (Right key)</translation>
    </message>
    <message>
        <source>Retourne haut-bas l'image choisie et réécrit son fichier à sa place</source>
        <translation>Flips the chosen image top to bottom and writes its file over itself</translation>
    </message>
    <message>
        <source>Retourne droite-gauche l'image choisie et réécrit son fichier à sa place</source>
        <translation>Flips the chosen image left to right and writes its file over itself</translation>
    </message>
    <message>
        <source>Montre la région à recadrer sur l'image. N'écrit rien</source>
        <translation>Shows the region to crop on the image. Writes nothing</translation>
    </message>
    <message>
        <source>Écrit chaque image recadrée à la région en cr + NOM (PNG 16 bits) dans le dossier de la série</source>
        <translation>Writes each image cropped to the region as cr + NAME (16-bit PNG) in the series' folder</translation>
    </message>
    <message>
        <source>Revient à la série d'avant le recadrage ; les fichiers cr restent</source>
        <translation>Goes back to the series before the crop; the cr files stay</translation>
    </message>
    <message>
        <source>Écrit les trames fr&lt;k&gt;.png, NOM.mp4 et NOM.gif dans le dossier de la série</source>
        <translation>Writes the frames fr&lt;k&gt;.png, NAME.mp4 and NAME.gif in the series' folder</translation>
    </message>
    <message>
        <source>Lit la dernière vidéo créée (Espace : pause et reprise). N'écrit rien</source>
        <translation>Plays the last video made (Space: pause and resume). Writes nothing</translation>
    </message>
    <message>
        <source>Ouvre l'image d'un spectre. N'écrit rien</source>
        <translation>Opens the image of a spectrum. Writes nothing</translation>
    </message>
    <message>
        <source>Cherche le spectre dans l'atlas. N'écrit rien</source>
        <translation>Looks for the spectrum in the atlas. Writes nothing</translation>
    </message>
    <message>
        <source>Revient au début de l'atlas</source>
        <translation>Goes back to the start of the atlas</translation>
    </message>
    <message>
        <source>Choisit les images FITS de polarisation droite. N'écrit rien</source>
        <translation>Chooses the FITS images of right polarisation. Writes nothing</translation>
    </message>
    <message>
        <source>Choisit les images FITS de polarisation gauche. N'écrit rien</source>
        <translation>Chooses the FITS images of left polarisation. Writes nothing</translation>
    </message>
    <message>
        <source>Écrit mag_s.fits, mag_cont.fits, tmp_b+45.fits, tmp_r+45.fits, tmp_b-45.fits, tmp_r-45.fits, mag_s.png, mag_s_color.png et mag_cont.png dans le dossier de travail</source>
        <translation>Writes mag_s.fits, mag_cont.fits, tmp_b+45.fits, tmp_r+45.fits, tmp_b-45.fits, tmp_r-45.fits, mag_s.png, mag_s_color.png and mag_cont.png in the working folder</translation>
    </message>
    <message>
        <source>Ouvre un fichier SER et l'image brute d'ORVA du même scan. N'écrit rien</source>
        <translation>Opens a SER file and ORVA's raw image of the same scan. Writes nothing</translation>
    </message>
    <message>
        <source>Lit les trames (Espace dans l'image : lecture et pause). N'écrit rien</source>
        <translation>Plays the frames (Space in the image: play and pause). Writes nothing</translation>
    </message>
    <message>
        <source>Arrête la lecture</source>
        <translation>Stops playing</translation>
    </message>
    <message>
        <source>Colonne précédente du profil</source>
        <translation>Previous column of the profile</translation>
    </message>
    <message>
        <source>Colonne suivante du profil</source>
        <translation>Next column of the profile</translation>
    </message>
    <message>
        <source>Écrit les trames choisies dans un nouveau fichier SER sous le nom choisi (NOM_trim.ser proposé, dans le dossier de travail)</source>
        <translation>Writes the chosen frames to a new SER file under the name chosen (NAME_trim.ser offered, in the working folder)</translation>
    </message>
    <message>
        <source>Ouvre une image PNG, JPEG ou FITS. N'écrit rien</source>
        <translation>Opens a PNG, JPEG or FITS image. Writes nothing</translation>
    </message>
    <message>
        <source>Applique netteté et couleur à l'image ; rien n'est écrit avant « Sauver image »</source>
        <translation>Applies sharpening and colour to the image; nothing is written before “Save image”</translation>
    </message>
    <message>
        <source>Revient à l'image ouverte. N'écrit rien</source>
        <translation>Goes back to the image opened. Writes nothing</translation>
    </message>
    <message>
        <source>Montre le recadrage sur l'image. N'écrit rien</source>
        <translation>Shows the crop on the image. Writes nothing</translation>
    </message>
    <message>
        <source>Recadre l'image affichée ; rien n'est écrit avant « Sauver image »</source>
        <translation>Crops the image shown; nothing is written before “Save image”</translation>
    </message>
    <message>
        <source>Corrige l'image hélium avec son continuum ; rien n'est écrit avant « Sauver image »</source>
        <translation>Corrects the helium image with its continuum; nothing is written before “Save image”</translation>
    </message>
    <message>
        <source>Aplanit le disque de l'image ; rien n'est écrit avant « Sauver image »</source>
        <translation>Flattens the disk of the image; nothing is written before “Save image”</translation>
    </message>
    <message>
        <source>Écrit l'image affichée sous le nom choisi (NOM et le suffixe du traitement proposés, dans le dossier de travail)</source>
        <translation>Writes the image shown under the name chosen (NAME with the processing's suffix offered, in the working folder)</translation>
    </message>
    <message>
        <source>Ouvre une image FITS d'ORVA. N'écrit rien</source>
        <translation>Opens an ORVA FITS image. Writes nothing</translation>
    </message>
    <message>
        <source>Trace la grille héliographique sur l'image. N'écrit rien</source>
        <translation>Draws the heliographic grid on the image. Writes nothing</translation>
    </message>
    <message>
        <source>Retourne droite-gauche l'image affichée ; le fichier n'est pas touché</source>
        <translation>Flips the image shown left to right; the file is not touched</translation>
    </message>
    <message>
        <source>Retourne haut-bas l'image affichée ; le fichier n'est pas touché</source>
        <translation>Flips the image shown top to bottom; the file is not touched</translation>
    </message>
    <message>
        <source>Tourne l'image affichée de l'angle P ; le fichier n'est pas touché</source>
        <translation>Turns the image shown by the angle P; the file is not touched</translation>
    </message>
    <message>
        <source>Revient à l'image ouverte. N'écrit rien</source>
        <translation>Goes back to the image opened. Writes nothing</translation>
    </message>
    <message>
        <source>Cherche l'image GONG H-alpha la plus proche de l'observation, la garde dans le dossier cache et la montre à l'échelle du disque ouvert</source>
        <translation>Finds the GONG H-alpha image nearest the observation, keeps it in the cache folder and shows it at the scale of the open disk</translation>
    </message>
    <message>
        <source>Alterne entre l'image ouverte et l'image GONG mise à la même échelle</source>
        <translation>Switches between the open image and the GONG image brought to the same scale</translation>
    </message>
    <message>
        <source>Image / GONG</source>
        <translation>Image / GONG</translation>
    </message>
    <message>
        <source>Ouvre l'image GONG dans le navigateur au lieu de la montrer ici</source>
        <translation>Opens the GONG image in the browser instead of showing it here</translation>
    </message>
    <message>
        <source>Navigateur</source>
        <translation>Browser</translation>
    </message>
    <message>
        <source>Écrit l'image et sa grille sous le nom choisi (dans le dossier de travail proposé)</source>
        <translation>Writes the image with its grid under the name chosen (in the working folder offered)</translation>
    </message>
    <message>
        <source>Écrit pelorin_ini.yaml et la disposition de la fenêtre, puis quitte</source>
        <translation>Writes pelorin_ini.yaml and the window's layout, then quits</translation>
    </message>
    <message>
        <source>Arrête le travail en cours ; aucun fichier à moitié écrit ne reste</source>
        <translation>Stops the work under way; no half-written file is left</translation>
    </message>
    <message>
        <source>Montre ou retire une région rectangulaire sur l'image. N'écrit rien</source>
        <translation>Shows or removes a rectangular region on the image. Writes nothing</translation>
    </message>
    <message>
        <source>Ajuster la vue, niveaux automatiques (minimum / maximum ou percentiles), exporter l'image : écrit un PNG sous le nom choisi</source>
        <translation>Fit the view, automatic levels (minimum / maximum or percentiles), export the image: writes a PNG under the name chosen</translation>
    </message>
    <message>
        <source>Niveaux : minimum / maximum</source>
        <translation>Levels: minimum / maximum</translation>
    </message>
    <message>
        <source>Niveaux : %1 % / %2 %</source>
        <translation>Levels: %1 % / %2 %</translation>
    </message>
    <message>
        <source>Niveaux par trame</source>
        <translation>Levels per frame</translation>
    </message>
    <message>
        <source>Fichier non accepté par cet onglet :</source>
        <translation>File not taken by this tab:</translation>
    </message>
    <message>
        <source>types acceptés :</source>
        <translation>types taken:</translation>
    </message>
    <message>
        <source>Un dossier est attendu ici :</source>
        <translation>A folder is expected here:</translation>
    </message>
    <message>
        <source>Un seul fichier s'ouvre ici, ignoré :</source>
        <translation>Only one file opens here, ignored:</translation>
    </message>
    <message>
        <source>Fenêtre</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Réinitialiser la disposition</source>
        <translation>Reset the layout</translation>
    </message>
    <message>
        <source>Taille de la fenêtre, panneau, console et séparateurs comme au premier démarrage ; remplace la disposition enregistrée</source>
        <translation>Window size, panel, console and separators as at the first start; replaces the saved layout</translation>
    </message>
    <message>
        <source>Ouvrir le dossier de travail</source>
        <translation>Open the working folder</translation>
    </message>
    <message>
        <source>Ouvre %1 dans le gestionnaire de fichiers</source>
        <translation>Opens %1 in the file manager</translation>
    </message>
    <message>
        <source>Aucun dossier de travail : ouvrez d'abord un fichier</source>
        <translation>No working folder: open a file first</translation>
    </message>
    <message>
        <source>Le dossier de travail %1 n'existe pas</source>
        <translation>The working folder %1 does not exist</translation>
    </message>
    <message>
        <source>Le dossier de travail n'existe pas :</source>
        <translation>The working folder does not exist:</translation>
    </message>
    <message>
        <source>Impossible d'ouvrir le gestionnaire de fichiers pour</source>
        <translation>Cannot open the file manager for</translation>
    </message>
    <message>
        <source>Disposition de la fenêtre et dossier de travail</source>
        <translation>Window layout and working folder</translation>
    </message>
    <message>
        <source>Attention : la série s&apos;étend sur plus d&apos;un jour :</source>
        <translation>Caution: the series spans more than a day:</translation>
    </message>
    <message>
        <source>jours</source>
        <translation>days</translation>
    </message>
    <message>
        <source>attendu (taille de</source>
        <translation>expected (size of</translation>
    </message>
    <message>
        <source>image en couleur dans une série en gris</source>
        <translation>a colour image in a grey series</translation>
    </message>
    <message>
        <source>image en gris dans une série en couleur</source>
        <translation>a grey image in a colour series</translation>
    </message>
    <message>
        <source>Nom de la vidéo : le champ est vide</source>
        <translation>Video name: the field is empty</translation>
    </message>
    <message>
        <source>Nom de la vidéo : un nom de fichier sans dossier est attendu :</source>
        <translation>Video name: a file name without a folder is expected:</translation>
    </message>
    <message>
        <source>Date sur les trames : la série n&apos;est pas datée par ses journaux</source>
        <translation>Date on the frames: the series is not dated by its logs</translation>
    </message>
    <message>
        <source>Recalage : pas assez de structure, image laissée en place :</source>
        <translation>Registration: too little structure, image left in place:</translation>
    </message>
    <message>
        <source>Recalage :</source>
        <translation>Registration:</translation>
    </message>
    <message>
        <source>Recalage sur le limbe du disque, affiné par corrélation de phase</source>
        <translation>Registration on the limb of the disk, refined by phase correlation</translation>
    </message>
    <message>
        <source>Recalage sur le centre du disque donné par ORVA, affiné par corrélation de phase</source>
        <translation>Registration on the disk centre ORVA gives, refined by phase correlation</translation>
    </message>
    <message>
        <source>Recalage par corrélation de phase (le disque n'a pu être trouvé dans chaque image)</source>
        <translation>Registration by phase correlation (the disk could not be found in every image)</translation>
    </message>
</context>
</TS>

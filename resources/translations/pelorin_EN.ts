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
        <translation>Processings</translation>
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
        <source>GONG : liste trop courte (%1 ligne)</source>
        <translation>GONG: listing too short (%1 line)</translation>
    </message>
    <message>
        <source>GONG : liste trop courte (%1 lignes)</source>
        <translation>GONG: listing too short (%1 lines)</translation>
    </message>
    <message>
        <source>GONG : pas de lien dans la liste du jour</source>
        <translation>GONG: no link in the day&apos;s listing</translation>
    </message>
    <message>
        <source>GONG : nom de fichier refusé : </source>
        <translation>GONG: file name refused: </translation>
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
        <source>Selectionner Images</source>
        <translation>Select images</translation>
    </message>
    <message>
        <source>Fichiers png (*.png);;Fichiers disk png (*_disk.png);;Fichiers clahe png (*_clahe.png)</source>
        <translation>png files (*.png);;disk png files (*_disk.png);;clahe png files (*_clahe.png)</translation>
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
        <source>Fichier non lu, extension png ou fits attendue : </source>
        <translation>File not read, png or fits extension expected: </translation>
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
        <source>Trame affichée, comptée à partir de 0 (la première trame est la trame 0)</source>
        <translation>Frame shown, counted from 0 (the first frame is frame 0)</translation>
    </message>
    <message>
        <source>Numéro de la trame à afficher, compté à partir de 0 (0 = première trame), puis Entrée</source>
        <translation>Number of the frame to show, counted from 0 (0 = first frame), then Enter</translation>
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
        <source>Travail arrêté</source>
        <translation>Work stopped</translation>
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
        <source>Erreur nombre d&apos;images par série :</source>
        <translation>Error, number of images per series:</translation>
    </message>
    <message>
        <source>Erreur écriture fichier :</source>
        <translation>Error writing file:</translation>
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
</context>
</TS>

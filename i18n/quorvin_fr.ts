<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AbstractDialogFrame</name>
    <message>
        <source>Temperatures below 27 %1 cannot be programmed.</source>
        <translation>Les températures inférieures à 27 %1 ne peuvent pas être programmées.</translation>
    </message>
    <message>
        <source>The form is filled incorrectly. Please correct the highlighted fields.</source>
        <translation>Le formulaire est mal rempli. Veuillez corriger les champs en surbrillance.</translation>
    </message>
    <message>
        <source>Changes will not be saved.
 Are you sure you want to close?</source>
        <translation>Les modifications ne seront pas enregistrées.
 Voulez-vous vraiment fermer&#xa0;?</translation>
    </message>
</context>
<context>
    <name>AppLocalStorage</name>
    <message>
        <source>Cannot open file to write: %1</source>
        <translation>Impossible d&apos;ouvrir le fichier en écriture&#xa0;: %1</translation>
    </message>
    <message>
        <source>The programs could not be saved to %1: %2</source>
        <translation>Les programmes n&apos;ont pas pu être enregistrés dans %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>The devices could not be saved to %1: %2</source>
        <translation>Les appareils n&apos;ont pas pu être enregistrés dans %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>the stored devices are still being read</source>
        <translation>les appareils enregistrés sont encore en cours de lecture</translation>
    </message>
    <message>
        <source>Device is incorrect</source>
        <translation>Appareil incorrect</translation>
    </message>
    <message>
        <source>Export file is incorrect.</source>
        <translation>Le fichier d&apos;exportation est incorrect.</translation>
    </message>
    <message>
        <source>the file belongs to the library</source>
        <translation>le fichier appartient à la bibliothèque</translation>
    </message>
    <message>
        <source>There are no programs to export.</source>
        <translation>Il n&apos;y a aucun programme à exporter.</translation>
    </message>
    <message>
        <source>No program library was found at %1.</source>
        <translation>Aucune bibliothèque de programmes n&apos;a été trouvée à l&apos;emplacement %1.</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>Impossible de lire %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>the file holds the list of known devices</source>
        <translation>le fichier contient la liste des appareils connus</translation>
    </message>
    <message>
        <source>the file holds the application&apos;s settings</source>
        <translation>le fichier contient les paramètres de l&apos;application</translation>
    </message>
    <message>
        <source>the application kept the file aside</source>
        <translation>l&apos;application a mis le fichier de côté</translation>
    </message>
    <message>
        <source>the file is the application&apos;s log</source>
        <translation>le fichier est le journal de l&apos;application</translation>
    </message>
</context>
<context>
    <name>AppStyle</name>
    <message>
        <source>Device is busy</source>
        <translation>Appareil occupé</translation>
    </message>
    <message>
        <source>The device is busy, try again in a moment.</source>
        <translation>L&apos;appareil est occupé, réessayez dans un instant.</translation>
    </message>
    <message>
        <source>The device is connected via a different communication channel or with other Quorvin application.</source>
        <translation>L&apos;appareil est connecté par un autre canal de communication ou à une autre application Quorvin.</translation>
    </message>
</context>
<context>
    <name>ConfirmWindow</name>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
</context>
<context>
    <name>CyclesRow</name>
    <message>
        <source>Number of cycles </source>
        <translation>Nombre de cycles </translation>
    </message>
</context>
<context>
    <name>DeviceBaseInfo</name>
    <message>
        <source>Model:</source>
        <translation>Modèle&#xa0;:</translation>
    </message>
    <message>
        <source>BLE name:</source>
        <translation>Nom BLE&#xa0;:</translation>
    </message>
    <message>
        <source>Firmware:</source>
        <translation>Micrologiciel&#xa0;:</translation>
    </message>
</context>
<context>
    <name>DeviceStatusText</name>
    <message>
        <source>Busy</source>
        <translation>Occupé</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connexion...</translation>
    </message>
    <message>
        <source>Plugged in</source>
        <translation>Branché</translation>
    </message>
    <message>
        <source>Click icon to connect</source>
        <translation>Cliquez sur l&apos;icône pour connecter</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Hors ligne</translation>
    </message>
</context>
<context>
    <name>DevicesList</name>
    <message>
        <source>Do you want to delete the &apos;%1&apos; device?</source>
        <translation>Voulez-vous supprimer l&apos;appareil «&#xa0;%1&#xa0;»&#xa0;?</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Serial number: %1
BLE id: %2</source>
        <translation>Numéro de série&#xa0;: %1
ID BLE&#xa0;: %2</translation>
    </message>
    <message>
        <source>Auto start
</source>
        <translation>Démarrage auto
</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ACTIVÉ</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>DÉSACTIVÉ</translation>
    </message>
    <message>
        <source>DISCONNECT</source>
        <translation>DÉCONNECTER</translation>
    </message>
    <message>
        <source>CONNECT</source>
        <translation>CONNECTER</translation>
    </message>
    <message>
        <source>EDIT</source>
        <translation>MODIFIER</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>SUPPRIMER</translation>
    </message>
    <message>
        <source>INFO</source>
        <translation>INFOS</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Device details</source>
        <translation>Détails de l&apos;appareil</translation>
    </message>
</context>
<context>
    <name>DevicesPage</name>
    <message>
        <source>Devices</source>
        <translation>Appareils</translation>
    </message>
</context>
<context>
    <name>DialogFormattedTimeTextField</name>
    <message>
        <source>hh</source>
        <translation>hh</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>ss</source>
        <translation>ss</translation>
    </message>
</context>
<context>
    <name>DialogSlider</name>
    <message>
        <source> min</source>
        <translation> min</translation>
    </message>
</context>
<context>
    <name>DialogTempTextField</name>
    <message>
        <source>Temp</source>
        <translation>Temp.</translation>
    </message>
</context>
<context>
    <name>DialogTimeTextField</name>
    <message>
        <source>Time</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>FirstPcrStep</name>
    <message>
        <source>PCR</source>
        <translation>PCR</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Couvercle chauffant</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Dénaturation initiale</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Dénaturation</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hybridation</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Élongation</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Élongation finale</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>FlexDialog</name>
    <message>
        <source>PCR</source>
        <translation>PCR</translation>
    </message>
    <message>
        <source>Touchdown</source>
        <translation>Touchdown</translation>
    </message>
    <message>
        <source>Heat Block</source>
        <translation>Bloc chauffant</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampe linéaire</translation>
    </message>
    <message>
        <source>New Flex protocol</source>
        <translation>Nouveau protocole Flex</translation>
    </message>
    <message>
        <source>Edit Flex protocol</source>
        <translation>Modifier le protocole Flex</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Couvercle chauffant</translation>
    </message>
    <message>
        <source>Final cooling</source>
        <translation>Refroidissement final</translation>
    </message>
    <message>
        <source>Add step:</source>
        <translation>Ajouter une étape&#xa0;:</translation>
    </message>
    <message>
        <source>At least one step must be added.</source>
        <translation>Ajoutez au moins une étape.</translation>
    </message>
</context>
<context>
    <name>HeatBlockDialog</name>
    <message>
        <source>New Heat Block protocol</source>
        <translation>Nouveau protocole Bloc chauffant</translation>
    </message>
    <message>
        <source>Edit Heat Block protocol</source>
        <translation>Modifier le protocole Bloc chauffant</translation>
    </message>
</context>
<context>
    <name>HeatBlockStep</name>
    <message>
        <source>Heat Block</source>
        <translation>Bloc chauffant</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Couvercle chauffant</translation>
    </message>
</context>
<context>
    <name>InfoDialog</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>LanguageModel</name>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Language will be changed to &lt;b&gt;%1&lt;/b&gt; with next application restart</source>
        <translation>La langue sera changée en &lt;b&gt;%1&lt;/b&gt; au prochain démarrage de l&apos;application.</translation>
    </message>
</context>
<context>
    <name>LanguageSelectWindow</name>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Select your language:</source>
        <translation>Choisissez votre langue&#xa0;:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>LibraryExportDialog</name>
    <message>
        <source>Choose file to export to</source>
        <translation>Choisir le fichier d&apos;exportation</translation>
    </message>
    <message>
        <source>Library files (*.plf *.plfx)</source>
        <translation>Fichiers de bibliothèque (*.plf *.plfx)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
</context>
<context>
    <name>LibraryImportDialog</name>
    <message>
        <source>Choose file(s) to import</source>
        <translation>Choisir le ou les fichiers à importer</translation>
    </message>
    <message>
        <source>Library files (*.plf *.plfx)</source>
        <translation>Fichiers de bibliothèque (*.plf *.plfx)</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importer</translation>
    </message>
</context>
<context>
    <name>LibraryList</name>
    <message>
        <source>Running</source>
        <translation>En cours</translation>
    </message>
    <message>
        <source>FLEX</source>
        <translation>FLEX</translation>
    </message>
    <message>
        <source>RUN</source>
        <translation>LANCER</translation>
    </message>
    <message>
        <source>EDIT</source>
        <translation>MODIFIER</translation>
    </message>
    <message>
        <source>COPY</source>
        <translation>COPIER</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>SUPPRIMER</translation>
    </message>
</context>
<context>
    <name>LibraryPage</name>
    <message>
        <source>Do you want to delete the &apos;%1&apos; protocol?</source>
        <translation>Voulez-vous supprimer le protocole «&#xa0;%1&#xa0;»&#xa0;?</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Bibliothèque</translation>
    </message>
    <message>
        <source>THERE ARE NO PROTOCOLS IN THE LIBRARY.</source>
        <translation>LA BIBLIOTHÈQUE NE CONTIENT AUCUN PROTOCOLE.</translation>
    </message>
    <message>
        <source>PCR</source>
        <translation>PCR</translation>
    </message>
    <message>
        <source>Heat Block</source>
        <translation>Bloc chauffant</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampe linéaire</translation>
    </message>
    <message>
        <source>Flex</source>
        <translation>Flex</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
</context>
<context>
    <name>LidHot</name>
    <message>
        <source>LID HOT</source>
        <translation>COUVERCLE CHAUD</translation>
    </message>
</context>
<context>
    <name>LinearRampDialog</name>
    <message>
        <source>New Linear Ramp protocol</source>
        <translation>Nouveau protocole Rampe linéaire</translation>
    </message>
    <message>
        <source>Edit Linear Ramp protocol</source>
        <translation>Modifier le protocole Rampe linéaire</translation>
    </message>
</context>
<context>
    <name>LinearRampStep</name>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampe linéaire</translation>
    </message>
    <message>
        <source>Start temp</source>
        <translation>Temp. initiale</translation>
    </message>
    <message>
        <source>End temp</source>
        <translation>Temp. finale</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>Library</source>
        <translation>Bibliothèque</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>Suivi</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Appareils</translation>
    </message>
</context>
<context>
    <name>OkWarningWindow</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PCR::InfoMessages</name>
    <message>
        <source>Device is busy</source>
        <translation>Appareil occupé</translation>
    </message>
    <message>
        <source>The %1 device is busy, try again in a moment.</source>
        <translation>L&apos;appareil %1 est occupé, réessayez dans un instant.</translation>
    </message>
</context>
<context>
    <name>PCRConst</name>
    <message>
        <source>PCR</source>
        <translation>PCR</translation>
    </message>
    <message>
        <source>Heat Block</source>
        <translation>Bloc chauffant</translation>
    </message>
    <message>
        <source>Linear Ramp</source>
        <translation>Rampe linéaire</translation>
    </message>
    <message>
        <source>Touchdown</source>
        <translation>Touchdown</translation>
    </message>
    <message>
        <source>Flex</source>
        <translation>Flex</translation>
    </message>
</context>
<context>
    <name>PageMenu</name>
    <message>
        <source>Import protocol library</source>
        <translation>Importer une bibliothèque de protocoles</translation>
    </message>
    <message>
        <source>Export protocol library</source>
        <translation>Exporter la bibliothèque de protocoles</translation>
    </message>
    <message>
        <source>Export run data</source>
        <translation>Exporter les données d&apos;exécution</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Hide DNA count chart</source>
        <translation>Masquer le graphique des copies d&apos;ADN</translation>
    </message>
    <message>
        <source>Show DNA count chart</source>
        <translation>Afficher le graphique des copies d&apos;ADN</translation>
    </message>
    <message>
        <source>Hide animations</source>
        <translation>Masquer les animations</translation>
    </message>
    <message>
        <source>Show animations</source>
        <translation>Afficher les animations</translation>
    </message>
    <message>
        <source>Version %1:%2</source>
        <translation>Version %1:%2</translation>
    </message>
</context>
<context>
    <name>PcrCore</name>
    <message>
        <source>Protocol not loaded</source>
        <translation>Protocole non chargé</translation>
    </message>
    <message>
        <source>The protocol &quot;%1&quot; could not be read and was left out.</source>
        <translation>Le protocole «&#xa0;%1&#xa0;» n&apos;a pas pu être lu et a été ignoré.</translation>
    </message>
    <message>
        <source>Protocols not loaded</source>
        <translation>Protocoles non chargés</translation>
    </message>
    <message>
        <source>%1 protocol(s) of the library could not be read. They are kept unchanged in the library file.</source>
        <translation>Impossible de lire %1 protocole(s) de la bibliothèque. Ils sont conservés tels quels dans le fichier de la bibliothèque.</translation>
    </message>
    <message>
        <source>Protocol not supported</source>
        <translation>Protocole non pris en charge</translation>
    </message>
    <message>
        <source>does not support this type of protocol.</source>
        <translation>ne prend pas en charge ce type de protocole.</translation>
    </message>
    <message>
        <source>%1 is running</source>
        <translation>%1 est en cours d&apos;exécution</translation>
    </message>
    <message>
        <source>Do you want to restart the current protocol &quot;%1&quot;?</source>
        <translation>Voulez-vous redémarrer le protocole en cours «&#xa0;%1&#xa0;»&#xa0;?</translation>
    </message>
    <message>
        <source>Do you want to stop the current protocol &quot;%1&quot; and start the new protocol &quot;%2&quot;?</source>
        <translation>Voulez-vous arrêter le protocole en cours «&#xa0;%1&#xa0;» et lancer le nouveau protocole «&#xa0;%2&#xa0;»&#xa0;?</translation>
    </message>
    <message>
        <source>Protocol cannot be removed</source>
        <translation>Impossible de retirer le protocole</translation>
    </message>
    <message>
        <source>Protocol is now running. Protocol must be stopped before closing tab.</source>
        <translation>Le protocole est en cours d&apos;exécution. Il doit être arrêté avant de fermer l&apos;onglet.</translation>
    </message>
    <message>
        <source>Device is not powered. Device must be disconnected or protocol must be stopped before closing tab.</source>
        <translation>L&apos;appareil n&apos;est pas alimenté. Déconnectez l&apos;appareil ou arrêtez le protocole avant de fermer l&apos;onglet.</translation>
    </message>
    <message>
        <source>Library not saved</source>
        <translation>Bibliothèque non enregistrée</translation>
    </message>
    <message>
        <source>Protocol cannot be deleted</source>
        <translation>Impossible de supprimer le protocole</translation>
    </message>
    <message>
        <source>Protocol is now running. Please stop protocol before deleting.</source>
        <translation>Le protocole est en cours d&apos;exécution. Arrêtez-le avant de le supprimer.</translation>
    </message>
    <message>
        <source>Protocol parsing issue</source>
        <translation>Erreur de lecture du protocole</translation>
    </message>
    <message>
        <source>It is not possible to read a protocol from the %1 device - please run a new protocol.</source>
        <translation>Impossible de lire un protocole depuis l&apos;appareil %1 - veuillez lancer un nouveau protocole.</translation>
    </message>
    <message>
        <source>Device unavailable</source>
        <translation>Appareil indisponible</translation>
    </message>
    <message>
        <source>Connect to device failed. Please check in system settings if bluetooth is on and if device is paired and powered.</source>
        <translation>La connexion à l&apos;appareil a échoué. Vérifiez dans les paramètres du système que le Bluetooth est activé et que l&apos;appareil est appairé et sous tension.</translation>
    </message>
    <message>
        <source>Protocol not sent</source>
        <translation>Protocole non envoyé</translation>
    </message>
    <message>
        <source>Due to connection problem, previously chosen protocol was not sent to the device. Application will show protocol currently running on the device.</source>
        <translation>En raison d&apos;un problème de connexion, le protocole choisi n&apos;a pas été envoyé à l&apos;appareil. L&apos;application affichera le protocole en cours sur l&apos;appareil.</translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation>Échec de l&apos;importation</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Échec de l&apos;exportation</translation>
    </message>
    <message>
        <source>Invalid device id.</source>
        <translation>Identifiant d&apos;appareil non valide.</translation>
    </message>
    <message>
        <source>Export run data failed.</source>
        <translation>Échec de l&apos;exportation des données d&apos;exécution.</translation>
    </message>
    <message>
        <source>Settings not loaded</source>
        <translation>Paramètres non chargés</translation>
    </message>
    <message>
        <source>The settings file could not be read; the default settings are used. The old file was kept as %1.</source>
        <translation>Le fichier de paramètres n&apos;a pas pu être lu&#xa0;; les paramètres par défaut sont utilisés. L&apos;ancien fichier a été conservé sous le nom %1.</translation>
    </message>
    <message>
        <source>The settings file %1 could not be read and could not be set aside. The default settings are used, and changed settings are not kept.</source>
        <translation>Le fichier de paramètres %1 n&apos;a pas pu être lu ni mis de côté. Les paramètres par défaut sont utilisés, et les paramètres modifiés ne sont pas conservés.</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Paramètres non enregistrés</translation>
    </message>
    <message>
        <source>The settings could not be written to %1. Changed settings are not kept.</source>
        <translation>Les paramètres n&apos;ont pas pu être écrits dans %1. Les paramètres modifiés ne sont pas conservés.</translation>
    </message>
    <message>
        <source>Library not loaded</source>
        <translation>Bibliothèque non chargée</translation>
    </message>
    <message>
        <source>The program library could not be read; the library starts empty. The old file was kept as %1.</source>
        <translation>La bibliothèque de programmes n&apos;a pas pu être lue&#xa0;; la bibliothèque démarre vide. L&apos;ancien fichier a été conservé sous le nom %1.</translation>
    </message>
    <message>
        <source>Devices not loaded</source>
        <translation>Appareils non chargés</translation>
    </message>
    <message>
        <source>The list of known devices could not be read. The old file was kept as %1.</source>
        <translation>La liste des appareils connus n&apos;a pas pu être lue. L&apos;ancien fichier a été conservé sous le nom %1.</translation>
    </message>
    <message>
        <source>The protocol was not sent to these devices:</source>
        <translation>Le protocole n&apos;a pas été envoyé à ces appareils&#xa0;:</translation>
    </message>
    <message>
        <source>%1 is no longer connected.</source>
        <translation>%1 n&apos;est plus connecté.</translation>
    </message>
    <message>
        <source>%1: the protocol was deleted before it could be sent.</source>
        <translation>%1&#xa0;: le protocole a été supprimé avant de pouvoir être envoyé.</translation>
    </message>
    <message>
        <source>Settings not changed</source>
        <translation>Paramètres non modifiés</translation>
    </message>
    <message>
        <source>The device %1 did not take the new name or auto start setting; it keeps its own.</source>
        <translation>L&apos;appareil %1 n&apos;a pas accepté le nouveau nom ou le réglage de démarrage automatique&#xa0;; il garde les siens.</translation>
    </message>
    <message>
        <source>Command not sent</source>
        <translation>Commande non envoyée</translation>
    </message>
    <message>
        <source>The play command did not reach the device.</source>
        <translation>La commande de démarrage n&apos;a pas atteint l&apos;appareil.</translation>
    </message>
    <message>
        <source>The pause command did not reach the device.</source>
        <translation>La commande de pause n&apos;a pas atteint l&apos;appareil.</translation>
    </message>
    <message>
        <source>The stop command did not reach the device.</source>
        <translation>La commande d&apos;arrêt n&apos;a pas atteint l&apos;appareil.</translation>
    </message>
    <message>
        <source>The restart command did not reach the device.</source>
        <translation>La commande de redémarrage n&apos;a pas atteint l&apos;appareil.</translation>
    </message>
    <message>
        <source>The rename command did not reach the device.</source>
        <translation>La commande de changement de nom n&apos;a pas atteint l&apos;appareil.</translation>
    </message>
    <message>
        <source>Settings file written anew</source>
        <translation>Fichier de paramètres réécrit</translation>
    </message>
    <message>
        <source>Some lines of the settings file could not be kept and were left out; the settings were kept. The old file was kept as %1.</source>
        <translation>Certaines lignes du fichier de paramètres n&apos;ont pas pu être conservées et ont été omises&#xa0;; les paramètres ont été conservés. L&apos;ancien fichier a été conservé sous %1.</translation>
    </message>
    <message>
        <source>The device does not send its state. Please unplug it and plug it in again.</source>
        <translation>L&apos;appareil n&apos;envoie pas son état. Veuillez le débrancher puis le rebrancher.</translation>
    </message>
</context>
<context>
    <name>PcrDialog</name>
    <message>
        <source>New PCR protocol</source>
        <translation>Nouveau protocole PCR</translation>
    </message>
    <message>
        <source>Edit PCR protocol</source>
        <translation>Modifier le protocole PCR</translation>
    </message>
</context>
<context>
    <name>PcrStep</name>
    <message>
        <source>PCR</source>
        <translation>PCR</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Dénaturation</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hybridation</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Élongation</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>On</source>
        <translation>Activé</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>Final cooling</source>
        <translation>Refroidissement final</translation>
    </message>
    <message>
        <source>Heated lid</source>
        <translation>Couvercle chauffant</translation>
    </message>
    <message>
        <source>Step %1:</source>
        <translation>Étape %1&#xa0;:</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Dénaturation initiale</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Dénaturation</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hybridation</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Élongation</translation>
    </message>
    <message>
        <source>Number of cycles</source>
        <translation>Nombre de cycles</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Élongation finale</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Température</translation>
    </message>
    <message>
        <source>Start temperature</source>
        <translation>Température initiale</translation>
    </message>
    <message>
        <source>Final temperature</source>
        <translation>Température finale</translation>
    </message>
    <message>
        <source>Annealing end</source>
        <translation>Fin d&apos;hybridation</translation>
    </message>
    <message>
        <source>Extension end</source>
        <translation>Fin d&apos;élongation</translation>
    </message>
</context>
<context>
    <name>ProgramExporter</name>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>Impossible d&apos;écrire %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>Impossible de lire %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>the file is larger than %1 bytes</source>
        <translation>le fichier dépasse %1 octets</translation>
    </message>
    <message>
        <source>the file holds more than %1 documents</source>
        <translation>le fichier contient plus de %1 documents</translation>
    </message>
    <message>
        <source>the file holds more than %1 programs</source>
        <translation>le fichier contient plus de %1 programmes</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n program(s) with invalid values were left out.</source>
        <translation>
            <numerusform>%1&#xa0;: %n programme contenant des valeurs non valides a été ignoré.</numerusform>
            <numerusform>%1&#xa0;: %n programmes contenant des valeurs non valides ont été ignorés.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PropertyModel</name>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>ProtocolButtons</name>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Save and run</source>
        <translation>Enregistrer et lancer</translation>
    </message>
</context>
<context>
    <name>ProtocolEditor</name>
    <message>
        <source>New Protocol</source>
        <translation>Nouveau protocole</translation>
    </message>
    <message>
        <source>Protocol name</source>
        <translation>Nom du protocole</translation>
    </message>
</context>
<context>
    <name>ProtocolsModel</name>
    <message>
        <source>New Protocol</source>
        <translation>Nouveau protocole</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>French</source>
        <translation>French</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russian</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanish</translation>
    </message>
    <message>
        <source>Invalid Step Type in YAML parser</source>
        <translation>Type d&apos;étape non valide dans l&apos;analyseur YAML</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>En pause</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>En cours</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Arrêté</translation>
    </message>
    <message>
        <source>Heating lid</source>
        <translation>Chauffage du couvercle</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Chargement</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>No power</source>
        <translation>Pas d&apos;alimentation</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Hors ligne</translation>
    </message>
    <message>
        <source>No error</source>
        <translation>Aucune erreur</translation>
    </message>
    <message>
        <source>Error 1 LB</source>
        <translation>Erreur 1 LB</translation>
    </message>
    <message>
        <source>Error 2 LL</source>
        <translation>Erreur 2 LL</translation>
    </message>
    <message>
        <source>Error 5 SB</source>
        <translation>Erreur 5 SB</translation>
    </message>
    <message>
        <source>Error 6 SL</source>
        <translation>Erreur 6 SL</translation>
    </message>
    <message>
        <source>Error 3 HB</source>
        <translation>Erreur 3 HB</translation>
    </message>
    <message>
        <source>Error 4 HL</source>
        <translation>Erreur 4 HL</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>Initial denaturation</source>
        <translation>Dénaturation initiale</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Dénaturation</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hybridation</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Élongation</translation>
    </message>
    <message>
        <source>Cycle</source>
        <translation>Cycle</translation>
    </message>
    <message>
        <source>Final extension</source>
        <translation>Élongation finale</translation>
    </message>
    <message>
        <source>Cool down</source>
        <translation>Refroidissement</translation>
    </message>
    <message>
        <source>Initialization</source>
        <translation>Initialisation</translation>
    </message>
    <message>
        <source> h </source>
        <translation> h </translation>
    </message>
    <message>
        <source> m </source>
        <translation> min </translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
</context>
<context>
    <name>QuestionDialog</name>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>Yes to All</source>
        <translation>Oui pour tous</translation>
    </message>
</context>
<context>
    <name>RunDataExportDialog</name>
    <message>
        <source>Choose file to export to</source>
        <translation>Choisir le fichier d&apos;exportation</translation>
    </message>
    <message>
        <source>Csv file (*.csv)</source>
        <translation>Fichier CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
</context>
<context>
    <name>RunDialog</name>
    <message>
        <source>Select PCR machine</source>
        <translation>Sélectionnez le thermocycleur</translation>
    </message>
    <message>
        <source>No PCR machine connected</source>
        <translation>Aucun thermocycleur connecté</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Envoyer</translation>
    </message>
    <message>
        <source>Click OK to connect a Quorvin</source>
        <translation>Cliquez sur OK pour connecter un Quorvin</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>RunDnaChart</name>
    <message>
        <source>DNA copies </source>
        <translation>Copies d&apos;ADN </translation>
    </message>
    <message>
        <source>Cycle No. </source>
        <translation>Cycle n° </translation>
    </message>
</context>
<context>
    <name>RunTempChart</name>
    <message>
        <source>Sample temp: </source>
        <translation>Temp. échantillon&#xa0;: </translation>
    </message>
    <message>
        <source>Lid temp: </source>
        <translation>Temp. couvercle&#xa0;: </translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Durée</translation>
    </message>
</context>
<context>
    <name>RunningInfo</name>
    <message>
        <source>Info</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Protocol name: </source>
        <translation>Nom du protocole&#xa0;: </translation>
    </message>
</context>
<context>
    <name>RunningStepInfo</name>
    <message>
        <source>Step %1: %2</source>
        <translation>Étape %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>Cycle: </source>
        <translation>Cycle&#xa0;: </translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>Step: </source>
        <translation>Étape&#xa0;: </translation>
    </message>
    <message>
        <source>Step time: </source>
        <translation>Durée de l&apos;étape&#xa0;: </translation>
    </message>
    <message>
        <source>Total time: </source>
        <translation>Durée totale&#xa0;: </translation>
    </message>
</context>
<context>
    <name>SafeFile</name>
    <message>
        <source>not a regular file</source>
        <translation>ce n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>%1 is a link that another user made in a folder open to everyone</source>
        <translation>%1 est un lien créé par un autre utilisateur dans un dossier ouvert à tous</translation>
    </message>
    <message>
        <source>%1 is a link that another user made in a folder other users may write</source>
        <translation>%1 est un lien créé par un autre utilisateur dans un dossier où d&apos;autres utilisateurs peuvent écrire</translation>
    </message>
</context>
<context>
    <name>SingleAppManager</name>
    <message>
        <source>Cannot start</source>
        <translation>Démarrage impossible</translation>
    </message>
    <message>
        <source>the lock file %1 kept being replaced while it was locked</source>
        <translation>le fichier de verrou %1 a été remplacé à chaque tentative de verrouillage</translation>
    </message>
    <message>
        <source>%1 cannot start: %2.</source>
        <translation>%1 ne peut pas démarrer&#xa0;: %2.</translation>
    </message>
    <message>
        <source>something other than a file stands at the path of its lock file %1; remove it and start again</source>
        <translation>autre chose qu&apos;un fichier se trouve à l&apos;emplacement de son fichier de verrou %1&#xa0;; supprimez-le et redémarrez</translation>
    </message>
    <message>
        <source>its lock file %1 cannot be made (%2)</source>
        <translation>son fichier de verrou %1 ne peut pas être créé (%2)</translation>
    </message>
    <message>
        <source>no folder of the user&apos;s own could be made in %1 (%2)</source>
        <translation>aucun dossier propre à l&apos;utilisateur n&apos;a pu être créé dans %1 (%2)</translation>
    </message>
    <message>
        <source>%1 is not a folder that only this user owns and may enter; have it removed and start again</source>
        <translation>%1 n&apos;est pas un dossier dont seul cet utilisateur est propriétaire et où lui seul peut entrer&#xa0;; faites-le supprimer et relancez</translation>
    </message>
    <message>
        <source>the temporary folder %1 cannot be used (%2)</source>
        <translation>le dossier temporaire %1 ne peut pas être utilisé (%2)</translation>
    </message>
    <message>
        <source>other users may move what the temporary folder %1 holds</source>
        <translation>d&apos;autres utilisateurs peuvent déplacer ce que contient le dossier temporaire %1</translation>
    </message>
    <message>
        <source>the runtime folder %1 that the session names is not a folder that only this user owns and may enter</source>
        <translation>le dossier d&apos;exécution %1 que nomme la session n&apos;est pas un dossier dont seul cet utilisateur est propriétaire et où lui seul peut entrer</translation>
    </message>
    <message>
        <source>another instance holds its lock file %1 but does not answer; end it and start again</source>
        <translation>une autre instance détient son fichier de verrou %1 mais ne répond pas&#xa0;; arrêtez-la et relancez</translation>
    </message>
    <message>
        <source>another instance (process %1) holds its lock file %2 but does not answer; end it and start again</source>
        <translation>une autre instance (processus %1) détient son fichier de verrou %2 mais ne répond pas&#xa0;; arrêtez-la et relancez</translation>
    </message>
</context>
<context>
    <name>SortComboBox</name>
    <message>
        <source>Sort by: </source>
        <translation>Trier par&#xa0;: </translation>
    </message>
    <message>
        <source>Most used</source>
        <translation>Plus utilisés</translation>
    </message>
    <message>
        <source>A-Z</source>
        <translation>A-Z</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Récents</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Favoris</translation>
    </message>
</context>
<context>
    <name>StepDeleteQuestion</name>
    <message>
        <source>Are you sure you want to delete this step?</source>
        <translation>Voulez-vous vraiment supprimer cette étape&#xa0;?</translation>
    </message>
</context>
<context>
    <name>StepTitle</name>
    <message>
        <source>STEP </source>
        <translation>ÉTAPE </translation>
    </message>
</context>
<context>
    <name>TempTimeColumn</name>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>TouchdownStep</name>
    <message>
        <source>Touchdown</source>
        <translation>Touchdown</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Température</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Denaturation</source>
        <translation>Dénaturation</translation>
    </message>
    <message>
        <source>Annealing</source>
        <translation>Hybridation</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Début</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Élongation</translation>
    </message>
</context>
<context>
    <name>WaitDialog</name>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
</context>
<context>
    <name>WarningWindow</name>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Quorvin</source>
        <translation>Quorvin</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>This file already exists:
%1
Do you want to replace it?</source>
        <translation>Ce fichier existe déjà&#xa0;:
%1
Voulez-vous le remplacer&#xa0;?</translation>
    </message>
    <message>
        <source>These files already exist:
%1
Do you want to replace them?</source>
        <translation>Ces fichiers existent déjà&#xa0;:
%1
Voulez-vous les remplacer&#xa0;?</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>BrowserWidget</name>
    <message>
        <source>Offline copy from %1; the server cannot be reached.</source>
        <translation>Copie hors ligne du %1 ; le serveur est injoignable.</translation>
    </message>
    <message>
        <source>play</source>
        <translation>jouer</translation>
    </message>
    <message>
        <source>open in the editor</source>
        <translation>ouvrir dans l&apos;éditeur</translation>
    </message>
    <message>
        <source>Sprite at %1, %2</source>
        <translation>Sprite en %1, %2</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Niveau</translation>
    </message>
    <message>
        <source>You can create the page %1.</source>
        <translation>Vous pouvez créer la page %1.</translation>
    </message>
    <message>
        <source>Unknown network error.</source>
        <translation>Erreur réseau inconnue.</translation>
    </message>
    <message>
        <source>The host %1 was not found.</source>
        <translation>L&apos;hôte %1 est introuvable.</translation>
    </message>
    <message>
        <source>%1 refused the connection.</source>
        <translation>%1 a refusé la connexion.</translation>
    </message>
    <message>
        <source>The connection timed out.</source>
        <translation>Le délai de connexion a expiré.</translation>
    </message>
    <message>
        <source>The page %1 does not exist yet on %2.
</source>
        <translation>La page %1 n&apos;existe pas encore sur %2.
</translation>
    </message>
    <message>
        <source>You can create it by starting the edition.</source>
        <translation>Vous pouvez la créer en passant en mode édition.</translation>
    </message>
    <message>
        <source>Wav sound file</source>
        <translation>Fichier son wav</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;%1&quot;&gt;Revision %2&lt;/a&gt; of %3</source>
        <translation>&lt;a href=&quot;%1&quot;&gt;Révision %2&lt;/a&gt; de %3</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;%1&quot;&gt;Latest Revision&lt;/a&gt; of %2</source>
        <translation>&lt;a href=&quot;%1&quot;&gt;Dernière révision&lt;/a&gt; de %2</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;%1?revert=%2&quot;&gt;Revert to this revision&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;%1?revert=%2&quot;&gt;Revenir à cette révision&lt;/a&gt;</translation>
    </message>
    <message>
        <source>diff</source>
        <translation>diff</translation>
    </message>
    <message>
        <source>Recent changes</source>
        <translation>Modifications récentes</translation>
    </message>
    <message>
        <source>Revision history of</source>
        <translation>Historique des révisions de</translation>
    </message>
    <message>
        <source>Older entries are not shown: the list is too long to be sent at once.</source>
        <translation>Les entrées plus anciennes ne sont pas affichées : la liste est trop longue pour être envoyée d’un seul coup.</translation>
    </message>
    <message>
        <source>Contributions of user</source>
        <translation>Contributions de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Auteur</translation>
    </message>
    <message>
        <source>License</source>
        <translation>Licence</translation>
    </message>
    <message>
        <source>Source link</source>
        <translation>Lien vers la source</translation>
    </message>
    <message>
        <source>Article</source>
        <translation>Article</translation>
    </message>
    <message>
        <source>Talk</source>
        <translation>Discussion</translation>
    </message>
    <message>
        <source>Article history</source>
        <translation>Historique de l&apos;article</translation>
    </message>
    <message>
        <source>Talk about %1</source>
        <translation>Discussion sur %1</translation>
    </message>
    <message>
        <source>Talk history</source>
        <translation>Historique de la discussion</translation>
    </message>
    <message>
        <source>Meta</source>
        <translation>Méta</translation>
    </message>
    <message>
        <source>Meta information of file %1</source>
        <translation>Méta-informations du fichier %1</translation>
    </message>
    <message>
        <source>Meta history</source>
        <translation>Historique des méta-informations</translation>
    </message>
    <message>
        <source>Old revision of %1</source>
        <translation>Ancienne révision de %1</translation>
    </message>
    <message>
        <source>/en/Homepage</source>
        <translation>/fr/Accueil</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>Page d&apos;accueil</translation>
    </message>
    <message>
        <source>Server status</source>
        <translation>État du serveur</translation>
    </message>
    <message>
        <source>All pages list</source>
        <translation>Liste de toutes les pages</translation>
    </message>
    <message>
        <source>User contributions</source>
        <translation>Contributions de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Languages</source>
        <translation>Langues</translation>
    </message>
    <message>
        <source>Text is available under CC BY-SA Licence.</source>
        <translation>Le texte est disponible sous licence CC BY-SA.</translation>
    </message>
    <message>
        <source>This page does not exist yet: this is the template for new pages. Saving it creates the page.</source>
        <translation>Cette page n&apos;existe pas encore : voici le modèle des nouvelles pages. L&apos;enregistrer crée la page.</translation>
    </message>
</context>
<context>
    <name>ClientObject</name>
    <message>
        <source>Sending %1 ...</source>
        <translation>Envoi de %1 ...</translation>
    </message>
    <message>
        <source>%1 is uptodate.</source>
        <translation>%1 est à jour.</translation>
    </message>
</context>
<context>
    <name>CommitWidget</name>
    <message>
        <source>Choose the file to upload...</source>
        <translation>Choisir le fichier à envoyer...</translation>
    </message>
    <message>
        <source>File to upload:</source>
        <translation>Fichier à envoyer :</translation>
    </message>
    <message>
        <source>Author: </source>
        <translation>Auteur : </translation>
    </message>
    <message>
        <source>License: </source>
        <translation>Licence : </translation>
    </message>
    <message>
        <source>Source link: </source>
        <translation>Lien vers la source : </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Comment:  </source>
        <translation>Commentaire :  </translation>
    </message>
    <message>
        <source>WARNING : you are not logged as a user.
Your contribution will be identified with your IP address.

</source>
        <translation>ATTENTION : vous n&apos;êtes pas connecté en tant qu&apos;utilisateur.
Votre contribution sera identifiée par votre adresse IP.

</translation>
    </message>
    <message>
        <source>Save confirmation</source>
        <translation>Confirmation de l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Your changes will be saved on the server.
Please enter a comment describing the changes.</source>
        <translation>Vos modifications vont être enregistrées sur le serveur.
Veuillez saisir un commentaire décrivant les modifications.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Rename confirmation</source>
        <translation>Confirmation du renommage</translation>
    </message>
    <message>
        <source>New name:</source>
        <translation>Nouveau nom :</translation>
    </message>
    <message>
        <source>The current file will be renamed.
Please explain the reason.</source>
        <translation>Le fichier courant va être renommé.
Veuillez en expliquer la raison.</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renommer</translation>
    </message>
    <message>
        <source>Delete confirmation</source>
        <translation>Confirmation de la suppression</translation>
    </message>
    <message>
        <source>The current file will be deleted from the server.
Please explain the reason.</source>
        <translation>Le fichier courant va être supprimé du serveur.
Veuillez en expliquer la raison.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Upload a file</source>
        <translation>Envoyer un fichier</translation>
    </message>
    <message>
        <source>Name after upload:</source>
        <translation>Nom après l&apos;envoi :</translation>
    </message>
    <message>
        <source>Please enter a comment describing the file.</source>
        <translation>Veuillez saisir un commentaire décrivant le fichier.</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Envoyer</translation>
    </message>
    <message>
        <source>
Please enter the information about the original author of the work and the license.
Warning : GPL, CC-BY, CC-BY-SA licenses are accepted, but not CC-BY-NC, CC-BY-NC-SA, CC-BY-NC-ND, CC-BY-ND.
We accept only works with no restrictions on the commercial usage or the creation of derivative.</source>
        <translation>
Veuillez indiquer l&apos;auteur original de l&apos;œuvre et sa licence.
Attention : les licences GPL, CC-BY et CC-BY-SA sont acceptées, mais pas CC-BY-NC, CC-BY-NC-SA, CC-BY-NC-ND ni CC-BY-ND.
Nous n&apos;acceptons que les œuvres sans restriction d&apos;usage commercial ni de création d&apos;œuvres dérivées.</translation>
    </message>
    <message>
        <source>Revert confirmation</source>
        <translation>Confirmation du retour en arrière</translation>
    </message>
    <message>
        <source>The current file will be reverted to revision %1.
Please explain the reason.</source>
        <translation>Le fichier courant va revenir à la révision %1.
Veuillez en expliquer la raison.</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Revenir</translation>
    </message>
    <message>
        <source>Choose the file to upload</source>
        <translation>Choisir le fichier à envoyer</translation>
    </message>
    <message>
        <source>The changes could not be saved.</source>
        <translation>Les modifications n&apos;ont pas pu être enregistrées.</translation>
    </message>
    <message>
        <source>File import failed.</source>
        <translation>L&apos;import du fichier a échoué.</translation>
    </message>
    <message>
        <source>File rename failed.</source>
        <translation>Le renommage du fichier a échoué.</translation>
    </message>
    <message>
        <source>File delete failed.</source>
        <translation>La suppression du fichier a échoué.</translation>
    </message>
    <message>
        <source>File revert failed.</source>
        <translation>Le retour en arrière du fichier a échoué.</translation>
    </message>
    <message>
        <source>You are not logged in.</source>
        <translation>Vous n&apos;êtes pas connecté.</translation>
    </message>
    <message>
        <source>The page is protected.</source>
        <translation>La page est protégée.</translation>
    </message>
    <message>
        <source>Your user level (%1) is too low: saving needs level %2.</source>
        <translation>Votre niveau d&apos;utilisateur (%1) est trop bas : enregistrer demande le niveau %2.</translation>
    </message>
    <message>
        <source>Your user level (%1) is too low: renaming needs level %2.</source>
        <translation>Votre niveau d&apos;utilisateur (%1) est trop bas : renommer demande le niveau %2.</translation>
    </message>
    <message>
        <source>Your user level (%1) is too low: deleting needs level %2.</source>
        <translation>Votre niveau d&apos;utilisateur (%1) est trop bas : supprimer demande le niveau %2.</translation>
    </message>
    <message>
        <source>Your user level (%1) is too low: uploading needs level %2.</source>
        <translation>Votre niveau d&apos;utilisateur (%1) est trop bas : envoyer un fichier demande le niveau %2.</translation>
    </message>
    <message>
        <source>Your user level (%1) is too low: reverting needs level %2.</source>
        <translation>Votre niveau d&apos;utilisateur (%1) est trop bas : revenir à une révision demande le niveau %2.</translation>
    </message>
    <message>
        <source>The page does not exist on the server.</source>
        <translation>La page n&apos;existe pas sur le serveur.</translation>
    </message>
    <message>
        <source>The server could not be reached.</source>
        <translation>Le serveur n&apos;a pas pu être joint.</translation>
    </message>
    <message>
        <source>The file is larger than the largest page (%1).</source>
        <translation>Le fichier est plus gros que la plus grande page (%1).</translation>
    </message>
</context>
<context>
    <name>GameWidget</name>
    <message>
        <source>%1 sprites</source>
        <translation>%1 sprites</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Couper</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Coller</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Dupliquer</translation>
    </message>
    <message>
        <source>Differs between the selected sprites</source>
        <translation>Diffère entre les sprites sélectionnés</translation>
    </message>
    <message>
        <source>Grid size</source>
        <translation>Taille de la grille</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>Rétablir %1</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>Annuler %1</translation>
    </message>
    <message>
        <source>Snap to grid</source>
        <translation>Aligner sur la grille</translation>
    </message>
    <message>
        <source>duplicate sprites</source>
        <translation>dupliquer des sprites</translation>
    </message>
    <message>
        <source>paste sprites</source>
        <translation>coller des sprites</translation>
    </message>
    <message>
        <source>remove sprites</source>
        <translation>supprimer des sprites</translation>
    </message>
    <message>
        <source>add a kind of sprite</source>
        <translation>ajouter un type de sprite</translation>
    </message>
    <message>
        <source>add a sprite</source>
        <translation>ajouter un sprite</translation>
    </message>
    <message>
        <source>change a kind&apos;s values</source>
        <translation>modifier les valeurs d&apos;un type</translation>
    </message>
    <message>
        <source>change the level&apos;s values</source>
        <translation>modifier les valeurs du niveau</translation>
    </message>
    <message>
        <source>change a sprite&apos;s values</source>
        <translation>modifier les valeurs d&apos;un sprite</translation>
    </message>
    <message>
        <source>change %1 sprites&apos; values</source>
        <translation>modifier les valeurs de %1 sprites</translation>
    </message>
    <message>
        <source>move a sprite</source>
        <translation>déplacer un sprite</translation>
    </message>
    <message>
        <source>move sprites</source>
        <translation>déplacer des sprites</translation>
    </message>
    <message>
        <source>remove a sprite</source>
        <translation>supprimer un sprite</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>  Game over</source>
        <translation>  Partie perdue</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>  Level completed</source>
        <translation>  Niveau terminé</translation>
    </message>
    <message>
        <source>Next level</source>
        <translation>Niveau suivant</translation>
    </message>
    <message>
        <source>  Game completed</source>
        <translation>  Jeu terminé</translation>
    </message>
    <message>
        <source>  Score: %1</source>
        <translation>  Score : %1</translation>
    </message>
    <message>
        <source>Select and Move</source>
        <translation>Sélectionner et déplacer</translation>
    </message>
    <message>
        <source>Player sprite</source>
        <translation>Sprite du joueur</translation>
    </message>
    <message>
        <source>Add: %1</source>
        <translation>Ajouter : %1</translation>
    </message>
    <message>
        <source>Add a new kind of sprite...</source>
        <translation>Ajouter un nouveau type de sprite...</translation>
    </message>
    <message>
        <source>Add a new kind of sprite</source>
        <translation>Ajouter un nouveau type de sprite</translation>
    </message>
    <message>
        <source>A copy of an already sprite kind will be added.
Id of an already existing sprite kind :</source>
        <translation>Une copie d&apos;un type de sprite existant va être ajoutée.
Identifiant d&apos;un type de sprite existant :</translation>
    </message>
    <message>
        <source>We have added a copy of the asked sprite kind.
Please edit the parameters of this new sprite kind.</source>
        <translation>Une copie du type de sprite demandé a été ajoutée.
Veuillez modifier les paramètres de ce nouveau type de sprite.</translation>
    </message>
    <message>
        <source>Sprite Parameters</source>
        <translation>Paramètres du sprite</translation>
    </message>
    <message>
        <source>Level global Parameters</source>
        <translation>Paramètres globaux du niveau</translation>
    </message>
    <message>
        <source>Sprite Kind Default Parameters</source>
        <translation>Paramètres par défaut du type de sprite</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Pause</translation>
    </message>
</context>
<context>
    <name>LoginWidget</name>
    <message>
        <source>If you don&apos;t have an account:</source>
        <translation>Si vous n&apos;avez pas de compte :</translation>
    </message>
    <message>
        <source>Create a new account</source>
        <translation>Créer un nouveau compte</translation>
    </message>
    <message>
        <source>Confirm Password:</source>
        <translation>Confirmer le mot de passe :</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>User identification</source>
        <translation>Identification de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Nom d&apos;utilisateur :</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>Account creation</source>
        <translation>Création d&apos;un compte</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Créer</translation>
    </message>
    <message>
        <source>The user %1 already exists.</source>
        <translation>L&apos;utilisateur %1 existe déjà.</translation>
    </message>
    <message>
        <source>User creation failed for an unknown reason.</source>
        <translation>La création de l&apos;utilisateur a échoué pour une raison inconnue.</translation>
    </message>
    <message>
        <source>Wrong password.</source>
        <translation>Mot de passe incorrect.</translation>
    </message>
    <message>
        <source>At least 1 character needed.</source>
        <translation>Au moins 1 caractère est nécessaire.</translation>
    </message>
    <message>
        <source>At least 6 characters needed.</source>
        <translation>Au moins 6 caractères sont nécessaires.</translation>
    </message>
    <message>
        <source>Spaces are forbidden.</source>
        <translation>Les espaces sont interdits.</translation>
    </message>
    <message>
        <source>Confirmation doesn&apos;t match
with the password.</source>
        <translation>La confirmation ne correspond pas
au mot de passe.</translation>
    </message>
</context>
<context>
    <name>PageCommits</name>
    <message>
        <source>The server could not be reached.</source>
        <translation>Le serveur n&apos;a pas pu être joint.</translation>
    </message>
</context>
<context>
    <name>ParameterWidget</name>
    <message>
        <source>boolean</source>
        <translation>booléen</translation>
    </message>
    <message>
        <source>integer</source>
        <translation>entier</translation>
    </message>
    <message>
        <source>real</source>
        <translation>réel</translation>
    </message>
    <message>
        <source>string</source>
        <translation>chaîne</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Paramètre</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valeur</translation>
    </message>
    <message>
        <source>a space</source>
        <translation>d&apos;espace</translation>
    </message>
    <message>
        <source>Type true or false.</source>
        <translation>Tapez true ou false.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a whole number from %2 to %3.</source>
        <translation>« %1 » n&apos;est pas un nombre entier de %2 à %3.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a number.</source>
        <translation>« %1 » n&apos;est pas un nombre.</translation>
    </message>
    <message>
        <source>A name cannot hold %1: it may hold letters a to z, digits and . _ # / -</source>
        <translation>Un nom ne peut pas contenir %1 : il peut contenir les lettres de a à z, des chiffres et . _ # / -</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Downloading %1 ...</source>
        <translation>Téléchargement de %1 ...</translation>
    </message>
    <message>
        <source>%1 downloaded.</source>
        <translation>%1 téléchargé.</translation>
    </message>
    <message>
        <source>%1 not found.</source>
        <translation>%1 introuvable.</translation>
    </message>
    <message>
        <source>%1 received.</source>
        <translation>%1 reçu.</translation>
    </message>
    <message>
        <source>%1 writing forbidden.</source>
        <translation>%1 : écriture interdite.</translation>
    </message>
    <message>
        <source>%1 writing failed.</source>
        <translation>%1 : l&apos;écriture a échoué.</translation>
    </message>
    <message>
        <source>Deleting %1 ...</source>
        <translation>Suppression de %1 ...</translation>
    </message>
    <message>
        <source>%1 deleted.</source>
        <translation>%1 supprimé.</translation>
    </message>
    <message>
        <source>%1 delete failed.</source>
        <translation>%1 : la suppression a échoué.</translation>
    </message>
    <message>
        <source>Renaming %1 ...</source>
        <translation>Renommage de %1 ...</translation>
    </message>
    <message>
        <source>%1 renamed.</source>
        <translation>%1 renommé.</translation>
    </message>
    <message>
        <source>%1 rename failed.</source>
        <translation>%1 : le renommage a échoué.</translation>
    </message>
    <message>
        <source>Reverting %1 ...</source>
        <translation>Retour en arrière de %1 ...</translation>
    </message>
    <message>
        <source>%1 reverted.</source>
        <translation>%1 : retour en arrière effectué.</translation>
    </message>
    <message>
        <source>%1 revert failed.</source>
        <translation>%1 : le retour en arrière a échoué.</translation>
    </message>
    <message>
        <source>Creating user %1 ...</source>
        <translation>Création de l&apos;utilisateur %1 ...</translation>
    </message>
    <message>
        <source>User %1 created.</source>
        <translation>Utilisateur %1 créé.</translation>
    </message>
    <message>
        <source>User %1 already exists.</source>
        <translation>L&apos;utilisateur %1 existe déjà.</translation>
    </message>
    <message>
        <source>User %1 creation failed.</source>
        <translation>La création de l&apos;utilisateur %1 a échoué.</translation>
    </message>
    <message>
        <source>Checking password of user %1 ...</source>
        <translation>Vérification du mot de passe de l&apos;utilisateur %1 ...</translation>
    </message>
    <message>
        <source>User %1 authenticated.</source>
        <translation>Utilisateur %1 authentifié.</translation>
    </message>
    <message>
        <source>User %1 authentication failed.</source>
        <translation>L&apos;authentification de l&apos;utilisateur %1 a échoué.</translation>
    </message>
    <message>
        <source>Checking hash of %1 ...</source>
        <translation>Vérification de l&apos;empreinte de %1 ...</translation>
    </message>
    <message>
        <source>Checking hash of dependencies</source>
        <translation>Vérification des empreintes des dépendances</translation>
    </message>
    <message>
        <source>Shape index</source>
        <translation>Indice de forme</translation>
    </message>
    <message>
        <source>index refering to one of the sprite kind available in the toolbar</source>
        <translation>indice désignant l&apos;un des types de sprite disponibles dans la barre d&apos;outils</translation>
    </message>
    <message>
        <source>x coordinate</source>
        <translation>coordonnée x</translation>
    </message>
    <message>
        <source>position of the sprite along the x axis</source>
        <translation>position du sprite le long de l&apos;axe x</translation>
    </message>
    <message>
        <source>y coordinate</source>
        <translation>coordonnée y</translation>
    </message>
    <message>
        <source>position of the sprite along the y axis</source>
        <translation>position du sprite le long de l&apos;axe y</translation>
    </message>
    <message>
        <source>z coordinate</source>
        <translation>coordonnée z</translation>
    </message>
    <message>
        <source>position of the sprite along the z axis</source>
        <translation>position du sprite le long de l&apos;axe z</translation>
    </message>
    <message>
        <source>x speed</source>
        <translation>vitesse x</translation>
    </message>
    <message>
        <source>speed of the sprite along the x axis</source>
        <translation>vitesse du sprite le long de l&apos;axe x</translation>
    </message>
    <message>
        <source>y speed</source>
        <translation>vitesse y</translation>
    </message>
    <message>
        <source>speed of the sprite along the y axis</source>
        <translation>vitesse du sprite le long de l&apos;axe y</translation>
    </message>
    <message>
        <source>Limit policy</source>
        <translation>Comportement aux limites</translation>
    </message>
    <message>
        <source>behaviour of the sprite when reaching the limits of the window.
0=blocked to the window limit, 1=go out of the window and destroyed</source>
        <translation>comportement du sprite quand il atteint les limites de la fenêtre.
0=bloqué à la limite de la fenêtre, 1=sort de la fenêtre et est détruit</translation>
    </message>
    <message>
        <source>Collision policy</source>
        <translation>Comportement aux collisions</translation>
    </message>
    <message>
        <source>behaviour of the sprite when colliding with another sprite.
0=no reaction to collisions, 1=destroyed, 2=destroyed indirectly.
Type 1 is destroyed by type 1 and type 2. Type 2 is destroyed only by type 1.</source>
        <translation>comportement du sprite quand il entre en collision avec un autre sprite.
0=aucune réaction aux collisions, 1=détruit, 2=détruit indirectement.
Le type 1 est détruit par les types 1 et 2. Le type 2 n&apos;est détruit que par le type 1.</translation>
    </message>
    <message>
        <source>Fire index</source>
        <translation>Indice du tir</translation>
    </message>
    <message>
        <source>index refering to one of the sprite kind available in the toolbar.</source>
        <translation>indice désignant l&apos;un des types de sprite disponibles dans la barre d&apos;outils.</translation>
    </message>
    <message>
        <source>Fire delay</source>
        <translation>Délai de tir</translation>
    </message>
    <message>
        <source>delay between repeated fire. 0 = no fire.</source>
        <translation>délai entre deux tirs. 0 = pas de tir.</translation>
    </message>
    <message>
        <source>Life Points</source>
        <translation>Points de vie</translation>
    </message>
    <message>
        <source>number of times fire is needed to be destroyed</source>
        <translation>nombre de tirs nécessaires pour le détruire</translation>
    </message>
    <message>
        <source>Sprite id</source>
        <translation>Identifiant du sprite</translation>
    </message>
    <message>
        <source>unique id to identify this kind of sprites</source>
        <translation>identifiant unique de ce type de sprites</translation>
    </message>
    <message>
        <source>Pixmap name</source>
        <translation>Nom de l&apos;image</translation>
    </message>
    <message>
        <source>name of the file that contains the sprite image</source>
        <translation>nom du fichier qui contient l&apos;image du sprite</translation>
    </message>
    <message>
        <source>Animation name</source>
        <translation>Nom de l&apos;animation</translation>
    </message>
    <message>
        <source>generic name of the file that contains the animation image.
If the generic name is shipExplo.png, animation files will be shipExplo1.png, shipExplo2.png, ...</source>
        <translation>nom générique des fichiers qui contiennent les images de l&apos;animation.
Si le nom générique est shipExplo.png, les fichiers de l&apos;animation seront shipExplo1.png, shipExplo2.png, ...</translation>
    </message>
    <message>
        <source>Animation length</source>
        <translation>Longueur de l&apos;animation</translation>
    </message>
    <message>
        <source>number of files in the animation</source>
        <translation>nombre de fichiers de l&apos;animation</translation>
    </message>
    <message>
        <source>Animation delay</source>
        <translation>Délai de l&apos;animation</translation>
    </message>
    <message>
        <source>delay between two images of the animation</source>
        <translation>délai entre deux images de l&apos;animation</translation>
    </message>
    <message>
        <source>Level length</source>
        <translation>Longueur du niveau</translation>
    </message>
    <message>
        <source>length of the level (in pixels)</source>
        <translation>longueur du niveau (en pixels)</translation>
    </message>
    <message>
        <source>Scrolling speed</source>
        <translation>Vitesse de défilement</translation>
    </message>
    <message>
        <source>speed at which the level scrolls</source>
        <translation>vitesse à laquelle le niveau défile</translation>
    </message>
    <message>
        <source>Background color</source>
        <translation>Couleur de fond</translation>
    </message>
    <message>
        <source>background color of the level (examples: gray, #808080)</source>
        <translation>couleur de fond du niveau (exemples : gray, #808080)</translation>
    </message>
    <message>
        <source>Music file name</source>
        <translation>Fichier de la musique</translation>
    </message>
    <message>
        <source>name of the file that contains the music (wave format)</source>
        <translation>nom du fichier qui contient la musique (format wave)</translation>
    </message>
    <message>
        <source>Explosion file name</source>
        <translation>Fichier de l&apos;explosion</translation>
    </message>
    <message>
        <source>name of the file that contains the explosion sound (wave format)</source>
        <translation>nom du fichier qui contient le son de l&apos;explosion (format wave)</translation>
    </message>
    <message>
        <source>Fire collision file name</source>
        <translation>Fichier de l&apos;impact d&apos;un tir</translation>
    </message>
    <message>
        <source>name of the file that contains the sound for collision with fire without explosion (wave format)</source>
        <translation>nom du fichier qui contient le son d&apos;un tir qui touche sans explosion (format wave)</translation>
    </message>
    <message>
        <source>Next level file name</source>
        <translation>Fichier du niveau suivant</translation>
    </message>
    <message>
        <source>name of the file that will be launched when the current level is completed</source>
        <translation>nom du fichier qui sera lancé quand le niveau courant sera terminé</translation>
    </message>
</context>
<context>
    <name>SimpleDialogWidget</name>
    <message>
        <source>Page to create:</source>
        <translation>Page à créer :</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Créer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>SizeText</name>
    <message>
        <source>%1 kB</source>
        <translation>%1 Ko</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 Mo</translation>
    </message>
</context>
<context>
    <name>TavikWidget</name>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>en/Homepage</source>
        <translation>fr/Accueil</translation>
    </message>
    <message>
        <source>The server could not be reached.</source>
        <translation>Le serveur n&apos;a pas pu être joint.</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Your changes have not been saved.
Do you really want to quit the edit mode ?</source>
        <translation>Vos modifications n&apos;ont pas été enregistrées.
Voulez-vous vraiment quitter le mode édition ?</translation>
    </message>
    <message>
        <source>Quit edit mode</source>
        <translation>Quitter le mode édition</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Start edition</source>
        <translation>Passer en mode édition</translation>
    </message>
    <message>
        <source>Stop edition</source>
        <translation>Quitter le mode édition</translation>
    </message>
    <message>
        <source>Create a new level from a template</source>
        <translation>Créer un nouveau niveau à partir d&apos;un modèle</translation>
    </message>
    <message>
        <source>Name of the template level:</source>
        <translation>Nom du niveau modèle :</translation>
    </message>
    <message>
        <source>Save a copy of the current page as...</source>
        <translation>Enregistrer une copie de la page courante sous...</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Déconnexion</translation>
    </message>
    <message>
        <source>Logged as user: %1</source>
        <translation>Connecté en tant que : %1</translation>
    </message>
    <message>
        <source>Login...</source>
        <translation>Connexion...</translation>
    </message>
    <message>
        <source>Personal page</source>
        <translation>Page personnelle</translation>
    </message>
    <message>
        <source>User login</source>
        <translation>Connexion de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Save the changes</source>
        <translation>Enregistrer les modifications</translation>
    </message>
    <message>
        <source>View Meta information</source>
        <translation>Voir les méta-informations</translation>
    </message>
    <message>
        <source>Save a copy in a local file...</source>
        <translation>Enregistrer une copie dans un fichier local...</translation>
    </message>
    <message>
        <source>Rename current page...</source>
        <translation>Renommer la page courante...</translation>
    </message>
    <message>
        <source>Delete current page...</source>
        <translation>Supprimer la page courante...</translation>
    </message>
    <message>
        <source>Upload a file...</source>
        <translation>Envoyer un fichier...</translation>
    </message>
    <message>
        <source>Tool functions</source>
        <translation>Outils</translation>
    </message>
    <message>
        <source>Refresh Page</source>
        <translation>Actualiser la page</translation>
    </message>
</context>
<context>
    <name>TransferProgressBar</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
</context>
</TS>

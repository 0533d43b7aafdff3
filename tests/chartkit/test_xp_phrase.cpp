// The phrase words of the five description languages, the phrase
// constructors that arrange them and the master and slave rules that join
// a structure's members into one sentence. Engine texts are ISO 8859-1:
// they are turned into UTF-8 before they are compared with the texts here.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chartkit/xp_lang.h"
#include "chartkit/xp_phrase.h"
#include "chartkit/xp_rules.h"

namespace {

// An ISO 8859-1 byte equals its Unicode number, so no table is needed: codes below 0x80 stay one
// byte and the others become two.
std::string Utf8(const char* pc) {
  std::string s;
  // Read as unsigned, because a plain char may be negative from 0x80 up and would then pass for
  // ASCII.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pc); *p != 0; p++) {
    if (*p < 0x80) {
      s += (char)*p;
    } else {
      // The upper two bits go into the lead byte and the lower six into the next one. For the o
      // with acute accent, 0xF3 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x33 = 0xB3. The shift binds
      // tighter than the bitwise or, so no brackets are needed.
      s += (char)(0xC0 | *p >> 6);
      s += (char)(0x80 | (*p & 0x3F));
    }
  }
  return s;
}

// The 198 words in English, Spanish, French, German and Italian, exactly
// as the engine keeps them; "-" is a word the language does not use (kept
// empty).
struct Words {
  // The word's number as xp_GetLangString takes it, counted from 1; its place in a language table
  // is n - 1.
  int n;
  // The columns run English, Spanish, French, German, Italian, which is not the order of the
  // language numbers. Arrays that are walked alongside these columns must follow the same order.
  const char *en, *es, *fr, *de, *it;
};
// Words 16 to 93 are the thirteen colours six times over, once for each grammatical form. A colour
// value picks a word by its distance from the block's start: red, 3, in the block from 16 is word
// 18. Fog signals from 118, buoy shapes from 150, beacon shapes from 158 and topmark shapes from
// 165 are reached the same way, so moving a word shifts the meaning of chart values.
const Words kWords[198] = {
    {1, ".", ".", ".", ".", "."},
    {2, "Abbreviated description:", "Descripción abreviada:", "Caractéristiques abrégées:", "Abkürzung:", "Descrizione abbreviata:"},
    {3, "light", "luz", "feu", "Feuer", "luce"},
    {4, "a period of", "periodo de", "une période de", "alle", "periodo"},
    {5, "seconds", "segundos", "secondes", "Sekunden", "secondi"},
    {6, "a range of", "alcance de", "une portée de", "sichtbar auf", "portata"},
    {7, "miles", "millas", "milles", "Meilen", "miglia"},
    {8, "fixed light", "luz fija", "feu fixe", "Festfeuer", "luce fissa"},
    {9, "fog signal", "tipo de señal de niebla", "un signal de brume", "Nebelsignal", "segnale da nebbia"},
    {10, "daymark", "marca de día", "marque de jour", "Seezeichen", "segnalamento diurno"},
    {11, "topmark", "marca de tope", "Voyant", "Toppzeichen", "Miraglio"},
    {12, "having", "habiente", "ayant", "-", "-"},
    {13, "with", "con", "avec", "mit", "con"},
    {14, "and", "y", "et", "-", "e"},
    {15, "-", "una", "un", "-", "di"},
    {16, "white", "blanca", "blanc", "weisses", "bianca"},
    {17, "black", "negra", "noir", "schwarzes", "nera"},
    {18, "red", "roja", "rouge", "rotes", "rossa"},
    {19, "green", "verde", "vert", "grünes", "verde"},
    {20, "blue", "azul", "bleu", "blaues", "blu"},
    {21, "yellow", "amarilla", "jaune", "gelbes", "gialla"},
    {22, "grey", "gris", "gris", "graues", "grigia"},
    {23, "brown", "castaña", "marron", "braunes", "marrone"},
    {24, "amber", "ámbar", "ambre", "bernsteinfarbiges", "ambra"},
    {25, "violet", "violeta", "violet", "violettes", "viola"},
    {26, "orange", "naranja", "orange", "orange", "arancione"},
    {27, "magenta", "magenta", "magenta", "magenta-rotes", "magenta"},
    {28, "pink", "rosa", "rose", "rosafarbenes", "rosa"},
    {29, "white", "blanca", "blanc", "weissem", "bianca"},
    {30, "black", "negra", "noir", "schwarzem", "nera"},
    {31, "red", "roja", "rouge", "rotem", "rossa"},
    {32, "green", "verde", "vert", "grünem", "verde"},
    {33, "blue", "azul", "bleu", "blauem", "blu"},
    {34, "yellow", "amarilla", "jaune", "gelbem", "gialla"},
    {35, "grey", "gris", "gris", "grauem", "grigia"},
    {36, "brown", "castaña", "marron", "braunem", "marrone"},
    {37, "amber", "ámbar", "ambre", "bernsteinfarbigem", "ambra"},
    {38, "violet", "violeta", "violet", "violettem", "viola"},
    {39, "orange", "naranja", "orange", "orange", "arancione"},
    {40, "magenta", "magenta", "magenta", "magenta-rotem", "magenta"},
    {41, "pink", "rosa", "rose", "rosafarbenem", "rosa"},
    {42, "white", "blanca", "blanche", "weisse", "bianca"},
    {43, "black", "negra", "noire", "schwarze", "nera"},
    {44, "red", "roja", "rouge", "rote", "rossa"},
    {45, "green", "verde", "verte", "grüne", "verde"},
    {46, "blue", "azul", "bleue", "blaue", "blu"},
    {47, "yellow", "amarilla", "jaune", "gelbe", "gialla"},
    {48, "grey", "gris", "grise", "graue", "grigia"},
    {49, "brown", "castaña", "marron", "braune", "marrone"},
    {50, "amber", "ámbar", "ambre", "bernsteinfarbige", "ambra"},
    {51, "violet", "violeta", "violette", "violette", "viola"},
    {52, "orange", "naranja", "orange", "orange", "arancione"},
    {53, "magenta", "magenta", "magenta", "magenta-rote", "magenta"},
    {54, "pink", "rosa", "rose", "rosafarbene", "rosa"},
    {55, "white", "blanca", "blanche", "weisse", "bianca"},
    {56, "black", "negra", "noire", "schwarze", "nera"},
    {57, "red", "roja", "rouge", "rote", "rossa"},
    {58, "green", "verde", "verte", "grüne", "verde"},
    {59, "blue", "azul", "bleue", "blaue", "blu"},
    {60, "yellow", "amarilla", "jaune", "gelbe", "gialla"},
    {61, "grey", "gris", "grise", "graue", "grigia"},
    {62, "brown", "castaña", "marron", "braune", "marrone"},
    {63, "amber", "ámbar", "ambre", "bernsteinfarbige", "ambra"},
    {64, "violet", "violeta", "violette", "violette", "viola"},
    {65, "orange", "naranja", "orange", "orange", "arancione"},
    {66, "magenta", "magenta", "magenta", "magenta-rote", "magenta"},
    {67, "pink", "rosa", "rose", "rosafarbene", "rosa"},
    {68, "white", "blanca", "blanc", "weisses", "bianco"},
    {69, "black", "negra", "noir", "schwarzes", "nero"},
    {70, "red", "roja", "rouge", "rotes", "rosso"},
    {71, "green", "verde", "vert", "grünes", "verde"},
    {72, "blue", "azul", "bleu", "blaues", "blu"},
    {73, "yellow", "amarilla", "jaune", "gelbes", "giallo"},
    {74, "grey", "gris", "gris", "graues", "grigio"},
    {75, "brown", "castaña", "marron", "braunes", "marrone"},
    {76, "amber", "ámbar", "ambre", "bernsteinfarbiges", "ambrata"},
    {77, "violet", "violeta", "violet", "violettes", "viola"},
    {78, "orange", "naranja", "orange", "oranges", "arancione"},
    {79, "magenta", "magenta", "magenta", "magenta-rotes", "magenta"},
    {80, "pink", "rosa", "rose", "rosafarbenes", "rosa"},
    {81, "white", "blanca", "blanche", "weisse", "bianco"},
    {82, "black", "negra", "noire", "schwarze", "nero"},
    {83, "red", "roja", "rouge", "rote", "rosso"},
    {84, "green", "verde", "verte", "grüne", "verde"},
    {85, "blue", "azul", "bleue", "blaue", "blu"},
    {86, "yellow", "amarilla", "jaune", "gelbe", "giallo"},
    {87, "grey", "gris", "grise", "graue", "grigio"},
    {88, "brown", "castaña", "marron", "braune", "marrone"},
    {89, "amber", "ámbar", "ambre", "bernsteinfarbige", "ambrata"},
    {90, "violet", "violeta", "violette", "violette", "viola"},
    {91, "orange", "naranja", "orange", "orange", "arancione"},
    {92, "magenta", "magenta", "magenta", "magenta-rote", "magenta"},
    {93, "pink", "rosa", "rose", "rosafarbene", "rosa"},
    {94, "flashing", "de destellos", "à éclats", "Blitzfeuer", "lampeggiante"},
    {95, "long-flashing", "con destellos largos", "à éclats longs", "Blinkfeuer", "a lampi lunghi"},
    {96, "quick-flashing", "centelleante", "scintillant", "Schnelles Funkelfeuer mit dauerndem schnellen F.", "scintillante"},
    {97, "very quick-flashing", "centelleante rápida", "scintillant rapide", "Schnelles Funkelfeuer mit Grupp. von schnellen F.", "scintillante rapida"},
    {98, "ultra quick-flashing", "centelleante ultrarrápida", "scintillant ultra-rapide", "Ultra Funkelfeuer mit dauerndem Ultra-Funkeln", "scintillante ultrarapida"},
    {99, "isophase", "isofase", "isophase", "Gleichtaktfeuer", "isofase"},
    {100, "occulting", "de ocultación", "à occultations", "Unterbrochen Feuer", "intermittente"},
    {101, "interrupted quick-flashing", "con centelleos intermitentes", "scintillant interrompu", "Unterbrochenes Funkelfeuer", "scintillante intermittente"},
    {102, "interrupted very quick-flashing", "centelleante rápida intermitente", "scintillant rapide interrompu", "Unterbrochenes schnelles Funkelfeuer", "scintillante rapida intermittente"},
    {103, "interrupted ultra quick-flashing", "centelleante ultrarrápida intermitente", "scintillant ultra-rapide interrompu", "Unterbrochenes Ultra-Funkelfeuer", "scintillante ultrarapida intermittente"},
    {104, "Morse code", "con señal Morse", "à signe Morse", "Morsefeuer", "a segnali Morse"},
    {105, "fixed/flashing", "fija/de destellos", "fixe/à éclats", "Mischfeuer", "fissa/lampeggiante"},
    {106, "flashing/long-flashing", "de destellos/con destellos largos", "à éclats/à éclats longs", "blitzendes/Blinkfeuer", "lampeggiante/a lampi lunghi"},
    {107, "occulting/flashing", "de ocultación/de destellos", "à occultations/à éclats", "unterbrochenes/Blitzfeuer", "intermittente/lampeggiante"},
    {108, "fixed/long-flashing", "fija/con destellos largos", "fixe/à éclats longs", "Festblinkfeuer", "fissa/a lampi lunghi"},
    {109, "occulting alternating", "de ocultación alternativa", "à occultations alternatif", "unterbrochenes Wechselfeuer", "intermittente alternata"},
    {110, "long-flashing alternating", "con destellos largos alternativa", "à éclats longs alternatif", "Blinkwechselfeuer", "a lampi lunghi alternata"},
    {111, "flash alternating", "de destellos alternativa", "à éclats alternatif", "Blitzwechselfeuer", "lampeggiante alternata"},
    {112, "group alternating", "alternativa con grupos", "alternatif groupé", "Wechselgruppenfeuer", "alternata a gruppi"},
    {113, "quick-flashing plus long flashing", "centelleante y con destellos largos", "scintillant et à éclats longs", "Funkelfeuer und Blinkfeuer", "scintillante e a lampi lunghi"},
    {114, "very quick-flashing plus long-flashing", "centelleante rápida y con destellos largos", "scintillant rapide et à éclats longs", "Schnelles Funkelfeuer und Blinkfeuer", "scintillante rapida e a lampi lunghi"},
    {115, "ultra quick-flashing plus long-flashing", "centelleante ultrarrápida y con dest. largos", "scintillant ultra-rapide et à éclats longs", "Ultra-Funckelfeuer und Blinkfeuer", "scintillante ultrarapida e a lampi lunghi"},
    {116, "alternating", "alternativa", "alternatif", "Wechselfeuer", "alternata"},
    {117, "fixed and alternating flashing", "fija y de destellos alternativa", "fixe et à éclats alternatif", "Fest-u.Wechselfeuer", "fissa e lampeggiante alternata"},
    {118, "an explosive", "explosivo", "explosif", "einem Knall als", "esplosivo"},
    {119, "a diaphone as", "de diáfono", "à diaphone", "einer Kolbensirene als", "a diafono"},
    {120, "a siren as", "de sirena", "à sirène", "einer Sirene als", "a sirena"},
    {121, "a nautophone as", "de nautófono", "à nautophone", "einem Membransender als", "a nautofono"},
    {122, "a reed as", "de bocina", "à trompette", "einem Zungenhorn als", "a canna"},
    {123, "a tyfon as", "de tifón", "à corne", "einem Tyfon als", "a sifone"},
    {124, "a bell as", "de campana", "à cloche", "einer Glocke als", "a campana"},
    {125, "a whistle as", "de silbato", "à sifflet", "einem Heuler als", "afischio"},
    {126, "a gong as", "de gong", "à gong", "einem Gong als", "a gong"},
    {127, "a horn as", "de bocina", "à corne", "einem Horn als", "a corno"},
    {128, "cardinal buoy", "boya cardinal", "bouée cardinale", "KardinalBoje", "boa cardinale"},
    {129, "installation buoy", "boya de instalación", "bouée d'installation", "Festmacheboje", "boa d'installazione"},
    {130, "caution buoy", "boya de precaución", "bouée de prudence", "Warnungsboje", "boa di precauzione"},
    {131, "lateral buoy", "boya lateral", "bouée latérale", "Lateralboje", "boa laterale"},
    {132, "safe water buoy", "boya de aguas navegables", "bouée d'eaux saines", "Fahrwasserboje", "boa di acque sicure"},
    {133, "special purpose buoy", "boya especial", "bouée spéciale", "Sonderbojen", "boa di uso speciale"},
    {134, "cardinal beacon", "baliza cardinal", "balise cardinale", "Kardinalbake", "meda cardinale"},
    {135, "caution beacon", "baliza de precaución", "balise de prudence", "Warnungsbake", "meda di precauzione"},
    {136, "lateral beacon", "baliza lateral", "balise latérale", "Lateralbake", "meda laterale"},
    {137, "safe water beacon", "baliza de aguas navegables", "balise d'eaux saines", "Fahrwasserbake", "meda di acque sicure"},
    {138, "special purpose beacon", "baliza especial", "balise spéciale", "Sonderbake", "meda ad uso speciale"},
    {139, "North", "norte", "Nord", "Nord", "nord"},
    {140, "East", "este", "Est", "Ost", "est"},
    {141, "South", "sur", "Sud", "Süd", "sud"},
    {142, "West", "oeste", "Ouest", "West", "ovest"},
    {143, "dolphin (mooring/warping facility)", "Duque de alba (con sistema de amarre/de atoaje)", "Duc d'Albe (équipement d'amarrage/de touage)", "Dalben", "Briccola (attrezzatura d'ormeggio/di tonneggio)"},
    {144, "deviation dolphin (mooring/warping facility)", "Duque de alba para compens. de agujas magnéticas", "Duc d'Albe pour la régulation des compas", "Deviationsdalben", "Briccola di deviazione (d'ormeggio/di tonneggio)"},
    {145, "bollard", "Amarradero", "Poteau d'amarrage", "Poller", "Colonna d'ormeggio"},
    {146, "tie-up wall (mooring/warping facility)", "Muro de amarre (con sistema de amarre/de atoaje)", "Mur d'amarrage (équipement d'amarrage/de touage)", "Kaimauer", "Muro d'attracco (attez. d'ormeggio/di tonneggio)"},
    {147, "post or pile (mooring/warping facility)", "Pilar o poste (con sistema de amarre/de atoaje)", "Poteau ou pilier (équip. d'amarrage/de touage)", "Dalben", "Pilastrino o pilone (d'ormeggio/di tonneggio)"},
    {148, "chain/wire (mooring/warping facility)", "Cadena/cable (con sistema de amarre/de atoaje)", "Chaîne/câble (équipement d'amarrage/de touage)", "Kette/Draht", "Catena/cavo (attrezzat. d'ormeggio/di tonneggio)"},
    {149, "mooring buoy", "Boya de amarre", "Bouée d'amarrage", "Ankerboje", "Boa da ormeggio"},
    {150, "(nun, i.e.conical shape)", "(forma: cónica)", "(forme: conique)", "(Form: konisch)", "(forma conica)"},
    {151, "(can, i.e. cylindrical shape)", "(forma: cilíndrica)", "(forme: cylindrique)", "(Form: zylindrisch)", "(forma cilindrica)"},
    {152, "(shape: spherical)", "(forma: esférica)", "(forme: sphérique)", "(Rundform)", "(forma sferica)"},
    {153, "(shape: pillar)", "(forma: de castillete)", "(forme: charpente)", "(Bakenform)", "(forma a fuso)"},
    {154, "(shape: spar)", "(forma: de espeque)", "(forme: espar)", "(Spierenform)", "(forma ad asta)"},
    {155, "(shape: barrel)", "(forma: de barril)", "(forme: tonne)", "(Fassform)", "(forma a barile)"},
    {156, "(super-buoy)", "(superboya)", "(géante)", "(Grossform)", "(super boa)"},
    {157, "(ice buoy)", "(boya de hielo)", "(de glace)", "(Eistonne)", "(da ghiaccio)"},
    {158, "(stake, pole, perch or post)", "(estaca, pilote, percha o pilar)", "(ieu, poteau ou perche)", "(Pfahl, Stange oder Säule)", "(tronco, palo, pertica o pilastro)"},
    {159, "(withy)", "(rama)", "(branche)", "(Pricke)", "(vimini)"},
    {160, "(shape: tower)", "(forma: torre)", "(forme: tourelle)", "(Turmform)", "(con forma a dromo)"},
    {161, "(shape: lattice)", "(forma: enrejada)", "(forme: treillis)", "(Form: Gitter)", "(con forma a traliccio)"},
    {162, "(shape: pile)", "(forma: de espeque)", "(forme: espar)", "(Form: Stange)", "(con forma ad asta)"},
    {163, "(shape: cairn)", "(forma: montón de piedras)", "(forme: cairn)", "(Form: Hügelig)", "(con forma a tumulo)"},
    {164, "(buoyant)", "(flotante)", "(à flotteurs)", "(swimmend)", "(galleggiante)"},
    {165, "; shape: cone, point up", "; forma: cono con punta hacia arriba", "; forme: cône, pointe en haut", ";Spitzform: Spitze nach oben", "; forma: cono con punta verso l'alto"},
    {166, "; shape: cone, point down", "; forma: cono con punta hacia abajo", "; forme: cône, pointe en bas", ";Spitzform: Spitze nach unten", "; forma: cono con punta verso il basso"},
    {167, "; shape: sphere", "; forma: esfera", "; forme: sphère", ";Kugelform", "; forma: sfera"},
    {168, "; shape: two spheres", "; forma: dos esferas", "; forme: deux sphères", ";mit zweiKugeln", "; forma: due sfere"},
    {169, "; shape: cylinder (can)", "; forma: cilíndrica", "; forme: cylindrique", ";Zylinderform", "; forma: cilindrica"},
    {170, "; shape: board", "; forma: tablilla", "; forme: panneau", ";Tafelform", "; forma: pannello"},
    {171, ", X-shape (St. Andrew's cross)", "; forma: en X (Cruz de San Andrés)", "; forme: en X (Croix de Saint André)", ";X-Form: St. Andreas-Kreuz", "; forma: a X (Croce di Sant'Andrea)"},
    {172, "; shape: upright cross (St George's cross)", "; forma: cruz invertida (Cruz de San Jorge)", "; forme: croix tournée (Croix de Saint Georges)", ";Umgedrehte Kreuzform: St. Georg-Kreuz", "; forma: croce rovesciata (Croce di San Giorgio)"},
    {173, "; shape: cube, point up", "; forma: cubo, punta hacia arriba", "; forme: cube, pointe en haut", ";Würfelform: Spitze nach oben", "; forma: cubo, punta verso l'alto"},
    {174, "; shape:two cones, point to point", "; forma: dos conos, punta contra punta", "; forme: deux cônes, pointe contre pointe", ";mit zwei Spitzen: Spitze zu Spitze", "; forma: dueconi, punta contro punta"},
    {175, "; shape: two cones, base to base", "; forma: dos conos, base contra base", "; forme: deux cônes, base contre base", ";mit zwei Spitzen: Basis zu Basis", "; forma: a due coni, base contro base"},
    {176, "; shape: rhombus (diamond)", "; forma: rombo", "; forme: rhombe", ";Rautenform", "; forma: rombo"},
    {177, "; shape: two cones (points upward)", "; forma: dos conos, puntas hacia arriba", "; forme: deux cônes (pointes en haut)", ";mit zwei Spitzen: Spitzen nach oben", "; forma: due coni, punte verso l'alto"},
    {178, "; shape: two cones (points downward)", "; forma: dos conos, puntas hacia abajo", "; forme: deux cônes (pointes en bas)", ";mit zwei Spitzen: Spitzen nach unten", "; forma: due coni, punte verso il basso"},
    {179, "; shape: besom, point up (broom or perch)", "; forma: besom, punta hacia arriba (percha)", "; forme: besom, pointe en haut (broom ou perche)", ";Besom-Form: Spitze nach oben", "; forma: besom, punta verso l'alto"},
    {180, "; shape: besom, point down (broom or perch)", "; forma: besom, punta hacia abajo (percha)", "; forme: besom, pointe en bas (broom ou perche)", ";Besom-Form: Spitze nach unten", "; forma: besom, punta verso il basso"},
    {181, "; shape: flag", "; forma: bandera", "; forme: pavillon", ";Flaggenform", "; forma: a bandiera"},
    {182, "; shape: sphere over rhombus", "; forma: esfera sobre rombo", "; forme: sphère sur rhombe", ";Form: Kugel auf Raute", "; forma: sfera su rombo"},
    {183, "; shape: square", "; forma: cuadrado", "; forme: carré", ";Form: quadratisch", "; forma: quadrata"},
    {184, "; shape: horizontal rectangle,", "; forma: rectángulo horizontal", "rectangle horizontal", ";Form: horizontales Rechteck", "; forma: rettangolo orizzontale"},
    {185, "; shape: vertical rectangle", "; forma: rectángulo vertical", "rectangle vertical", ";Form: vertikales Rechteck", "; forma: rettangolo verticale"},
    {186, "; shape: trapezium, up", "; forma: trapecio, hacia arriba", "; forme: trapèze, en haut", ";Form: Trapez nach oben", "; forma: trapezio, verso l'alto"},
    {187, "; shape: trapezium, down", "; forma: trapecio, hacia abajo", "; forme: trapèze, en bas", ";Form: Trapez nach unten", "; forma: trapezio, verso il basso"},
    {188, "triangle, point up", "; forma: triángulo, punta hacia arriba", "; forme: triangle, pointe en haut", ";Form: Dreieck, spitze nach oben", "; forma: triangolo, punta verso l'alto"},
    {189, "; shape: triangle, point down", "; forma: triángulo, punta hacia abajo", "; forme: triangle, pointe en bas", ";Form: Dreieck, spitze nach unten", "; forma: triangolo, punta verso il basso"},
    {190, "; shape: circle", "; forma: círculo", "; forme: cercle", ";Kreisform", "; forma: cerchio"},
    {191, "; shape: two upright crosses (one over the other)", "; dos cruces invertidas (la una sobre la otra)", "; forme: deux croix tournées (une sur l'autre)", ";Form: zwei umgedrehte Kreuze, eines über das an.", "; forma: due croci rovesciate (una sull'altra)"},
    {192, ", T-shape", "; forma: en T", "; forme: en forme de T", ";T-Form", "; forma: a T"},
    {193, "; shape: triangle pointing up over a circle", "; triángulo con punta hacia arriba, sobre un cír.", "; forme: triang. avec pointe en haut, sur un cer.", ";Form: Dreieck mit Spitze nach oben auf Kreis", "; triangolo con punta verso l'alto, su un cerchio"},
    {194, "; shape: upright cross over a circle", "; forma: cruz invertida sobre un círculo", "; forme: croix tournée sur un cercle", ";Form: Umgedrehtes Kreuz über Kreis", "; forma: croce rovesciata sopra un cerchio"},
    {195, "; shape: rhombus over a circle", "; forma: rombo sobre un círculo", "; forme: rhombe sur un cercle", ";Form: Raute auf Kreis", "; forma: rombo su un cerchio"},
    {196, "; shape: circle over a triangle pointing up", "; círculo sobre un triáng. con punta hacia arriba", "; forme: cerc. sur un triang. avec pointe en haut", ";Form: Kreis auf Dreieck mit Spitze nach oben", "; cerchio su un triangolo con punta verso l'alto"},
    {197, "Other Info", "Other Info", "Other Info", "Other Info", "Other Info"},
    {198, "Vertical Soundings", "Vertical Soundings", "Vertical Soundings", "Vertical Soundings", "Vertical Soundings"},
};

TEST(XpPhraseWords, EveryLanguageHoldsItsWordsAsTheEngineStoresThem) {
  // Listed in the column order of Words, because the same index l picks both the table and the
  // expected word.
  const char* const* tables[5] = {xp_EnglishTable, xp_SpanishTable, xp_FrenchTable, xp_GermanTable,
                                  xp_ItalianTable};
  for (const Words& row : kWords) {
    const char* const words[5] = {row.en, row.es, row.fr, row.de, row.it};
    for (int l = 0; l < 5; l++) {
      // The dash stands for an unused word just in this list; the engine's table holds an empty
      // string there.
      const std::string want = std::strcmp(words[l], "-") == 0 ? "" : words[l];
      EXPECT_EQ(Utf8(tables[l][row.n - 1]), want) << "language " << l << " word " << row.n;
      // The length is taken from the engine's own bytes, before the conversion to UTF-8 makes
      // accented letters longer. At most 49 characters and a terminator fill 50 bytes.
      EXPECT_LE(std::strlen(tables[l][row.n - 1]), 49u) << "language " << l << " word " << row.n;
    }
  }
  // Looked up by number in the current language; numbers outside the table
  // are empty.
  const SINT languages[5] = {XP_ENGLISH, XP_SPANISH, XP_FRENCH, XP_GERMAN, XP_ITALIAN};
  // Words 1 and 198 read the same in all five languages, so one expectation serves them all.
  // Numbers 0 and 199 lie just outside the table on either side and have to give an empty string,
  // not a neighbouring word.
  for (int l = 0; l < 5; l++) {
    xp_SetLanguage(languages[l]);
    EXPECT_STREQ(xp_GetLangString(1), ".");
    EXPECT_STREQ(xp_GetLangString(198), "Vertical Soundings");
    EXPECT_STREQ(xp_GetLangString(0), "");
    EXPECT_STREQ(xp_GetLangString(199), "");
  }
  // The tests share one current language, so English is restored.
  xp_SetLanguage(XP_ENGLISH);
}

// A description built entry by entry: objects, then their attributes.
struct Descr {
  std::unique_ptr<XP_OBJ_DESCR> d = std::make_unique<XP_OBJ_DESCR>();
  // The description is cleared before the first entry is added, so the entries and the master
  // relation start from zero.
  Descr() { std::memset(d.get(), 0, sizeof *d); }
  // Starts a new object entry, to which the attributes that follow belong. Calling it a second
  // time adds a second object to the same description, as the light on a buoy.
  Descr& Object(U8 cls) {
    XP_OBJECT_VALUE v{};
    xp_store_attributes(d.get(), XP_OBJECT_ENTRY, cls, &v);
    return *this;
  }
  // Type 1 marks the value as an enumeration, kept in ucEnum. Nothing is checked against the
  // attribute's permitted values, so the tests can pass numbers without a word.
  Descr& EnumValue(U16 code, U8 e) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 1;
    v.unAttributeValue.ucEnum = e;
    xp_store_attributes(d.get(), XP_ATTRIBUTE_ENTRY, code, &v);
    return *this;
  }
  // A colour list; nClaimed, when not -1, is the count the chart claims.
  Descr& Colours(std::vector<U8> l, SINT nClaimed = -1) {
    // Type 2 is a list, made of a count and the values. The two are set separately, so a test can
    // claim more values than it supplies.
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 2;
    v.unAttributeValue.sList.iNoInList = nClaimed >= 0 ? nClaimed : (SINT)l.size();
    // An empty vector may return a null data pointer, so the copy is skipped then. The vector's
    // length is not checked here: callers must keep within the room of the list, and the longest
    // one used has 15 values.
    if (!l.empty()) std::memcpy(v.unAttributeValue.sList.ucAttributeListValue, l.data(), l.size());
    xp_store_attributes(d.get(), XP_ATTRIBUTE_ENTRY, ATTR_COLOUR, &v);
    return *this;
  }
  // Type 4 is a floating-point number. The upper four bits of the entry byte hold the unit, here
  // 10, and the lower bits the entry kind, as in the other test of number attributes.
  Descr& Number(U16 code, double x) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 4;
    v.unAttributeValue.fFloat = x;
    xp_store_attributes(d.get(), (U8)(10 << 4 | XP_ATTRIBUTE_ENTRY), code, &v);
    return *this;
  }
  Descr& Name(const char* t) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 7;
    // The text is cut at XP_MAX_CHARS to stay inside the value. It is stored with its length and
    // no terminator is copied, so the count is what marks its end.
    const size_t n = std::min<size_t>(std::strlen(t), XP_MAX_CHARS);
    v.unAttributeValue.sString.iNoOfCharsInString = (SINT)n;
    std::memcpy(v.unAttributeValue.sString.cString, t, n);
    xp_store_attributes(d.get(), XP_ATTRIBUTE_ENTRY, ATTR_OBJNAM, &v);
    return *this;
  }
  // Marks the description as a structure: the number of slaves, then whether there is a light, a
  // fog signal and a topmark. The count and the flags are set independently and are not compared
  // here, so a test can make them disagree.
  Descr& Master(U8 nSlaves, bool l, bool f, bool t) {
    d->sMasterRelationInfo = {1, nSlaves, (U8)l, (U8)f, (U8)t};
    return *this;
  }
};

// Attribute codes the tests below use by name; 101 and 1 are also the rows of LITCHR and BCNSHP in
// the encoding table.
constexpr U16 A_LITCHR = 101, A_SIGPER = 128, A_VALNMR = 142, A_CATFOG = 26, A_BCNSHP = 1;

// Slot s of language l over a description, as UTF-8.
std::string Phrase(SINT l, SINT s, const Descr& d, const char* pcBefore = "") {
  // The language is set on each call, and the constructors are asked for after that, so the slot
  // belongs to language l and not to the one used before.
  xp_Init(l, nullptr, nullptr, nullptr, PL_METERS);
  char out[XP_TEXT_SIZE];
  // The buffer starts with a text of the caller's choice, which tells a constructor that replaces
  // the output from one that leaves it alone.
  std::strcpy(out, pcBefore);
  xp_pGetPhraseConstr()[s](d.d.get(), out);
  return Utf8(out);
}

// Eight descriptions go through the same slots in five languages. English puts colour before the
// noun; Spanish, French and Italian put it after the shape. German adapts the colour to the noun:
// "rote" for the buoy, "rotes" for the topmark, "rotem" for the flashing light.
TEST(XpPhraseConstructors, NavaidsAndLightsInEachLanguagesWordOrder) {
  Descr buoy, beacon, fog, topmark, cardinal, light3, light17, light7;
  // Two colours are joined by a dash in list order, so 3 and 1 give "red-white" and not
  // "white-red". Buoy shape 2 is word 150 + 2 - 1 = 151, the can.
  buoy.Object(14).Colours({3, 1}).EnumValue(ATTR_BOYSHP, 2);
  // Beacon shape 3 is word 158 + 3 - 1 = 160, the tower. The shape words of buoys and beacons are
  // separate blocks, so the attribute decides which one is used.
  beacon.Object(7).Colours({4}).EnumValue(A_BCNSHP, 3);
  // Fog signal category 3 is word 118 + 3 - 1 = 120, the siren.
  fog.Object(56).EnumValue(A_CATFOG, 3);
  // Topmark shape 3 is word 165 + 3 - 1 = 167. That word brings its own semicolon, so the
  // constructor adds no separator before it.
  topmark.Object(143).Colours({3}).EnumValue(ATTR_TOPSHP, 3);
  cardinal.Object(11).EnumValue(ATTR_CATCAM, 1);
  // LITCHR 2 is word 94. The period is read in seconds and the range in miles, and being whole
  // numbers they are written without decimals.
  light3.Object(71).EnumValue(A_LITCHR, 2).Colours({3}).Number(A_SIGPER, 5).Number(A_VALNMR, 10);
  // A light without colour or range, with a period that is not whole and therefore keeps its
  // decimal: "2.5 seconds".
  light17.Object(71).EnumValue(A_LITCHR, 4).Number(A_SIGPER, 2.5);
  // LITCHR 1, the fixed light, is word 8 and lies outside the run of flashing characters from 94.
  // It has no period, so its phrase goes straight from the noun to the range.
  light7.Object(71).EnumValue(A_LITCHR, 1).Colours({1, 3}).Number(A_VALNMR, 12);
  struct Case {
    SINT language;
    // The expected texts follow the order of descrs and slots below; position i means the same
    // description and slot in each language.
    const char* want[8];
  } cases[] = {
      {XP_ENGLISH,
       {"red-white lateral buoy (can, i.e. cylindrical shape)", "green lateral beacon (shape: tower)",
        "a siren as fog signal", "red topmark; shape: sphere.", "North cardinal buoy",
        "red flashing light with a period of 5 seconds and a range of 10 miles",
        "quick-flashing light with a period of 2.5 seconds", "white-red fixed light with a range of 12 miles"}},
      {XP_SPANISH,
       {"boya lateral (forma: cilíndrica) roja-blanca", "baliza lateral (forma: torre) verde",
        "tipo de señal de niebla de sirena", "marca de tope roja; forma: esfera.", "boya cardinal norte",
        "una luz de destellos roja con periodo de 5 segundos y alcance de 10 millas",
        "luz centelleante con periodo de 2.5 segundos", "luz fija blanca-roja con alcance de 12 millas"}},
      {XP_FRENCH,
       {"bouée latérale (forme: cylindrique) rouge-blanche", "balise latérale (forme: tourelle) verte",
        "un signal de brume à sirène", "Voyant rouge; forme: sphère.", "bouée cardinale Nord",
        "un feu à éclats rouge avec une période de 5 secondes et une portée de 10 milles",
        "feu scintillant avec une période de 2.5 secondes", "feu fixe blanc-rouge avec une portée de 12 milles"}},
      {XP_GERMAN,
       {"rote-weisse Lateralboje (Form: zylindrisch)", "grüne Lateralbake (Turmform)", "einer Sirene als Nebelsignal",
        "rotes Toppzeichen;Kugelform.", "Nord KardinalBoje", "rotem Blitzfeuer alle 5 Sekunden sichtbar auf 10 Meilen",
        "Schnelles Funkelfeuer mit dauerndem schnellen F. alle 2.5 Sekunden",
        "weisses-rotes Festfeuer sichtbar auf 12 Meilen"}},
      {XP_ITALIAN,
       {"boa laterale (forma cilindrica) rossa-bianca", "meda laterale (con forma a dromo) verde",
        "segnale da nebbia a sirena", "Miraglio rosso; forma: sfera.", "boa cardinale nord",
        "luce lampeggiante rossa di periodo 5 secondi e portata 10 miglia", "luce scintillante di periodo 2.5 secondi",
        "luce fissa bianca-rossa di portata 12 miglia"}},
  };
  const Descr* descrs[8] = {&buoy, &beacon, &fog, &topmark, &cardinal, &light3, &light17, &light7};
  // Slot i belongs to descrs[i]. The three lights use three slots, since 3 expects colour, period
  // and range, 17 character and period, and 7 a fixed light with colour and range.
  const SINT slots[8] = {1, 2, 9, 10, 12, 3, 17, 7};
  for (const Case& c : cases) {
    for (int i = 0; i < 8; i++)
      EXPECT_EQ(Phrase(c.language, slots[i], *descrs[i]), c.want[i]) << "language " << c.language << " slot " << slots[i];
  }
  // One language switched for another between two calls: the same
  // description, the other word order.
  EXPECT_EQ(Phrase(XP_ENGLISH, 1, buoy), "red-white lateral buoy (can, i.e. cylindrical shape)");
  // The same description gives another word order as soon as the language changes, so nothing
  // language-dependent may be kept in the description itself.
  EXPECT_EQ(Phrase(XP_SPANISH, 1, buoy), "boya lateral (forma: cilíndrica) roja-blanca");
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
}

TEST(XpPhraseConstructors, PiecesByWhatTheObjectHas) {
  const std::string longName(14, 'N');
  // Each case owns its description, so a Case can be moved into the vector but not copied.
  struct Case {
    const char* what;
    SINT language, slot;
    Descr d;
    const char* want;
  };
  std::vector<Case> cases;
  // The description is moved out of d, which is left without one. That is why each case below
  // builds a new d in a block of its own.
  auto add = [&](const char* what, SINT l, SINT s, Descr& d, const char* want) {
    cases.push_back({what, l, s, std::move(d), want});
  };
  {
    Descr d;
    // A single colour has nothing to join, so no dash may be left before the noun.
    d.Object(14).Colours({3});
    add("one colour, no dash", XP_ENGLISH, 1, d, "red lateral buoy");
  }
  {
    Descr d;
    // Colour 6 comes twice and stays twice: the list is written as it stands, without removing
    // repeats. The name follows the noun, in quotes.
    d.Object(16).Colours({6, 2, 6}).Name("X");
    add("three colours, two dashes, the name quoted", XP_ENGLISH, 1, d, "yellow-black-yellow special purpose buoy \"X\"");
  }
  {
    Descr d;
    // A name that begins with a quote is taken as already quoted and follows after a blank,
    // unchanged.
    d.Object(14).Colours({4}).Name("\"Q\" 1");
    add("a quoted name is not quoted again", XP_FRENCH, 1, d, "bouée latérale verte \"Q\" 1");
  }
  {
    Descr d;
    // The full stop belongs to the topmark phrase itself and not to the shape word, so it remains
    // when there is no shape.
    d.Object(143).Colours({2});
    add("the topmark ends with its full stop without a shape", XP_ENGLISH, 10, d, "black topmark.");
  }
  {
    Descr d;
    // Lights do not follow a plain offset all the way: 2 is word 94 and 20 is word 112, but 25 is
    // word 113. This case and the next stand on the two sides of that jump.
    d.Object(71).EnumValue(A_LITCHR, 20);
    add("LITCHR 20 is word 112", XP_ENGLISH, 18, d, "group alternating light");
  }
  {
    Descr d;
    d.Object(71).EnumValue(A_LITCHR, 25);
    add("LITCHR 25 is word 113", XP_ENGLISH, 18, d, "quick-flashing plus long flashing light");
  }
  {
    Descr d;
    // A whole number is written without its decimal part, so 6.0 reads "6" and not "6.0".
    d.Object(71).EnumValue(A_LITCHR, 7).Number(A_SIGPER, 6.0);
    add("6.0 is written 6", XP_ENGLISH, 17, d, "isophase light with a period of 6 seconds");
  }
  {
    Descr d;
    // The whole-number test has to work for negative values as well; the sign is kept and the
    // decimals are still dropped.
    d.Object(71).EnumValue(A_LITCHR, 7).Number(A_SIGPER, -3.0);
    add("a negative whole period", XP_ENGLISH, 17, d, "isophase light with a period of -3 seconds");
  }
  {
    Descr d;
    // In German the character word already contains the noun, so no separate word for the light
    // follows. The blank at the end remains part of the phrase.
    d.Object(71).EnumValue(A_LITCHR, 2);
    add("German slot 18 is the character and a blank", XP_GERMAN, 18, d, "Blitzfeuer ");
  }
  {
    Descr d;
    // Without a character nothing is left to write, not even the blank. The result is empty
    // although the buffer held "old text", so this slot clears the output.
    d.Object(71);
    add("German slot 18 without a character is empty", XP_GERMAN, 18, d, "");
  }
  {
    Descr d;
    // The same colour takes another ending here than in the next case: a fixed light uses the
    // neuter form "weisses".
    d.Object(71).Colours({1});
    add("German fixed light: neuter colour", XP_GERMAN, 8, d, "weisses Festfeuer");
  }
  {
    Descr d;
    // The dative comes from the block at 29, so white is word 29, "weissem". It fits the "mit"
    // that joins a light to its buoy.
    d.Object(71).EnumValue(A_LITCHR, 2).Colours({1});
    add("German flashing light: dative colour", XP_GERMAN, 6, d, "weissem Blitzfeuer");
  }
  {
    Descr d;
    // The words around the number are written without asking whether the period exists, so "with a
    // period of" and "seconds" meet directly.
    d.Object(71).EnumValue(A_LITCHR, 2).Colours({3});
    add("a missing period drops the number, not the words", XP_ENGLISH, 4, d,
        "red flashing light with a period of seconds");
  }
  {
    Descr d;
    // Two objects in one description. The green belongs to the light stored second, so the buoy
    // phrase has to take colour, shape and kind from the first object and ignore it.
    d.Object(14).Colours({3}).EnumValue(ATTR_BOYSHP, 1).Object(71).EnumValue(A_LITCHR, 2).Colours({4});
    add("the buoy's kind from entry 0 when it carries a light", XP_ENGLISH, 1, d,
        "red lateral buoy (nun, i.e.conical shape)");
  }
  {
    Descr d;
    // Category 4 is word 139 + 4 - 1 = 142, West, which stands before the noun in German.
    d.Object(5).EnumValue(ATTR_CATCAM, 4).Name("W");
    add("cardinal beacon", XP_GERMAN, 13, d, "West Kardinalbake \"W\"");
  }
  {
    Descr d;
    // In Italian the colours follow the noun and take its masculine form, "rosso", where the buoy
    // has "rossa".
    d.Object(40).Colours({3, 4}).Name("D");
    add("daymark after its noun", XP_ITALIAN, 11, d, "segnalamento diurno rosso-verde \"D\"");
  }
  // Values without a word drop their piece; no word of another block.
  {
    Descr d;
    // The values lie just outside their blocks or far beyond them. Colour 14 would reach the first
    // word of the next colour block, and buoy shape 9 would be word 158, a beacon's shape. They
    // have to vanish together with their dashes, leaving red alone.
    d.Object(14).Colours({0, 3, 14, 200}).EnumValue(ATTR_BOYSHP, 9);
    add("colours 0, 14, 200 and shape 9 have no word", XP_ENGLISH, 1, d, "red lateral buoy");
  }
  {
    Descr d;
    // LITCHR 22 lies between 20 and 25, which both have words. Without a word of its own the
    // phrase falls back to the bare noun.
    d.Object(71).EnumValue(A_LITCHR, 22);
    add("LITCHR 22 has no word", XP_ENGLISH, 18, d, "light");
  }
  {
    Descr d;
    // Category 11 would run on from the fog signals to word 128, the cardinal buoy. The noun is
    // still written, because the category itself is present.
    d.Object(56).EnumValue(A_CATFOG, 11);
    add("CATFOG 11 has no word", XP_SPANISH, 9, d, "tipo de señal de niebla");
  }
  {
    Descr d;
    // Shape 33 would be word 165 + 33 - 1 = 197, "Other Info"; the last shape is 32, at word 196.
    // The phrase keeps its colour and full stop.
    d.Object(143).Colours({3}).EnumValue(ATTR_TOPSHP, 33);
    add("TOPSHP 33 has no word", XP_ENGLISH, 10, d, "red topmark.");
  }
  {
    Descr d;
    // 139 + 140 - 1 is 278, which in one byte becomes 22, the word "grey". The value therefore has
    // to be checked before the word number is formed.
    d.Object(11).EnumValue(ATTR_CATCAM, 140);
    add("CATCAM 140 wraps past 255, no word", XP_ENGLISH, 12, d, "cardinal buoy");
  }
  {
    Descr d;
    // The kind of buoy comes from the object's class. With no kind for class 200 the colour is
    // left with the blank that would have separated it from the noun.
    d.Object(200).Colours({3});
    add("a class that is no buoy has no kind", XP_ENGLISH, 1, d, "red ");
  }
  {
    Descr d;
    // The claimed count is larger than the list, so it has to be limited to the 15 values there
    // are; going by the 99 would read beyond them.
    d.Object(14).Colours({3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 99);
    add("a list claiming 99 values gives its 15", XP_ENGLISH, 1, d,
        "red-red-red-red-red-red-red-red-red-red-red-red-red-red-red lateral buoy");
  }
  {
    Descr d;
    // The blank between the direction and the noun is written even when the direction is absent,
    // so the phrase begins with it.
    d.Object(11);
    add("cardinal buoy without CATCAM keeps its blank", XP_ENGLISH, 12, d, " cardinal buoy");
  }
  {
    Descr d;
    // Slots 14 to 16 are joining words that do not depend on the object; the description is there
    // because each constructor takes one.
    d.Object(14);
    add("connective having", XP_ENGLISH, 14, d, "having");
  }
  {
    Descr d;
    // German keeps words 12 and 14 empty, so both "having" and "and" have to be replaced by word
    // 13, "mit". The next case shows the second of them.
    d.Object(14);
    add("German having is mit", XP_GERMAN, 14, d, "mit");
  }
  {
    Descr d;
    d.Object(14);
    add("German and is mit", XP_GERMAN, 15, d, "mit");
  }
  {
    Descr d;
    // Italian lacks just word 12, so "having" becomes "con" while "and" stays its own word 14,
    // "e".
    d.Object(14);
    add("Italian having is con", XP_ITALIAN, 14, d, "con");
  }
  {
    Descr d;
    d.Object(14);
    add("Italian and is e", XP_ITALIAN, 15, d, "e");
  }
  {
    Descr d;
    d.Object(14);
    add("sentence end", XP_FRENCH, 16, d, ".");
  }
  {
    Descr d;
    // The bare noun, word 9, without a category, unlike slot 9, which needs one to write anything.
    d.Object(14);
    add("plain fog signal", XP_GERMAN, 21, d, "Nebelsignal");
  }
  {
    Descr d;
    // Slot 0 takes the class description from the system texts and not from the phrase words,
    // hence the capital letter: "Lateral buoy", not "lateral buoy".
    d.Object(14);
    add("class name", XP_ENGLISH, 0, d, "Lateral buoy");
  }
  // Starting from "old text" proves that each of these slots replaces what the buffer held instead
  // of adding to it.
  for (const Case& c : cases) EXPECT_EQ(Phrase(c.language, c.slot, c.d, "old text"), c.want) << c.what;
  // Without a category the fog signal phrase leaves the output as it was.
  Descr fog;
  // Compare the case of category 11 above: a category without a word still yields the noun, but an
  // absent category leaves the buffer untouched. A caller has to put a valid string there
  // beforehand.
  fog.Object(56);
  EXPECT_EQ(Phrase(XP_ENGLISH, 9, fog, "kept"), "kept");
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
}

// Longest words and a name of 1023 characters: every phrase stays within
// its 1024 bytes.
TEST(XpPhraseConstructors, EveryPhraseStaysWithinItsBuffer) {
  // The first object carries attributes of buoys, lights and fog signals at once, so that
  // whichever slot is called finds long input. Fifteen times colour 9 repeats a long German word,
  // "bernsteinfarbiges".
  Descr d;
  d.Object(16).Colours({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}).EnumValue(ATTR_BOYSHP, 7);
  d.EnumValue(A_LITCHR, 5).EnumValue(ATTR_CATCAM, 1).EnumValue(A_CATFOG, 2).EnumValue(ATTR_TOPSHP, 27);
  // The numbers are chosen for their length: written out in full, -1.0e300 alone has about 300
  // digits.
  d.Number(A_SIGPER, 123456789.25).Number(A_VALNMR, -1.0e300);
  // A second object with its own values serves the slots that look for a light further on in the
  // description.
  d.Object(71).Colours({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}).EnumValue(A_LITCHR, 5).Number(A_SIGPER, 1e9);
  d.Number(A_VALNMR, 0.5);
  for (SINT l : {XP_ENGLISH, XP_FRENCH, XP_SPANISH, XP_GERMAN, XP_ITALIAN}) {
    xp_Init(l, nullptr, nullptr, nullptr, PL_METERS);
    for (SINT s = 0; s < XP_PHRASE_SLOTS; s++) {
      // Sixteen extra bytes lie behind the permitted size, and the Z's in them show a write beyond
      // it.
      char out[XP_TEXT_SIZE + 16];
      std::memset(out, 'Z', sizeof out);
      // Some slots may leave the buffer as it was, so it has to start as a valid empty string or
      // strlen would run through the Z's.
      out[0] = 0;
      xp_pGetPhraseConstr()[s](d.d.get(), out);
      EXPECT_LT(std::strlen(out), (size_t)XP_TEXT_SIZE) << l << "/" << s;
      // The length alone is not enough: a phrase could write past the end and be cut short
      // afterwards. The guard bytes reveal this, and the first changed one ends the test.
      for (size_t i = XP_TEXT_SIZE; i < sizeof out; i++) ASSERT_EQ(out[i], 'Z') << l << "/" << s;
    }
  }
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
}

// The sentence of a description through the list's entry point.
std::string Sentence(SINT l, const Descr& d) {
  // Goes through the entry point that picks the rule, in contrast to Phrase, which calls one slot
  // directly.
  xp_Init(l, nullptr, nullptr, nullptr, PL_METERS);
  char out[XP_TEXT_SIZE] = "";
  // Set to TRUE beforehand, so that the check for FALSE shows the call wrote it.
  BOOLEAN flag = TRUE;
  EXPECT_EQ(xp_GetNaturalLanguageString(d.d.get(), out, &flag), ERR_SUCCESS);
  EXPECT_EQ(flag, FALSE);
  return Utf8(out);
}

// The buoy "A1" with a light and a topmark.
Descr BuoyA1(bool bLight, bool bFog, bool bTopmark) {
  // The buoy is stored first because it is the master, followed by its slaves as light, fog signal
  // and topmark. Each attribute call follows the object it belongs to, so the lines cannot be
  // reordered freely.
  Descr d;
  d.Object(14).Colours({3, 1}).EnumValue(ATTR_BOYSHP, 2).Name("A1");
  if (bLight) d.Object(71).EnumValue(A_LITCHR, 2).Colours({3}).Number(A_SIGPER, 5).Number(A_VALNMR, 10);
  if (bFog) d.Object(56).EnumValue(A_CATFOG, 3);
  if (bTopmark) d.Object(143).Colours({3}).EnumValue(ATTR_TOPSHP, 3);
  // The three booleans add up to the number of slaves, which keeps count and flags in agreement:
  // light and topmark give 2.
  d.Master((U8)(bLight + bFog + bTopmark), bLight, bFog, bTopmark);
  return d;
}

// The flags for light, fog signal and topmark pick the rule. Light and fog signal are joined to
// the buoy with "having" and "and"; a topmark becomes a sentence of its own after a full stop.
TEST(XpMasterSlaveRules, AStructureInOneSentence) {
  // The sentence begins with a capital, although slot 1 alone gives "red-white"; the capital is
  // added when the pieces are joined.
  const char* const kBuoy = "Red-white lateral buoy (can, i.e. cylindrical shape) \"A1\"";
  const char* const kLight = "red flashing light with a period of 5 seconds and a range of 10 miles";
  // Copied into strings so that the expected sentences can be put together with +; two character
  // pointers cannot be added.
  const std::string buoy = kBuoy, light = kLight;
  struct Case {
    const char* what;
    SINT language;
    Descr d;
    std::string want;
  } cases[] = {
      {"rule 2: light and topmark", XP_ENGLISH, BuoyA1(true, false, true),
       buoy + " having " + light + ". Red topmark; shape: sphere."},
      {"rule 2 in German", XP_GERMAN, BuoyA1(true, false, true),
       "Rote-weisse Lateralboje (Form: zylindrisch) \"A1\" mit rotem Blitzfeuer alle 5 Sekunden sichtbar auf 10 "
       "Meilen. Rotes Toppzeichen;Kugelform."},
      {"rule 1: light, fog signal and topmark", XP_ENGLISH, BuoyA1(true, true, true),
       buoy + " having " + light + " and a siren as fog signal. Red topmark; shape: sphere."},
      {"rule 3: fog signal and topmark", XP_ENGLISH, BuoyA1(false, true, true),
       buoy + " having a siren as fog signal. Red topmark; shape: sphere."},
      {"rule 4 in German: mit twice", XP_GERMAN, BuoyA1(true, true, false),
       "Rote-weisse Lateralboje (Form: zylindrisch) \"A1\" mit rotem Blitzfeuer alle 5 Sekunden sichtbar auf 10 "
       "Meilen mit einer Sirene als Nebelsignal."},
      {"rule 5: light", XP_ENGLISH, BuoyA1(true, false, false), buoy + " having " + light + "."},
      {"rule 5 in Spanish", XP_SPANISH, BuoyA1(true, false, false),
       "Boya lateral (forma: cilíndrica) roja-blanca \"A1\" habiente una luz de destellos roja con periodo de 5 "
       "segundos y alcance de 10 millas."},
      {"rule 6: fog signal", XP_ITALIAN, BuoyA1(false, true, false),
       "Boa laterale (forma cilindrica) rossa-bianca \"A1\" con segnale da nebbia a sirena."},
      {"rule 7: topmark", XP_FRENCH, BuoyA1(false, false, true),
       "Bouée latérale (forme: cylindrique) rouge-blanche \"A1\". Voyant rouge; forme: sphère."},
      {"rule 8: no slaves", XP_ENGLISH, BuoyA1(false, false, false), buoy + "."},
  };
  // Each sentence is compared whole, so blanks and full stops at the joints are checked along with
  // the words. In the German rule 4 "mit" has to appear twice, as it stands for both "having" and
  // "and".
  for (const Case& c : cases) EXPECT_EQ(Sentence(c.language, c.d), c.want) << c.what;

  // Rule 9: a point of interest on a wreck, its name as the naming rule
  // writes it.
  Descr wreck;
  // One slave is counted but none of the three flags is set, since a point of interest is neither
  // light, fog signal nor topmark. The two blanks before the name are expected: the class text
  // ends with one and the name brings another. There is no full stop at the end.
  wreck.Object(159).EnumValue(70, 2).Object(213).Name("Anna").Master(1, false, false, false);
  EXPECT_EQ(Sentence(XP_ENGLISH, wreck), "Wreck (dangerous wreck). Point of Interest - Wreck  \"Anna\"");
  // The light in a structure reads as it reads alone, without the end.
  Descr alone;
  // Master is not called here, so the relation stays zero and the object is described by itself.
  // The result must match the light inside the buoy's sentence, apart from the capital and the
  // full stop.
  alone.Object(71).EnumValue(A_LITCHR, 2).Colours({3}).Number(A_SIGPER, 5).Number(A_VALNMR, 10);
  EXPECT_EQ(Sentence(XP_ENGLISH, alone), "Red flashing light with a period of 5 seconds and a range of 10 miles.");
  // A combination no rule covers writes nothing.
  Descr odd = BuoyA1(true, false, true);
  // Three slaves are claimed while just two flags are set, so count and flags match no rule. The
  // call still succeeds, as Sentence checks, and leaves an empty text.
  odd.d->sMasterRelationInfo.ucNoofSlaves = 3;
  EXPECT_EQ(Sentence(XP_ENGLISH, odd), "");
  xp_Init(XP_ENGLISH, nullptr, nullptr, nullptr, PL_METERS);
}

}  // namespace

#pragma once

#include <array>

/** Every text the faceplate shows, in one table: the captions of its controls with their
    tooltips, the titles of its sections, the header's lines, the meter's legends and the
    update status. The ratio buttons' captions are the ratio parameter's own choice names. */
namespace vuskcomp::gui::captions
{

/** A control's caption and the tooltip it shows on hover (empty: none). */
struct ControlText
{
    const char* caption;
    const char* tooltip;
};

inline constexpr ControlText input { "INPUT", "Quanto segnale entra. La soglia e' fissa: piu' alzi, piu' comprime." };
inline constexpr ControlText output { "OUTPUT", "Volume finale." };
inline constexpr ControlText attack { "ATTACK", "Quanto in fretta abbassa sui colpi. Piu' basso = piu' veloce." };
inline constexpr ControlText release { "RELEASE", "Quanto in fretta torna su. Dopo compressioni lunghe si allunga da solo." };
inline constexpr ControlText mix { "MIX", "Compressione in parallelo: sotto il 100% rimescola il segnale originale." };
inline constexpr ControlText trim { "TRIM", "Abbassa l'uscita di quanto alzi INPUT: cambia quanto comprime, non il volume." };
inline constexpr ControlText power { "IN", "Acceso: compressore attivo. Spento: segnale originale, per confrontare." };
inline constexpr ControlText gainReduction { "GR", "Il VU mostra quanto sta comprimendo: fermo sullo 0, scende a sinistra." };
inline constexpr ControlText outputLevel { "OUT", "Il VU mostra il livello in uscita (0 VU = -18 dBFS)." };
inline constexpr ControlText autoCheck { "AUTO", "Controlla automaticamente se esiste una versione piu' recente all'apertura del plugin." };

/** Only the last ratio button, the one that presses all of them, explains itself. */
inline constexpr const char* allRatiosTooltip = "Tutti i tasti premuti insieme: compressione esagerata e sporca.";

/** Section titles, left to right as the boxes stand. */
inline constexpr std::array<const char*, 4> sectionTitles { "GAIN", "TIME", "RATIO", "METER & MIX" };

/** The header's lines beside the logo, and the one on the right. */
inline constexpr const char* modelName = "ZARA  DEVAZ";
inline constexpr const char* description = "FET LIMITING AMPLIFIER";
inline constexpr const char* character = "SMOOTH  /  WARM  /  CLEAN";

/** Between the product's name and its version in the footer. */
inline constexpr const char* versionSeparator = "  v";

/** The VU meter's legends: its name, and what it shows in each mode. */
inline constexpr const char* meterName = "VU";
inline constexpr const char* meterGainReduction = "GAIN REDUCTION";
inline constexpr const char* meterOutput = "OUTPUT";

/** The update status link in the footer, with its tooltips. */
inline constexpr const char* checkForUpdates = "CHECK FOR UPDATES";
inline constexpr const char* checking = "CHECKING...";
inline constexpr const char* checkFailed = "CHECK FAILED - RETRY";
inline constexpr const char* checkFailedTooltip = "Non sono riuscito a contattare il server degli aggiornamenti. Clicca per riprovare.";
inline constexpr const char* updateAvailable = "UPDATE AVAILABLE: v";          // followed by the new version
inline constexpr const char* updateAvailableTooltip = "Clicca per scaricare."; // when the server sends no notes
inline constexpr const char* upToDate = "UP TO DATE";
inline constexpr const char* upToDateTooltip = "Stai usando l'ultima versione. Clicca per ricontrollare.";
} // namespace vuskcomp::gui::captions

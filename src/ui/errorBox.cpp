/*
 * Turns a message kind and the current language into wide text and draws it centred on a black
 * screen for a number of frames, blocking the caller meanwhile. errorBox logs the call, picks the
 * text, makes sure a font and a drawing context exist, uploads the font and then runs drawFrame
 * once a frame. Except for the loading text, a frame goes through drawText to errorBoxLayout,
 * which breaks the lines anew. The call log is state shared between boxes and grows until
 * errorBoxClearCalls.
 */
#include "ui/errorBox.h"

#include "core/theLang.h"
#include "gx/gx.h"
#include "platform/gcn_starter.h"
#include "render/DrawContext.h"
#include "ui/fonts.h"

#include <string>

namespace {

// ErrorBoxEnum values index the rows of kMessages directly, so both must keep the same order. A
// further language needs an entry in every table: a missing one would be a null pointer, which
// errorBoxMessage would hand to a string constructor.
constexpr int kKinds = 7, kLanguages = 5;

// One column a language: English, French, German, Italian, Spanish.
constexpr const char16_t* kCoverOpen[kLanguages] = {
    u"The Disc Cover is open. If you want to continue the game, please close the Disc Cover. ",
    u"Le couvercle est ouvert. Pour continuer à jouer, veuillez fermer le couvercle. ",
    u"Der Disc-Deckel ist geöffnet. Bitte den Disc-Deckel schließen, um mit dem Spiel fortzufahren. ",
    u"Il coperchio del disco è aperto. Se vuoi proseguire nel gioco, chiudi il coperchio del disco. ",
    u"La tapa está abierta. Si quieres seguir jugando, debes cerrar la tapa. ",
};
constexpr const char16_t* kInsertDisc[kLanguages] = {
    u"Please insert the PIM2 Game Disc. ",
    u"Veuillez insérer le disque PIM2. ",
    u"Bitte lege die PIM2-Disc ein. ",
    u"Inserisci il disco di gioco PIM2.",
    u"Coloca el disco de PIM2. ",
};
constexpr const char16_t* kUnreadable[kLanguages] = {
    u"The Game Disc could not be read. Please read the Nintendo GameCube Instruction Booklet for more information. ",
    u"La lecture du disque a échoué. Veuillez vous référer au manuel d'instructions Nintendo GameCube pour de plus "
    u"amples informations. ",
    u"Diese Game Disc kann nicht gelesen werden. Bitte informiere dich in der Bedienungsanleitung des Nintendo "
    u"GameCube. ",
    u"Impossibile leggere il disco di gioco. Per ulteriori indicazioni consulta il manuale di istruzioni del Nintendo "
    u"GameCube. ",
    u"No se puede leer el disco. Consulta el manual de instrucciones de Nintendo GameCube para obtener más "
    u"información. ",
};
constexpr const char16_t* kFatal[kLanguages] = {
    u"An error has occurred. Turn the power off and refer to the Nintendo GameCube Instruction Booklet for further "
    u"instructions. ",
    u"Une erreur est survenue. Eteignez la console et référez-vous au manuel d'instructions Nintendo GameCube pour de "
    u"plus amples informations. ",
    u"Ein Fehler ist aufgetreten. Bitte schalte den Nintendo GameCube aus und informiere dich in der "
    u"Bedienungsanleitung. ",
    u"Si è verificato un errore. Spegni e consulta il manuale di istruzioni del Nintendo GameCube per ulteriori "
    u"indicazioni. ",
    u"Se ha producido un error. Apaga la consola y consulta el manual de instrucciones de Nintendo GameCube para "
    u"obtener más información. ",
};
// The boot splash's notice: one line, the same in every language.
constexpr const char16_t* kNotice = u"All trademarks belong to their owners. ";
constexpr const char16_t* kLicence[kLanguages] = {kNotice, kNotice, kNotice, kNotice, kNotice};
// Drawn in one piece from x = 400 without line breaking, so a translation must be short enough to
// fit there.
constexpr const char16_t* kLoading[kLanguages] = {
    u"Loading...", u"Chargement...", u"Ladevorgang...", u"Caricamento in corso...", u"Cargando...",
};

// The wrong disc asks for the right one with the no-disc text.
constexpr const char16_t* const* kMessages[kKinds] = {kCoverOpen, kInsertDisc, kInsertDisc, kUnreadable,
                                                      kFatal,     kLicence,    kLoading};

constexpr float kScale = 0.4f;
constexpr int kMaxLines = 20;
constexpr float kLineHeight = 20.0f;

std::vector<eErrorBoxCall>& calls()
{
    static std::vector<eErrorBoxCall> list;
    return list;
}

// Draws and presents one frame. The loading text ignores alpha and centreY: it stands at (400,
// 400), fully opaque.
void drawFrame(eDrawContext* dc, eFont* font, ErrorBoxEnum kind, const eStringW& text, float alpha, float centreY)
{
    gleClear3f(0.0f, 0.0f, 0.0f);
    GXSetCullMode(GX_CULL_NONE);
    dc->cullMode = GX_CULL_NONE;
    dc->beginOrtho2D(0.0f, 640.0f, 480.0f, 0.0f);
    // drawString emits quads without choosing a material, so the font's must be set first.
    dc->setMaterial(font, 0);
    if (kind == ERRORBOX_LOADING)
        font->drawString(text, 400, 400, kScale, 1, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f);
    else
        drawText(dc, font, text, alpha, centreY);
    dc->endOrtho2D();
    gleFlip();
}

} // namespace

int errorBoxLanguage(const eString& langID)
{
    static const char* const codes[kLanguages] = {"en", "fr", "de", "it", "es"};
    // English needs no comparison, being the fallback; the codes follow the column order of the
    // message tables.
    for (int i = 1; i < kLanguages; ++i)
        if (langID == codes[i])
            return i;
    return 0;
}

eStringW errorBoxMessage(int kind, int language)
{
    if (kind < 0 || kind >= kKinds || language < 0 || language >= kLanguages)
        return eStringW();
    std::u16string source(kMessages[kind][language]);
    // char16_t and unsigned short are distinct types, so the characters are copied over one by
    // one.
    std::basic_string<unsigned short> wide(source.begin(), source.end());
    eStringW text;
    text.create(wide.c_str());
    return text;
}

std::vector<eErrorBoxLine> errorBoxLayout(eFont* font, eStringW text, float centreY)
{
    std::vector<eErrorBoxLine> lines;
    // getTextLine shortens text by the line it returns. A word too wide for a line comes back as
    // an empty line with text unchanged, so the line limit is also what ends the loop then. The
    // margin of 40 is raised to 48 and the used width of 40 comes off, leaving 592 - 48 - 40 = 504
    // units.
    while (!text.isEmpty() && int(lines.size()) < kMaxLines)
        lines.push_back({font->getTextLine(text, 40.0f, 40.0f, kScale), 0.0f});
    // The halving is in whole lines: around 240, three lines start at 220, 240 and 260, but two at
    // 220 and 240.
    const float top = centreY - kLineHeight * float(int(lines.size()) / 2);
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].y = top + kLineHeight * float(i);
    return lines;
}

void drawText(eDrawContext*, eFont* font, eStringW text, float alpha, float centreY)
{
    // The 0 after the scale centres the line and makes its x of 0 irrelevant; y loses its
    // fraction.
    for (const eErrorBoxLine& line : errorBoxLayout(font, text, centreY))
        font->drawString(line.text, 0, int(line.y), kScale, 0, 1.0f, 1.0f, 1.0f, 0.0f, alpha);
}

void errorBox(ErrorBoxEnum kind, int frames, float alpha, float centreY)
{
    // Logged before any drawing, so a box of 0 frames is recorded too.
    calls().push_back({kind, frames, alpha, centreY});
    const eStringW text = errorBoxMessage(kind, errorBoxLanguage(theLang.getLangID()));
    if (!theFont)
        createTheFont();
    // Drawn (and uploaded) with whatever context is current; before the first
    // one exists, with one of its own for the time of the box.
    eRef<eDrawContext> own;
    eDrawContext* dc = eDrawContext::_Current;
    if (!dc) {
        own = new eDrawContext;
        dc = own;
    }
    theFont->upload();
    for (int i = 0; i < frames; ++i)
        drawFrame(dc, theFont, kind, text, alpha, centreY);
}

const std::vector<eErrorBoxCall>& errorBoxCalls()
{
    return calls();
}

void errorBoxClearCalls()
{
    calls().clear();
}

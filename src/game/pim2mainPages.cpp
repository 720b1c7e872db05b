/*
 * Holds the static card message texts, fills them from the language table and draws a message over
 * the full screen. The texts are static, so one call of localize serves the boot, main, save and
 * load pages. Those pages hand a text to drawText, which breaks it into lines and stacks them
 * round the middle of the screen.
 */
#include "game/pim2mainPages.h"

#include "core/CallLog.h"
#include "core/theLang.h"
#include "game/mcGCN.h"
#include "ui/fonts.h"

#include <cstdio>

eStringW eTextMenu::boot_no_room, eTextMenu::boot_no_card, eTextMenu::save_unformated, eTextMenu::save_no_room,
    eTextMenu::save_no_card, eTextMenu::saving, eTextMenu::ps2_overwrite_do_not_remove,
    eTextMenu::ps2_overwrite_successful, eTextMenu::save_success, eTextMenu::load_no_format,
    eTextMenu::load_no_card, eTextMenu::loading, eTextMenu::save_no_space_accept_overwrite, eTextMenu::save_failed,
    eTextMenu::load_failed, eTextMenu::card_checking, eTextMenu::gcn_file_corrupted, eTextMenu::formatting,
    eTextMenu::empty_slot, eTextMenu::wrong_device, eTextMenu::card_damaged, eTextMenu::format_failed,
    eTextMenu::ps2_boot_no_card, eTextMenu::ps2_boot_no_room;


void eTextMenu::localize()
{
    // A text without a row here stays empty. Two texts may share a tag: boot_no_card and
    // save_no_card both take gcn_save_no_card.
    static const struct {
        eStringW* text;
        const char* tag;
    } table[] = {
        {&empty_slot, "empty_slot"},
        {&load_failed, "gcn_load_failed"},
        {&save_failed, "gcn_save_failed"},
        {&card_checking, "gcn_checking"},
        {&formatting, "gcn_formatting"},
        {&gcn_file_corrupted, "gcn_file_corrupted"},
        {&boot_no_room, "gcn_boot_no_room"},
        {&boot_no_card, "gcn_save_no_card"},
        {&save_unformated, "gcn_save_unformated"},
        {&save_no_room, "gcn_save_no_room"},
        {&save_no_card, "gcn_save_no_card"},
        {&load_no_format, "gcn_load_no_format"},
        {&load_no_card, "gcn_load_no_card"},
        {&save_no_space_accept_overwrite, "save_no_space_accept_overwrite"},
        {&saving, "gcn_saving"},
        {&loading, "gcn_loading"},
        {&wrong_device, "gcn_wrong_device"},
        {&card_damaged, "gcn_card_damaged"},
        {&save_success, "save_succes"},
    };
    for (const auto& row : table)
        *row.text = theLang.convert(row.tag);
    // What the card must hold for the save file.
    std::printf("MC_SAVE_SIZE  : %i\n", eMemoryCard::fileSize);
    std::printf("MC_FREE_SPACE : %i\n", eBootMenu::SAVE_FILE_ROOM);
}

void eBaseTextMenu::drawText(eDrawContext*, eFont* font, const unsigned short* text)
{
    constexpr int kMaxLines = 20;
    // Lines are broken by theFont when it is set, although the passed font draws them.
    eFont* breaker = theFont ? static_cast<eFont*>(theFont) : font;
    if (!text || !font || !breaker)
        return;
    eStringW rest;
    rest.create(text);
    eStringW lines[kMaxLines];
    int n = 0;
    // Ends when the text is used up or at 20 lines; whatever is left after that is not drawn.
    while (n < kMaxLines && rest.length() > 0)
        lines[n++] = breaker->getTextLine(rest, 40.0f, 40.0f, 0.4f);
    // The halving is a whole-number division: 3 lines start at 204 and end at 244, 4 lines start
    // at 184 and also end at 244.
    float y = float(224 - 20 * (n / 2));
    for (int i = 0; i < n; i++, y += 20.0f)
        font->drawString(lines[i], 40, int(y), 0.4f, 0, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f);
}

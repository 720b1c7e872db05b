/*
 * Runs a plain menu page: picks the starting item, reports and enters the chosen one, passes
 * events to option items that live inside the list, and lays out and draws the rows. Drawing takes
 * two passes, one that sums the row heights to centre the list and one that places each row from
 * that top. The rows' motion comes from the shared moveTimer, and each item keeps its own x in
 * slidePosition between frames. The menu node calls these methods, and theMenu supplies the select
 * bar's image.
 */
#include "ui/menuItems.h"

#include "effects/FSOp.h"
#include "platform/pad_gcn.h"
#include "render/DrawContext.h"
#include "ui/menu.h"

#include <algorithm>
#include <cmath>

eMenuItemGroup::~eMenuItemGroup() = default;

eMenuItem* eMenuItemGroup::getSelectedItem() const
{
    return selection >= 0 && selection < items.count ? items[selection] : nullptr;
}

void eMenuItemGroup::setDefaultItem()
{
    int firstSelectable = -1;
    for (int i = 0; i < items.count; i++) {
        if (!items[i]->isSelectable())
            continue;
        if (items[i]->isDefault) {
            selection = i;
            return;
        }
        if (firstSelectable < 0)
            firstSelectable = i;
    }
    // With nothing selectable the cursor rests on 0, even on an empty page, so getSelectedItem
    // still has to check the range.
    selection = firstSelectable < 0 ? 0 : firstSelectable;
}

eMenuItemGroup* eMenuItemGroup::interactivePageOf(int i) const
{
    // Callers pass the selection or an old index unchecked; -1 simply gives null.
    if (i < 0 || i >= items.count)
        return nullptr;
    eMenuItemGroup* page = items[i]->page;
    return page && page->isInteractive() ? page : nullptr;
}

int eMenuItemGroup::enterItem(eMenuItemGroup** current, eMenuListener* l)
{
    eMenuItem* item = getSelectedItem();
    if (!item)
        return ENTER_NOTHING;
    // The listener runs before item->page is read, so a page it sets on this item during the call
    // is the one entered. The item must outlive the call.
    if (item->id != 0 && l)
        l->menuCallback(item->id);
    if (item->page) {
        *current = item->page;
        return ENTER_NEW_PAGE;
    }
    return ENTER_NOTHING;
}

int eMenuItemGroup::update(float)
{
    if (eMenuItemGroup* option = interactivePageOf(selection))
        option->outerUpdate();
    return 0;
}

void eMenuItemGroup::selectionChanged(int oldIndex, int newIndex)
{
    if (eMenuItemGroup* option = interactivePageOf(oldIndex))
        option->cursorOff();
    if (eMenuItemGroup* option = interactivePageOf(newIndex))
        option->cursorOn();
}

bool eMenuItemGroup::getAccept()
{
    if (interactivePageOf(selection))
        return false;
    return eInputManager::isDown(eMenu::BUTTON_ACCEPT);
}

bool eMenuItemLines::next(eStringW& line)
{
    while (!rest.isEmpty()) {
        // The breaker shortens rest in place, so an unchanged length means it took nothing off.
        const int before = rest.length();
        line = font->getTextLine(rest, 40.0f, 10.0f, s);
        if (rest.length() == before) {
            // No progress: this is the last line.
            if (line.isEmpty())
                line = rest;
            rest = eStringW();
        }
        // An empty line that did use up text is skipped, and the loop goes on with the remainder.
        if (!line.isEmpty())
            return true;
    }
    return false;
}

int itemLineCount(eFont* font, const eMenuItem& item, float s)
{
    if (!item.multiLine || item.text.isEmpty())
        return 1;
    int lines = 0;
    eMenuItemLines walk(font, item.text, s);
    for (eStringW line; walk.next(line);)
        lines++;
    return lines;
}

namespace {

// The height an item's line takes at scale s.
float itemHeight(eFont* font, const eMenuItem& item, float s)
{
    // This height ignores both scale and spacing: a half height of 40 gives 96.
    if (item.attachedNode)
        return float(2 * item.attachedHalfHeight + 16);
    // For example, one line at s = 0.5 with spacing -10 takes 5 + 30 = 35.
    return s * std::fabs(item.spacing) + 60.0f * s * float(itemLineCount(font, item, s));
}

// An attached node stands at (320, y) with its second child shown while the
// item is selected and its first otherwise.
void placeAttachedNode(eTransform* node, float y, bool selected)
{
    // The transform is changed in a copy and set back, so only the position differs.
    eSRP local = node->getLocalSRP();
    local.position = ePoint3(320.0f, y, 0.0f);
    node->setLocalSRP(local);
    node->dirtySphBound();
    eArray<eRef<eNode>>& children = node->children;
    for (int i = 0; i < 2 && i < children.count; i++) {
        // Child 0 shows when unselected, child 1 when selected; later children keep their flags.
        const bool show = (i == 1) == selected;
        children[i]->flags = show ? children[i]->flags | NODE_VISIBLE : children[i]->flags & ~NODE_VISIBLE;
    }
}

} // namespace

void eMenuItemGroup::draw(eDrawContext* dc, eFont* font, float)
{
    if (!font)
        return;
    float height = 0.0f;
    for (const eMenuItem* item : items)
        if (item->shown)
            height += itemHeight(font, *item, item->scale * scale);
    // Four single-line items at page scale 0.5 and item scale 1, without spacing, are 120 high, so
    // the list starts at y = 164 plus half of verticalOffset.
    float y = (448.0f - height) * 0.5f + scale * verticalOffset;

    // Counts text rows only; hidden items and attached nodes leave no gap in the timing.
    int k = 0;
    for (int i = 0; i < items.count; i++) {
        eMenuItem* item = items[i];
        if (!item->shown)
            continue;
        const bool selected = i == selection && item->isSelectable();
        if (item->attachedNode) {
            placeAttachedNode(item->attachedNode, y, i == selection);
            y += float(2 * item->attachedHalfHeight + 16);
            continue;
        }
        const float s = item->scale * scale;
        // The items glide in from x = 650 one after another, 2 units apart.
        // The slide and the glow turn in degrees; the fade keeps its own,
        // rougher factor.
        if (moveTimer > 2.0f * float(k)) {
            // Row k = 2 starts once moveTimer passes 4. At 5.875 the angle is 30 degrees and x is
            // 360; from 9.625 it is 90 degrees and x stays at 40. Before its start a row keeps its
            // old slidePosition.
            const float a = std::clamp(16.0f * (moveTimer - 2.0f * float(k)), 0.0f, 90.0f);
            item->slidePosition = std::max(40.0f, 40.0f + 640.0f * (1.0f - std::sin(a * 0.017453292f)));
        }
        k++;
        // Zero at x = 650 and almost 1 at x = 40, so a row becomes opaque as it arrives.
        const float fade = std::sin(95.0f * 0.017444444f * (650.0f - item->slidePosition) / 650.0f);
        if (item->spacing > 0.0f)
            y += item->spacing * s;
        eMaterial* bar = theMenu ? theMenu->getMenuMaterial(eMenu::SELECT_BAR) : nullptr;
        if (selected && bar) {
            // One pulse lasts 72 units of moveTimer and swings the bar's alpha between 0.4 and
            // 0.8, times the fade.
            const float glow = std::sin(5.0f * moveTimer * 0.017453292f);
            dc->setMaterial(bar, 0);
            drawTexturedAlphaRect(item->slidePosition - 16.0f, y - 8.0f * s, 600.0f, 55.0f * s,
                                  ePoint3(1.0f, 1.0f, 1.0f), fade * (0.4f + 0.2f * (1.0f + glow)));
            // The bar replaced the bound material, so the font's is put back before the text.
            dc->setMaterial(font, 0);
        }
        if (item->page && item->page->isSelfDrawable()) {
            const float c = selected ? 1.0f : 0.7f;
            // y goes by reference, so the option item can push later rows down; the common row
            // step below is still added.
            item->page->drawMenuItem(y, s, font, item, c, c, c);
        } else {
            const ePoint3 color = selected ? ePoint3(1.0f, 1.0f, 1.0f) : item->color;
            const float alpha = selected ? fade : 0.8f * fade;
            auto drawLine = [&](const eStringW& text) {
                font->drawString(text, int(item->slidePosition), int(y), s, item->placement, color.x, color.y,
                                 color.z, 0.0f, alpha);
            };
            if (item->multiLine) {
                eMenuItemLines walk(font, item->text, s);
                for (eStringW line; walk.next(line); y += 60.0f * s)
                    drawLine(line);
            } else {
                drawLine(item->text);
            }
        }
        if (item->spacing < 0.0f)
            y -= item->spacing * s;
        y += 60.0f * s;
    }
}

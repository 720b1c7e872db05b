/*
 * Registers the debug shape classes and holds the one global queue, which start clears according
 * to the developer keys and a pad button.
 */
#include "core/Trash.h"

#include "core/debugKeys.h"
#include "platform/pad_gcn.h"

E_REGISTER_ABSTRACT(eTrashShape, 0x87654321, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eTrashBox, 0x87654322, eTrashShape, &eObject::handler)
E_REGISTER_CLASS(eTrashOBox, 0x87654323, eTrashShape, &eObject::handler)
E_REGISTER_CLASS(eTrashLine, 0x87654324, eTrashShape, &eObject::handler)
E_REGISTER_CLASS(eTrashSphere, 0x87654325, eTrashShape, &eObject::handler)
E_REGISTER_CLASS(eTrashCylinder, 0x87654326, eTrashShape, &eObject::handler)
E_REGISTER_CLASS(eTrashText3D, 0x87654327, eTrashShape, &eObject::handler)

eTrash theTrash;

void eTrash::clear()
{
    // The flag is read again here, so it follows 'z' only when a clearing runs.
    enabled = eisKeyToggled('z');
    for (eRef<eTrashShape>& shape : queue)
        shape.~eRef();
    queue.empty();
}

void eTrash::start()
{
    // Each rule that holds clears once more; a second clearing is harmless.
    if (egetKeyToggleCount('Z') % 5 < 3)
        clear();
    // With counts of 8 for 'Z' and 2 for 'z', the first rule does not clear (8 % 5 = 3), but this
    // one does.
    if (egetKeyToggleCount('z') % 2 == 0)
        clear();
    if (eInputManager::isDown(4))
        clear();
}

/*
 * Start-up code that forces the engine's archivable classes into the program and readies what they
 * share. Reading one variable from each class's source makes the linker bring in the object file
 * that defines it, along with the registration that runs there before main. The function then
 * fills the trigonometry table and calls the script package, if that was linked. Call it after
 * static initialisation, since the ids are read at run time.
 */
#include "scene/engineRegistration.h"

#include "core/Point.h"

// Declared by hand rather than through the class headers, so this list depends on no class
// definition. A name with no definition behind it stops the link instead of failing at run time.
extern unsigned eObject_ClassID;
extern unsigned eRefCounter_ClassID;
extern unsigned eALBox_ClassID;
extern unsigned eALZoneSensor_ClassID;
extern unsigned eSRPCombineCtrl_ClassID;
extern unsigned eSoundCtrl_ClassID;
extern unsigned eBitmap_ClassID;
extern unsigned eTexture_ClassID;
extern unsigned eMaterial_ClassID;
extern unsigned ePrimitive_ClassID;
extern unsigned eNode_ClassID;
extern unsigned eGroup_ClassID;
extern unsigned eTransform_ClassID;
extern unsigned eSndEmiter_ClassID;
extern unsigned eSndEmiterBox_ClassID;
extern unsigned eSndEmiterAmb_ClassID;
extern unsigned eSndEmiterOmni_ClassID;
extern unsigned eSndEmiterDir_ClassID;
extern unsigned eBillboard_ClassID;
extern unsigned ePivot_ClassID;
extern unsigned eScene_ClassID;
extern unsigned eMultiTransform_ClassID;
extern unsigned eTouchSensor_ClassID;
extern unsigned eGeometry_ClassID;
extern unsigned eTriMesh_ClassID;
extern unsigned eGeoEdge_ClassID;
extern unsigned eCylNode_ClassID;
extern unsigned eSphNode_ClassID;
extern unsigned eModifier_ClassID;
extern unsigned ePhyTriMesh_ClassID;
extern unsigned eMorpherMod_ClassID;
extern unsigned eEnvironment_ClassID;
extern unsigned eLight_ClassID;
extern unsigned eAmbientLight_ClassID;
extern unsigned eOmniLight_ClassID;
extern unsigned eDirectionalLight_ClassID;
extern unsigned eBezierSplineNode_ClassID;
extern unsigned eWSGroup_ClassID;
extern unsigned eWSGroupCtrl_ClassID;

// The script package's registration, linked in with the script runtime.
int moxRegistration() __attribute__((weak));

int engineRegistration()
{
    // The list grows with the engine: it names only the classes built so far.
    // In the package's order. The two batching classes come last.
    const unsigned ids[] = {
        eObject_ClassID,    eRefCounter_ClassID, eALBox_ClassID,     eALZoneSensor_ClassID, eSRPCombineCtrl_ClassID,
        eSoundCtrl_ClassID, eBitmap_ClassID,    eTexture_ClassID,    eMaterial_ClassID,  ePrimitive_ClassID,
        eNode_ClassID,      eGroup_ClassID,      eTransform_ClassID,
        eSndEmiter_ClassID, eSndEmiterBox_ClassID, eSndEmiterAmb_ClassID, eSndEmiterOmni_ClassID, eSndEmiterDir_ClassID,
        eBillboard_ClassID,
        ePivot_ClassID,     eScene_ClassID,      eMultiTransform_ClassID, eTouchSensor_ClassID, eEnvironment_ClassID, eGeometry_ClassID,
        eTriMesh_ClassID,   eGeoEdge_ClassID,    eCylNode_ClassID,   eSphNode_ClassID,
        eLight_ClassID,     eAmbientLight_ClassID,
        eOmniLight_ClassID, eDirectionalLight_ClassID, eBezierSplineNode_ClassID, eModifier_ClassID,
        ePhyTriMesh_ClassID, eMorpherMod_ClassID,
        eWSGroup_ClassID,   eWSGroupCtrl_ClassID,
    };
    // The sum exists so that each id is really read. It is unsigned because the ids are large and
    // their total may wrap, which is well defined for unsigned but not for int.
    unsigned sum = 0;
    for (unsigned id : ids)
        sum += id;
    initSinCosTable();
    // A weak function that nothing defines has a null address, so a program built without the
    // script runtime skips the call.
    if (moxRegistration)
        moxRegistration();
    return int(sum);
}

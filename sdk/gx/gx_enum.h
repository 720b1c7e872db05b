// The graphics processor's constants, all in one place. The values are the
// ones the game passes as plain numbers; the rest follow the same numbering.
#pragma once
#include "types.h"

// Gives the numeric codes by which vertex layouts, matrices, lighting, textures, TEV stages,
// blending and fog are chosen. The enums are unscoped with u32 beneath, so values pass freely as
// plain integers and as table indices; the GXState constructor fills its tables by looping up to
// the GX_MAX_ and _MAX_ATTR counts. Codes belong to a field rather than to the whole set: the same
// number can mean different things by attribute or combiner. The values are fixed data, so a new
// name must not shift the ones that follow it.
enum GXAttr : u32 {
    GX_VA_PNMTXIDX = 0,
    GX_VA_TEX0MTXIDX = 1,
    GX_VA_TEX1MTXIDX = 2,
    GX_VA_TEX2MTXIDX = 3,
    GX_VA_TEX3MTXIDX = 4,
    GX_VA_TEX4MTXIDX = 5,
    GX_VA_TEX5MTXIDX = 6,
    GX_VA_TEX6MTXIDX = 7,
    GX_VA_TEX7MTXIDX = 8,
    GX_VA_POS = 9,
    GX_VA_NRM = 10,
    GX_VA_CLR0 = 11,
    GX_VA_CLR1 = 12,
    GX_VA_TEX0 = 13,
    GX_VA_TEX1 = 14,
    GX_VA_TEX2 = 15,
    GX_VA_TEX3 = 16,
    GX_VA_TEX4 = 17,
    GX_VA_TEX5 = 18,
    GX_VA_TEX6 = 19,
    GX_VA_TEX7 = 20,
    // One past the last attribute. It sizes Layout::attrs and the attribute loop of the GXState
    // constructor, so GX_VA_NULL, at 0xff, must not be used as an index there.
    GX_VA_MAX_ATTR = 21,
    GX_VA_NULL = 0xff,
};

// The nonzero codes equal KIND_DIRECT, KIND_INDEX8 and KIND_INDEX16 in gx_decode.h; renumbering
// one set alone would break that match.
enum GXAttrType : u32 { GX_NONE = 0, GX_DIRECT = 1, GX_INDEX8 = 2, GX_INDEX16 = 3 };

// A count has meaning only together with its attribute: 0 is XY for a position, XYZ for a normal,
// RGB for a colour and S for a texture coordinate. Names of equal value cannot be separate cases
// of one switch.
enum GXCompCnt : u32 {
    GX_POS_XY = 0,
    GX_POS_XYZ = 1,
    GX_NRM_XYZ = 0,
    GX_NRM_NBT = 1,
    GX_CLR_RGB = 0,
    GX_CLR_RGBA = 1,
    GX_TEX_S = 0,
    GX_TEX_ST = 1,
};

// The attribute must be known before the type is read: 4 means floats for a position but GX_RGBA6
// for a colour.
enum GXCompType : u32 {
    GX_U8 = 0,
    GX_S8 = 1,
    GX_U16 = 2,
    GX_S16 = 3,
    GX_F32 = 4,
    // Colour component types share the field.
    GX_RGB565 = 0,
    GX_RGB8 = 1,
    GX_RGBX8 = 2,
    GX_RGBA4 = 3,
    GX_RGBA6 = 4,
    GX_RGBA8 = 5,
};

// Indexes the format tables of GXState. Counting from 0 makes GX_MAX_VTXFMT 8.
enum GXVtxFmt : u32 {
    GX_VTXFMT0 = 0,
    GX_VTXFMT1,
    GX_VTXFMT2,
    GX_VTXFMT3,
    GX_VTXFMT4,
    GX_VTXFMT5,
    GX_VTXFMT6,
    GX_VTXFMT7,
    GX_MAX_VTXFMT,
};

// The low three bits of each code are clear, which leaves room for a vertex format in the same
// byte: triangles in format 2 make 0x90 | 2 = 0x92.
enum GXPrimitive : u32 {
    GX_QUADS = 0x80,
    GX_TRIANGLES = 0x90,
    GX_TRIANGLESTRIP = 0x98,
    GX_TRIANGLEFAN = 0xa0,
    GX_LINES = 0xa8,
    GX_LINESTRIP = 0xb0,
    GX_POINTS = 0xb8,
};

// Matrix memory rows: position/normal matrices every 3 rows from 0, texture
// matrices every 3 rows from 30, the identity at 60.
enum GXPosNrmMtx : u32 {
    GX_PNMTX0 = 0,
    GX_PNMTX1 = 3,
    GX_PNMTX2 = 6,
    GX_PNMTX3 = 9,
    GX_PNMTX4 = 12,
    GX_PNMTX5 = 15,
    GX_PNMTX6 = 18,
    GX_PNMTX7 = 21,
    GX_PNMTX8 = 24,
    GX_PNMTX9 = 27,
};

// A code is the first of its matrix's three rows: GX_TEXMTX9 is 30 + 9 * 3 = 57 and ends at row
// 59, just below the identity.
enum GXTexMtx : u32 {
    GX_TEXMTX0 = 30,
    GX_TEXMTX1 = 33,
    GX_TEXMTX2 = 36,
    GX_TEXMTX3 = 39,
    GX_TEXMTX4 = 42,
    GX_TEXMTX5 = 45,
    GX_TEXMTX6 = 48,
    GX_TEXMTX7 = 51,
    GX_TEXMTX8 = 54,
    GX_TEXMTX9 = 57,
    GX_IDENTITY = 60,
};

// Codes for the matrices applied after the first texture transform. They start at 64, past the 64
// rows of the first memory, and again step by three: GX_PTTEXMTX9 is 64 + 27 = 91.
enum GXPTTexMtx : u32 {
    GX_PTTEXMTX0 = 64,
    GX_PTTEXMTX1 = 67,
    GX_PTTEXMTX2 = 70,
    GX_PTTEXMTX3 = 73,
    GX_PTTEXMTX4 = 76,
    GX_PTTEXMTX5 = 79,
    GX_PTTEXMTX6 = 82,
    GX_PTTEXMTX7 = 85,
    GX_PTTEXMTX8 = 88,
    GX_PTTEXMTX9 = 91,
    GX_PTIDENTITY = 125,
};

enum GXTexMtxType : u32 { GX_MTX3x4 = 0, GX_MTX2x4 = 1 };
enum GXProjectionType : u32 { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC = 1 };

enum GXTexCoordID : u32 {
    GX_TEXCOORD0 = 0,
    GX_TEXCOORD1,
    GX_TEXCOORD2,
    GX_TEXCOORD3,
    GX_TEXCOORD4,
    GX_TEXCOORD5,
    GX_TEXCOORD6,
    GX_TEXCOORD7,
    GX_MAX_TEXCOORD,
    GX_TEXCOORD_NULL = 0xff,
};

enum GXTexGenType : u32 {
    GX_TG_MTX3x4 = 0,
    GX_TG_MTX2x4 = 1,
    GX_TG_BUMP0 = 2,
    GX_TG_SRTG = 10,
};

// GX_TG_TEX1 to GX_TG_TEX7 count on from 4 to 11, right below GX_TG_TEXCOORD0. The GXState
// constructor relies on the run being unbroken when it adds an index to GX_TG_TEX0.
enum GXTexGenSrc : u32 {
    GX_TG_POS = 0,
    GX_TG_NRM = 1,
    GX_TG_BINRM = 2,
    GX_TG_TANGENT = 3,
    GX_TG_TEX0 = 4,
    GX_TG_TEX1,
    GX_TG_TEX2,
    GX_TG_TEX3,
    GX_TG_TEX4,
    GX_TG_TEX5,
    GX_TG_TEX6,
    GX_TG_TEX7,
    GX_TG_TEXCOORD0 = 12,
    GX_TG_COLOR0 = 19,
    GX_TG_COLOR1 = 20,
};

enum GXTexMapID : u32 {
    GX_TEXMAP0 = 0,
    GX_TEXMAP1,
    GX_TEXMAP2,
    GX_TEXMAP3,
    GX_TEXMAP4,
    GX_TEXMAP5,
    GX_TEXMAP6,
    GX_TEXMAP7,
    GX_MAX_TEXMAP,
    GX_TEXMAP_NULL = 0xff,
};

// Codes 4 and 5 name a colour channel and its alpha channel together, so they are not indices into
// a table of four.
enum GXChannelID : u32 {
    GX_COLOR0 = 0,
    GX_COLOR1 = 1,
    GX_ALPHA0 = 2,
    GX_ALPHA1 = 3,
    GX_COLOR0A0 = 4,
    GX_COLOR1A1 = 5,
    GX_COLOR_ZERO = 6,
    GX_COLOR_NULL = 0xff,
};

enum GXColorSrc : u32 { GX_SRC_REG = 0, GX_SRC_VTX = 1 };
enum GXDiffuseFn : u32 { GX_DF_NONE = 0, GX_DF_SIGN = 1, GX_DF_CLAMP = 2 };
enum GXAttnFn : u32 { GX_AF_SPEC = 0, GX_AF_SPOT = 1, GX_AF_NONE = 2 };

// One bit per light, so lights combine with OR: GX_LIGHT0 | GX_LIGHT2 is 0x05. GX_MAX_LIGHT is the
// bit past the last light, not a count, and GX_LIGHT_NULL is the empty mask.
enum GXLightID : u32 {
    GX_LIGHT0 = 0x01,
    GX_LIGHT1 = 0x02,
    GX_LIGHT2 = 0x04,
    GX_LIGHT3 = 0x08,
    GX_LIGHT4 = 0x10,
    GX_LIGHT5 = 0x20,
    GX_LIGHT6 = 0x40,
    GX_LIGHT7 = 0x80,
    GX_MAX_LIGHT = 0x100,
    GX_LIGHT_NULL = 0,
};

enum GXSpotFn : u32 {
    GX_SP_OFF = 0,
    GX_SP_FLAT = 1,
    GX_SP_COS = 2,
    GX_SP_COS2 = 3,
    GX_SP_SHARP = 4,
    GX_SP_RING1 = 5,
    GX_SP_RING2 = 6,
};

enum GXTexFmt : u32 {
    GX_TF_I4 = 0,
    GX_TF_I8 = 1,
    GX_TF_IA4 = 2,
    GX_TF_IA8 = 3,
    GX_TF_RGB565 = 4,
    GX_TF_RGB5A3 = 5,
    GX_TF_RGBA8 = 6,
    GX_TF_CMPR = 14,
};

// Palette formats, whose codes fall in the gap GXTexFmt leaves between 6 and 14, so one format
// field can hold either kind.
enum GXCITexFmt : u32 { GX_TF_C4 = 8, GX_TF_C8 = 9, GX_TF_C14X2 = 10 };
enum GXTlutFmt : u32 { GX_TL_IA8 = 0, GX_TL_RGB565 = 1, GX_TL_RGB5A3 = 2 };

enum GXTlut : u32 {
    GX_TLUT0 = 0,
    GX_TLUT1,
    GX_TLUT2,
    GX_TLUT3,
    GX_TLUT4,
    GX_TLUT5,
    GX_TLUT6,
    GX_TLUT7,
    GX_MAX_TLUT,
};

enum GXTexWrapMode : u32 { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2 };

// Odd codes filter linearly within a level. Codes 2 and up use mipmaps, and 4 and 5 also blend
// between two levels.
enum GXTexFilter : u32 {
    GX_NEAR = 0,
    GX_LINEAR = 1,
    GX_NEAR_MIP_NEAR = 2,
    GX_LIN_MIP_NEAR = 3,
    GX_NEAR_MIP_LIN = 4,
    GX_LIN_MIP_LIN = 5,
};

// The code is the power of two: GX_ANISO_4 is 2, and 1 << 2 gives 4.
enum GXAnisotropy : u32 { GX_ANISO_1 = 0, GX_ANISO_2 = 1, GX_ANISO_4 = 2 };

enum GXTevStageID : u32 {
    GX_TEVSTAGE0 = 0,
    GX_TEVSTAGE1,
    GX_TEVSTAGE2,
    GX_TEVSTAGE3,
    GX_TEVSTAGE4,
    GX_TEVSTAGE5,
    GX_TEVSTAGE6,
    GX_TEVSTAGE7,
    GX_TEVSTAGE8,
    GX_TEVSTAGE9,
    GX_TEVSTAGE10,
    GX_TEVSTAGE11,
    GX_TEVSTAGE12,
    GX_TEVSTAGE13,
    GX_TEVSTAGE14,
    GX_TEVSTAGE15,
    GX_MAX_TEVSTAGE,
};

enum GXTevMode : u32 { GX_MODULATE = 0, GX_DECAL = 1, GX_BLEND = 2, GX_REPLACE = 3, GX_PASSCLR = 4 };

// Up to 11 the codes go in pairs, the even one a source's colour and the odd one its alpha: 8 is
// GX_CC_TEXC, 9 is GX_CC_TEXA.
enum GXTevColorArg : u32 {
    GX_CC_CPREV = 0,
    GX_CC_APREV = 1,
    GX_CC_C0 = 2,
    GX_CC_A0 = 3,
    GX_CC_C1 = 4,
    GX_CC_A1 = 5,
    GX_CC_C2 = 6,
    GX_CC_A2 = 7,
    GX_CC_TEXC = 8,
    GX_CC_TEXA = 9,
    GX_CC_RASC = 10,
    GX_CC_RASA = 11,
    GX_CC_ONE = 12,
    GX_CC_HALF = 13,
    GX_CC_KONST = 14,
    GX_CC_ZERO = 15,
};

// Numbered apart from the colour arguments: register A0 is 1 here but 3 as GX_CC_A0, so the two
// sets cannot be swapped.
enum GXTevAlphaArg : u32 {
    GX_CA_APREV = 0,
    GX_CA_A0 = 1,
    GX_CA_A1 = 2,
    GX_CA_A2 = 3,
    GX_CA_TEXA = 4,
    GX_CA_RASA = 5,
    GX_CA_KONST = 6,
    GX_CA_ZERO = 7,
};

// Bit 3 marks a comparison, and bit 0 then picks equality over greater-than. Codes 14 and 15
// compare per colour component in the colour combiner and alpha in the alpha combiner.
enum GXTevOp : u32 {
    GX_TEV_ADD = 0,
    GX_TEV_SUB = 1,
    GX_TEV_COMP_R8_GT = 8,
    GX_TEV_COMP_R8_EQ = 9,
    GX_TEV_COMP_GR16_GT = 10,
    GX_TEV_COMP_GR16_EQ = 11,
    GX_TEV_COMP_BGR24_GT = 12,
    GX_TEV_COMP_BGR24_EQ = 13,
    GX_TEV_COMP_RGB8_GT = 14,
    GX_TEV_COMP_RGB8_EQ = 15,
    GX_TEV_COMP_A8_GT = 14,
    GX_TEV_COMP_A8_EQ = 15,
};

enum GXTevBias : u32 { GX_TB_ZERO = 0, GX_TB_ADDHALF = 1, GX_TB_SUBHALF = 2 };
// Codes 0 to 2 are left shifts by the code; 3 breaks the pattern and halves.
enum GXTevScale : u32 { GX_CS_SCALE_1 = 0, GX_CS_SCALE_2 = 1, GX_CS_SCALE_4 = 2, GX_CS_DIVIDE_2 = 3 };
enum GXTevRegID : u32 { GX_TEVPREV = 0, GX_TEVREG0 = 1, GX_TEVREG1 = 2, GX_TEVREG2 = 3, GX_MAX_TEVREG };

enum GXTevSwapSel : u32 { GX_TEV_SWAP0 = 0, GX_TEV_SWAP1, GX_TEV_SWAP2, GX_TEV_SWAP3, GX_MAX_TEVSWAP };
enum GXTevColorChan : u32 { GX_CH_RED = 0, GX_CH_GREEN = 1, GX_CH_BLUE = 2, GX_CH_ALPHA = 3 };
enum GXTevKColorID : u32 { GX_KCOLOR0 = 0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3, GX_MAX_KCOLOR };

// Codes 0 to 7 are constants of (8 - code) / 8, so 3 gives 5/8. From 0x10 on, the code is 0x10 + 4
// * channel + register: blue of K2 is 0x10 + 8 + 2 = 0x1a.
enum GXTevKColorSel : u32 {
    GX_TEV_KCSEL_1 = 0x00,
    GX_TEV_KCSEL_7_8 = 0x01,
    GX_TEV_KCSEL_3_4 = 0x02,
    GX_TEV_KCSEL_5_8 = 0x03,
    GX_TEV_KCSEL_1_2 = 0x04,
    GX_TEV_KCSEL_3_8 = 0x05,
    GX_TEV_KCSEL_1_4 = 0x06,
    GX_TEV_KCSEL_1_8 = 0x07,
    GX_TEV_KCSEL_K0 = 0x0c,
    GX_TEV_KCSEL_K1 = 0x0d,
    GX_TEV_KCSEL_K2 = 0x0e,
    GX_TEV_KCSEL_K3 = 0x0f,
    GX_TEV_KCSEL_K0_R = 0x10,
    GX_TEV_KCSEL_K1_R = 0x11,
    GX_TEV_KCSEL_K2_R = 0x12,
    GX_TEV_KCSEL_K3_R = 0x13,
    GX_TEV_KCSEL_K0_G = 0x14,
    GX_TEV_KCSEL_K1_G = 0x15,
    GX_TEV_KCSEL_K2_G = 0x16,
    GX_TEV_KCSEL_K3_G = 0x17,
    GX_TEV_KCSEL_K0_B = 0x18,
    GX_TEV_KCSEL_K1_B = 0x19,
    GX_TEV_KCSEL_K2_B = 0x1a,
    GX_TEV_KCSEL_K3_B = 0x1b,
    GX_TEV_KCSEL_K0_A = 0x1c,
    GX_TEV_KCSEL_K1_A = 0x1d,
    GX_TEV_KCSEL_K2_A = 0x1e,
    GX_TEV_KCSEL_K3_A = 0x1f,
};

// Shares the colour selector's codes, but without 0x0c to 0x0f: those name a whole register, and
// alpha takes a single component.
enum GXTevKAlphaSel : u32 {
    GX_TEV_KASEL_1 = 0x00,
    GX_TEV_KASEL_7_8 = 0x01,
    GX_TEV_KASEL_3_4 = 0x02,
    GX_TEV_KASEL_5_8 = 0x03,
    GX_TEV_KASEL_1_2 = 0x04,
    GX_TEV_KASEL_3_8 = 0x05,
    GX_TEV_KASEL_1_4 = 0x06,
    GX_TEV_KASEL_1_8 = 0x07,
    GX_TEV_KASEL_K0_R = 0x10,
    GX_TEV_KASEL_K1_R = 0x11,
    GX_TEV_KASEL_K2_R = 0x12,
    GX_TEV_KASEL_K3_R = 0x13,
    GX_TEV_KASEL_K0_G = 0x14,
    GX_TEV_KASEL_K1_G = 0x15,
    GX_TEV_KASEL_K2_G = 0x16,
    GX_TEV_KASEL_K3_G = 0x17,
    GX_TEV_KASEL_K0_B = 0x18,
    GX_TEV_KASEL_K1_B = 0x19,
    GX_TEV_KASEL_K2_B = 0x1a,
    GX_TEV_KASEL_K3_B = 0x1b,
    GX_TEV_KASEL_K0_A = 0x1c,
    GX_TEV_KASEL_K1_A = 0x1d,
    GX_TEV_KASEL_K2_A = 0x1e,
    GX_TEV_KASEL_K3_A = 0x1f,
};

enum GXAlphaOp : u32 { GX_AOP_AND = 0, GX_AOP_OR = 1, GX_AOP_XOR = 2, GX_AOP_XNOR = 3 };

// The two bits stand for front and back faces, so GX_CULL_ALL is both together.
enum GXCullMode : u32 { GX_CULL_NONE = 0, GX_CULL_FRONT = 1, GX_CULL_BACK = 2, GX_CULL_ALL = 3 };

enum GXBlendMode : u32 { GX_BM_NONE = 0, GX_BM_BLEND = 1, GX_BM_LOGIC = 2, GX_BM_SUBTRACT = 3 };

// Flipping the low bit gives the complement of a factor: 4 is source alpha, 5 is one minus it.
enum GXBlendFactor : u32 {
    GX_BL_ZERO = 0,
    GX_BL_ONE = 1,
    GX_BL_SRCCLR = 2,
    GX_BL_INVSRCCLR = 3,
    GX_BL_SRCALPHA = 4,
    GX_BL_INVSRCALPHA = 5,
    GX_BL_DSTALPHA = 6,
    GX_BL_INVDSTALPHA = 7,
    // As a source factor, codes 2 and 3 name the destination colour.
    GX_BL_DSTCLR = 2,
    GX_BL_INVDSTCLR = 3,
};

// The code is the operation's truth table. Bits 0 to 3 give the result for source and destination
// bits 1 and 1, 1 and 0, 0 and 1, 0 and 0. XOR is true for the middle two, hence 2 + 4 = 6, and 15
// minus a code is the inverse operation.
enum GXLogicOp : u32 {
    GX_LO_CLEAR = 0,
    GX_LO_AND = 1,
    GX_LO_REVAND = 2,
    GX_LO_COPY = 3,
    GX_LO_INVAND = 4,
    GX_LO_NOOP = 5,
    GX_LO_XOR = 6,
    GX_LO_OR = 7,
    GX_LO_NOR = 8,
    GX_LO_EQUIV = 9,
    GX_LO_INV = 10,
    GX_LO_REVOR = 11,
    GX_LO_INVCOPY = 12,
    GX_LO_INVOR = 13,
    GX_LO_NAND = 14,
    GX_LO_SET = 15,
};

// Bit 3 tells orthographic from perspective and the low three bits give the curve: linear is 2 in
// perspective and 2 + 8 = 10 in orthographic.
enum GXFogType : u32 {
    GX_FOG_NONE = 0,
    GX_FOG_PERSP_LIN = 2,
    GX_FOG_PERSP_EXP = 4,
    GX_FOG_PERSP_EXP2 = 5,
    GX_FOG_PERSP_REVEXP = 6,
    GX_FOG_PERSP_REVEXP2 = 7,
    GX_FOG_ORTHO_LIN = 10,
    GX_FOG_ORTHO_EXP = 12,
    GX_FOG_ORTHO_EXP2 = 13,
    GX_FOG_ORTHO_REVEXP = 14,
    GX_FOG_ORTHO_REVEXP2 = 15,
    // Names without a projection are the perspective codes.
    GX_FOG_LIN = GX_FOG_PERSP_LIN,
    GX_FOG_EXP = GX_FOG_PERSP_EXP,
    GX_FOG_EXP2 = GX_FOG_PERSP_EXP2,
    GX_FOG_REVEXP = GX_FOG_PERSP_REVEXP,
    GX_FOG_REVEXP2 = GX_FOG_PERSP_REVEXP2,
};

// The built-in font archive, embedded whole from the file the build made
// (PIM2_FONT_ARCHIVE, a quoted path). Without it the image is empty: the
// tool that makes the font links that form.
    .section .rodata
    .balign 32
    .globl __FontArchive
    .type __FontArchive, @object
__FontArchive:
#ifdef PIM2_FONT_ARCHIVE
    .incbin PIM2_FONT_ARCHIVE
#endif
__FontArchiveEnd:
    .byte 0
    .balign 4
    .globl __FontArchiveSize
    .type __FontArchiveSize, @object
__FontArchiveSize:
    .long __FontArchiveEnd - __FontArchive
    .section .note.GNU-stack,"",@progbits

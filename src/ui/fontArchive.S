// The built-in font archive, embedded whole from the file the build made
// (PIM2_FONT_ARCHIVE, a quoted path) and padded with zeros to the image's
// fixed size. The storage is writable: once the font has been read, start-up
// hands it to the virtual memory as its page buffer. Without the path the
// archive is empty: the tool that makes the font links that form.
    .data
    .balign 32
    .globl __FontArchive
    .type __FontArchive, @object
    .size __FontArchive, 0xB1000
__FontArchive:
#ifdef PIM2_FONT_ARCHIVE
    .incbin PIM2_FONT_ARCHIVE
#endif
__FontArchiveEnd:
    .if (__FontArchiveEnd - __FontArchive) > 0xB1000
    .error "the built-in font archive is larger than its image"
    .endif
    .fill 0xB1000 - (__FontArchiveEnd - __FontArchive), 1, 0
    .section .rodata
    .balign 4
    .globl __FontArchiveSize
    .type __FontArchiveSize, @object
    .size __FontArchiveSize, 4
__FontArchiveSize:
    .long __FontArchiveEnd - __FontArchive
    .section .note.GNU-stack,"",@progbits

/* Memory layout of the TM4C123GH6PZ image: 256 KB flash at 0 with the vector table first, 32 KB SRAM.
 * The 512-byte stack sits at 0x200015A0 .. 0x200017A0 (the initial stack pointer in vector 0); the
 * variables start right above it, so a stack that overflows runs into unused RAM below, not into data. */
MEMORY
{
    FLASH (rx)  : ORIGIN = 0x00000000, LENGTH = 256K
    SRAM  (rwx) : ORIGIN = 0x20000000, LENGTH = 32K
}

__stack_size__ = 0x200;
__stack_top__ = 0x200017A0;
__stack_limit__ = __stack_top__ - __stack_size__;

ENTRY(ResetISR)

SECTIONS
{
    .text :
    {
        KEEP(*(.isr_vector))
        /* The addresses of the operations a caller may invoke: they keep those functions. */
        KEEP(*(.kept_operations))
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > FLASH

    .ARM.exidx :
    {
        *(.ARM.exidx* .gnu.linkonce.armexidx.*)
    } > FLASH

    .stack __stack_limit__ (NOLOAD) :
    {
        . = . + __stack_size__;
    } > SRAM

    .data __stack_top__ :
    {
        . = ALIGN(4);
        __data_start__ = .;
        *(.data .data.*)
        . = ALIGN(4);
        __data_end__ = .;
    } > SRAM AT > FLASH
    __data_load__ = LOADADDR(.data);

    .bss (NOLOAD) :
    {
        . = ALIGN(4);
        __bss_start__ = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end__ = .;
    } > SRAM

    /* The firmware has no static constructors: nothing would run them. */
    .init_array (NOLOAD) : { KEEP(*(.init_array*)) KEEP(*(.preinit_array*)) } > FLASH
}

ASSERT(SIZEOF(.init_array) == 0, "the firmware must not need static constructors")
/* Every variable starts at zero and constant tables belong in flash: initialised RAM means a table
 * that the compiler could not keep constant. */
ASSERT(SIZEOF(.data) == 0, "constant data landed in RAM")

ASSERT(g_pfnVectors == 0, "the vector table must sit at flash address 0")

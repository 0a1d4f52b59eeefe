#pragma once

// Two packed BCD digits to a plain number; a nibble above 9 enters the sum unchanged.
unsigned int bcd2bin(unsigned int BCD);

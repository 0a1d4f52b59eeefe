#include "firmware/base/bcd.hpp"

unsigned int bcd2bin(unsigned int BCD) {
    return (BCD >> 4) * 10u + (BCD & 0x0Fu);
}

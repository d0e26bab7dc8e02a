// Bytes written as lowercase hexadecimal digits, two per byte.
#pragma once
#include <cstddef>
#include <string>

namespace commun {

std::string en_hexadecimal(const unsigned char* octets, std::size_t n);

}  // namespace commun

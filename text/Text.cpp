/*
 * Turns numbers into decimal text, picks the Russian noun form for a count, and joins pieces into
 * one string.
 */
#include "Text.h"

#include <iterator>

namespace text {

void AppendDecimal(std::string& text, unsigned long value) {
    char digits[20];  // enough for 64 bits
    char* first = std::end(digits);
    // Digits are filled from the end, lowest first; the body runs at least once, so 0 gives "0".
    do {
        *--first = char('0' + value % 10);
        value /= 10;
    } while (value);
    text.append(first, std::end(digits));
}

std::string Count(unsigned long n, std::string_view one, std::string_view few, std::string_view many) {
    std::string text = Decimal(n);
    text += "\u00A0";
    const unsigned long tens = n % 100, units = n % 10;
    // Tested before the last digit: 11 and 112 end in 1 and 2 but take many.
    if (tens >= 11 && tens <= 14) return text += many;
    if (units == 1) return text += one;
    if (units >= 2 && units <= 4) return text += few;
    return text += many;
}

std::string Join(std::initializer_list<std::string_view> pieces) {
    size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (std::string_view piece : pieces) text += piece;
    return text;
}

}  // namespace text

#include "Text.h"

#include <iterator>

namespace text {

void AppendDecimal(std::string& text, unsigned long value) {
    char digits[20];  // enough for 64 bits
    char* first = std::end(digits);
    do {
        *--first = char('0' + value % 10);
        value /= 10;
    } while (value);
    text.append(first, std::end(digits));
}

}  // namespace text

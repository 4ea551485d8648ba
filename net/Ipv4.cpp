#include "Ipv4.h"

#include "Text.h"

namespace net {

std::string Dotted(const Ipv4& address) {
    std::string text;
    for (size_t i = 0; i < address.size(); ++i) {
        if (i) text += '.';
        text::AppendDecimal(text, address[i]);
    }
    return text;
}

}  // namespace net

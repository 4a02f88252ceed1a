// The group number in the browser's address, which the page and the user control.

#include "FuzzSupport.h"
#include "page/PageText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url = fuzz::bytesOf(data, size);
    const std::string number = groupNumberFromAddress(url);
    FUZZ_CHECK(!number.empty());
    FUZZ_CHECK(number.find_first_not_of("0123456789.") == std::string::npos);
    const std::size_t dot = number.find('.');
    FUZZ_CHECK(fuzz::countOf(number, '.') <= 1);
    if (dot != std::string::npos) {
        // A decimal part is written without its trailing zeros, and never empty.
        FUZZ_CHECK(dot > 0 && dot + 1 < number.size() && number.back() != '0');
    }
    // Written without leading zeros.
    FUZZ_CHECK(number[0] != '0' || number.size() == 1 || number[1] == '.');
    if (url.find("#gid=") == std::string_view::npos) {
        FUZZ_CHECK(number == "0");
    }
    return 0;
}

/*
 * Converts between UTF-8 and GBK with iconv, one stretch of input at a time, and puts one "?"
 * where iconv stops on input it cannot convert. Both directions share one loop and differ in the
 * thread's converter and in how much input a failure skips: a whole UTF-8 sequence, or a single
 * GBK byte.
 */
#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/CodePage936.h"
#include "platform/Utf8Text.h"

namespace {

// The value iconv_open answers a failure with.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != kNoConverter) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Opening a converter loads a gconv module, so each thread keeps its pair for the whole run.
iconv_t gbkConverter() {
    thread_local const Converter converter("GBK", "UTF-8");
    return converter.get();
}

iconv_t utf8Converter() {
    thread_local const Converter converter("UTF-8", "GBK");
    return converter.get();
}

std::size_t singleByte(std::string_view) {
    return 1;
}

std::string convert(iconv_t cd, std::string_view input,
                    std::size_t (*unitLength)(std::string_view)) {
    std::string out;
    out.reserve(input.size() + input.size() / 2);
    if (cd == kNoConverter) {
        // Without the gconv module only ASCII, which both encodings share, can be carried over.
        for (std::size_t i = 0; i < input.size();) {
            const auto c = static_cast<unsigned char>(input[i]);
            out += c < 0x80 ? input[i] : '?';
            i += c < 0x80 ? 1 : std::min(unitLength(input.substr(i)), input.size() - i);
        }
        return out;
    }
    // The converter is reused between calls, so any state left from an earlier text is cleared
    // first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // What was converted before a stop is kept, whatever the reason for the stop. A full
        // buffer (E2BIG) only needs another round, since iconv has moved in and inLeft past the
        // input it used.
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // The limit keeps inLeft from wrapping below zero should a unit's length exceed what is
        // left.
        const std::size_t skip = std::min(unitLength({in, inLeft}), inLeft);
        out += '?';
        in += skip;
        inLeft -= skip;
    }
    return out;
}

}  // namespace

std::string gbkFromUtf8(std::string_view utf8) {
    return convert(gbkConverter(), utf8, utf8SequenceLength);
}

std::string utf8FromGbk(std::string_view gbk) {
    return convert(utf8Converter(), gbk, singleByte);
}

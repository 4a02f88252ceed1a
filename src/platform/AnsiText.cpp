#include "platform/AnsiText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>

#include <iconv.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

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
iconv_t gbkFromUtf8() {
    thread_local const Converter converter("GBK", "UTF-8");
    return converter.get();
}

iconv_t utf8FromGbk() {
    thread_local const Converter converter("UTF-8", "GBK");
    return converter.get();
}

// Length of the well-formed UTF-8 sequence at the start of s, or 1 for a byte that begins none,
// so that a character GBK lacks becomes one "?" and each stray byte its own.
std::size_t utf8UnitLength(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 1;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead == 0xE0) {
        length = 3;
        low = 0xA0;
    } else if (lead == 0xED) {
        length = 3;
        high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        length = 3;
    } else if (lead == 0xF0) {
        length = 4;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        length = 4;
    } else if (lead == 0xF4) {
        length = 4;
        high = 0x8F;
    } else {
        return 1;
    }
    if (s.size() < length || byte(1) < low || byte(1) > high) {
        return 1;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 1;
        }
    }
    return length;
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
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        const std::size_t skip = std::min(unitLength({in, inLeft}), inLeft);
        out += '?';
        in += skip;
        inLeft -= skip;
    }
    return out;
}

#ifdef _WIN32
using Handle = int;
const Handle kNoHandle = -1;

bool writeAll(Handle handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int written = _write(handle, bytes.data(), chunk);
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool syncAndClose(Handle handle) {
    const bool synced = _commit(handle) == 0;
    return _close(handle) == 0 && synced;
}

void syncFolder(const fs::path&) {}
#else
using Handle = int;
const Handle kNoHandle = -1;

bool writeAll(Handle handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(handle, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool syncAndClose(Handle handle) {
    const bool synced = ::fsync(handle) == 0;
    return ::close(handle) == 0 && synced;
}

void closeQuietly(Handle handle) {
    ::close(handle);
}

// The rename itself is only durable once the folder's entry list reaches the disk.
void syncFolder(const fs::path& folder) {
    const Handle handle =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle != kNoHandle) {
        ::fsync(handle);
        ::close(handle);
    }
}

// The same limit the kernel puts on a chain of links, so that a loop ends.
constexpr int kMaxLinkHops = 40;

struct Target {
    fs::path path;
    std::optional<struct stat> status;
};

// Follows the last name of path through links until a file, or nothing, stands there.
std::optional<Target> findTarget(const fs::path& path) {
    Target target{path, std::nullopt};
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (::lstat(target.path.c_str(), &status) != 0) {
            return errno == ENOENT ? std::optional(target) : std::nullopt;
        }
        if (!S_ISLNK(status.st_mode)) {
            target.status = status;
            return target;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(target.path, ec);
        if (ec || hops == kMaxLinkHops) {
            return std::nullopt;
        }
        target.path = next.is_absolute() ? next : target.path.parent_path() / next;
    }
}

// Errors that say the folder forbids a new entry, while the file in it may still be writable.
bool deniedByFolder(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Only root, or an owner handing the file to another of its groups, can restore the old owner;
// the mode is set afterwards because a change of owner clears the set-id bits.
bool takeOverOwnerAndMode(Handle handle, const struct stat& old) {
    struct stat now {};
    if (::fstat(handle, &now) != 0) {
        return false;
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(handle, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    return ::fchmod(handle, old.st_mode & 07777) == 0;
}

bool overwriteAndClose(Handle handle, std::string_view bytes) {
    const bool written =
        writeAll(handle, bytes) && ::ftruncate(handle, static_cast<off_t>(bytes.size())) == 0;
    return syncAndClose(handle) && written;
}
#endif

std::string randomToken() {
    static const char kDigits[] = "0123456789abcdef";
    std::random_device source;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        auto value = source();
        for (int j = 0; j < 4; ++j, value >>= 4) {
            token += kDigits[value & 0xF];
        }
    }
    return token;
}

struct FreshFile {
    fs::path path;
    Handle handle = kNoHandle;
};

// A new file under an unused name in folder; errno says why when none could be made.
FreshFile createFresh(const fs::path& folder, fs::perms mode, const FileOpener& opener) {
    FreshFile fresh;
    for (int attempt = 0; attempt < 8; ++attempt) {
        fresh.path = folder / pathFromUtf8("~orvanta-" + randomToken() + ".tmp");
        fresh.handle = opener.createNew(fresh.path, mode);
        if (fresh.handle != kNoHandle || errno != EEXIST) {
            break;
        }
    }
    return fresh;
}

}  // namespace

namespace {

// glibc's iconv drops the tag characters U+E0000 to U+E007F (flag emoji are spelt with them)
// without an error, so they are made "?" beforehand, as every other character GBK lacks.
std::string withTagCharactersMarked(std::string_view utf8) {
    std::string marked;
    marked.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[i + k]); };
        if (i + 3 < utf8.size() && byte(0) == 0xF3 && byte(1) == 0xA0 &&
            (byte(2) == 0x80 || byte(2) == 0x81) && byte(3) >= 0x80 && byte(3) <= 0xBF) {
            marked += '?';
            i += 3;
        } else {
            marked += utf8[i];
        }
    }
    return marked;
}

}  // namespace

std::string encodeAnsi(std::string_view utf8) {
    if (utf8.find("\xF3\xA0") != std::string_view::npos) {
        return convert(gbkFromUtf8(), withTagCharactersMarked(utf8), utf8UnitLength);
    }
    return convert(gbkFromUtf8(), utf8, utf8UnitLength);
}

std::string decodeAnsi(std::string_view ansi) {
    return convert(utf8FromGbk(), ansi, singleByte);
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

fs::path pathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return fs::path(std::string(utf8));
#endif
}

std::string utf8FromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::optional<std::string> readFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return std::nullopt;
    }
    std::string bytes;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!ec) {
        bytes.reserve(static_cast<std::size_t>(size));
    }
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> readAnsiFile(const fs::path& path) {
    const std::optional<std::string> bytes = readFileBytes(path);
    if (!bytes) {
        return std::nullopt;
    }
    return decodeAnsi(*bytes);
}

bool writeAnsiFile(const fs::path& path, std::string_view utf8) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        return false;
    }
    const std::string bytes = encodeAnsi(utf8);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

#ifdef _WIN32
int FileOpener::createNew(const fs::path& path, fs::perms) const {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

int FileOpener::openForWriting(const fs::path& path) const {
    return _wopen(path.c_str(), _O_WRONLY | _O_BINARY);
}

bool replaceFileBytes(const fs::path& path, std::string_view bytes, const FileOpener& opener) {
    if (!path.has_filename()) {
        return false;
    }
    const fs::path folder = path.parent_path();
    const FreshFile fresh =
        createFresh(folder, fs::perms::owner_read | fs::perms::owner_write, opener);
    if (fresh.handle == kNoHandle) {
        return false;
    }
    const bool written = writeAll(fresh.handle, bytes);
    std::error_code ec;
    if (!syncAndClose(fresh.handle) || !written) {
        fs::remove(fresh.path, ec);
        return false;
    }
    fs::rename(fresh.path, path, ec);
    if (ec) {
        fs::remove(fresh.path, ec);
        return false;
    }
    return true;
}
#else
int FileOpener::createNew(const fs::path& path, fs::perms mode) const {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
}

int FileOpener::openForWriting(const fs::path& path) const {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

bool replaceFileBytes(const fs::path& path, std::string_view bytes, const FileOpener& opener) {
    if (!path.has_filename()) {
        return false;
    }
    const std::optional<Target> target = findTarget(path);
    if (!target || !target->path.has_filename()) {
        return false;
    }
    const fs::path folder = target->path.parent_path();
    if (!target->status) {
        const FreshFile fresh = createFresh(folder, static_cast<fs::perms>(0666), opener);
        if (fresh.handle == kNoHandle) {
            return false;
        }
        std::error_code ec;
        if (!overwriteAndClose(fresh.handle, bytes) ||
            ::rename(fresh.path.c_str(), target->path.c_str()) != 0) {
            fs::remove(fresh.path, ec);
            return false;
        }
        syncFolder(folder);
        return true;
    }
    const struct stat& old = *target->status;
    if (!S_ISREG(old.st_mode)) {
        return false;
    }
    // Opened before anything else, so that a file its owner made read-only is never replaced,
    // and kept open for writing in place wherever the rename cannot serve.
    const Handle inPlace = opener.openForWriting(target->path);
    if (inPlace == kNoHandle) {
        return false;
    }
    // Every other name of a hard-linked file would keep the old content after a rename.
    if (old.st_nlink > 1) {
        return overwriteAndClose(inPlace, bytes);
    }
    const FreshFile fresh = createFresh(folder, static_cast<fs::perms>(old.st_mode & 0777), opener);
    if (fresh.handle == kNoHandle) {
        if (deniedByFolder(errno)) {
            return overwriteAndClose(inPlace, bytes);
        }
        closeQuietly(inPlace);
        return false;
    }
    std::error_code ec;
    if (!takeOverOwnerAndMode(fresh.handle, old)) {
        closeQuietly(fresh.handle);
        fs::remove(fresh.path, ec);
        return overwriteAndClose(inPlace, bytes);
    }
    if (!overwriteAndClose(fresh.handle, bytes)) {
        fs::remove(fresh.path, ec);
        closeQuietly(inPlace);
        return false;
    }
    if (::rename(fresh.path.c_str(), target->path.c_str()) != 0) {
        const int error = errno;
        fs::remove(fresh.path, ec);
        if (deniedByFolder(error)) {
            return overwriteAndClose(inPlace, bytes);
        }
        closeQuietly(inPlace);
        return false;
    }
    closeQuietly(inPlace);
    syncFolder(folder);
    return true;
}
#endif

namespace {

// Read on the file tools' writing thread too.
std::atomic<const FileOpener*> chosenOpener{nullptr};

}  // namespace

void setFileOpener(const FileOpener* opener) {
    chosenOpener.store(opener);
}

bool replaceFileBytes(const fs::path& path, std::string_view bytes) {
    if (const FileOpener* opener = chosenOpener.load()) {
        return replaceFileBytes(path, bytes, *opener);
    }
    return replaceFileBytes(path, bytes, FileOpener());
}

bool replaceAnsiFileAtomically(const fs::path& path, std::string_view utf8) {
    return replaceFileBytes(path, encodeAnsi(utf8));
}

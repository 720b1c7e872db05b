// utf16le IN OUT: converts a UTF-8 text file into UTF-16 little-endian with a
// byte-order mark and CR LF line ends (the form of the language tables). A CR
// already before an LF is kept once. Bad UTF-8 or characters outside the
// 16-bit range stop with a message naming the line.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: utf16le IN OUT\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "utf16le: cannot read '%s'\n", argv[1]);
        return 1;
    }
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::vector<unsigned short> out{0xFEFF};
    int line = 1;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = (unsigned char)s[i];
        unsigned code;
        int extra;
        if (c < 0x80) {
            code = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1Fu;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0Fu;
            extra = 2;
        } else {
            std::fprintf(stderr, "utf16le: %s(%i): not a 16-bit UTF-8 character\n", argv[1], line);
            return 1;
        }
        if (i + size_t(extra) >= s.size() + (extra == 0 ? 1u : 0u)) {
            std::fprintf(stderr, "utf16le: %s(%i): cut UTF-8 character\n", argv[1], line);
            return 1;
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = (unsigned char)s[i + size_t(k)];
            if ((d & 0xC0) != 0x80) {
                std::fprintf(stderr, "utf16le: %s(%i): bad UTF-8 sequence\n", argv[1], line);
                return 1;
            }
            code = code << 6 | (d & 0x3Fu);
        }
        i += size_t(extra) + 1;
        if (code == '\r' && i < s.size() && s[i] == '\n')
            continue;
        if (code == '\n') {
            out.push_back('\r');
            ++line;
        }
        out.push_back((unsigned short)code);
    }

    std::ofstream dst(argv[2], std::ios::binary | std::ios::trunc);
    for (unsigned short w : out) {
        const char b[2] = {char(w & 0xFF), char(w >> 8)};
        dst.write(b, 2);
    }
    dst.close();
    if (!dst) {
        std::fprintf(stderr, "utf16le: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}

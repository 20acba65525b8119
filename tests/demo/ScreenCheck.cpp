// Checks screenshots of the real window (X window dumps, as xwd writes them)
// against the headless snapshot and against expected colours.
//   ScreenCheck same WINDOW.xwd SNAPSHOT.png     exit 0 when every pixel is equal
//   ScreenCheck colour WINDOW.xwd X Y RRGGBB      exit 0 when the pixel has that colour
//   ScreenCheck png WINDOW.xwd OUT.png             the dump as a picture, to look at

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/Png.h"

using namespace platform;

namespace {

// Reads four bytes, most significant first, so 00 00 01 7A gives 378. Each char goes through
// uint8_t because a signed char above 7F would otherwise spread its sign over the higher bits. At
// + 3 must lie inside D.
uint32_t Big32(const std::string& D, size_t At) {
    return (uint32_t(uint8_t(D[At])) << 24) | (uint32_t(uint8_t(D[At + 1])) << 16) | (uint32_t(uint8_t(D[At + 2])) << 8) |
           uint8_t(D[At + 3]);
}

bool ReadXwd(const std::string& Path, TSurface& Out, std::string& Error) {
    std::ifstream In(Path, std::ios::binary);
    std::string D((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // The header fields read below end at byte 79, so this check must come before them.
    if (D.size() < 100) {
        Error = Path + ": not a window dump";
        return false;
    }
    uint32_t HeaderSize = Big32(D, 0), Width = Big32(D, 16), Height = Big32(D, 20), ByteOrder = Big32(D, 28),
             Bits = Big32(D, 44), Stride = Big32(D, 48), RedMask = Big32(D, 56), Colours = Big32(D, 76);
    // The size limit also keeps a damaged header from asking for a huge surface.
    if (Bits != 32 || Width > 10000 || Height > 10000) {
        Error = Path + ": only 32-bit window dumps are read";
        return false;
    }
    // The pixels come after the header and a colour map of 12 bytes an entry. The size_t factors
    // keep this and the length check below from wrapping at 32 bits.
    size_t Data = HeaderSize + size_t{Colours} * 12;
    if (D.size() < Data + size_t{Stride} * Height) {
        Error = Path + ": the dump is cut short";
        return false;
    }
    Out.Resize(int32_t(Width), int32_t(Height));
    for (uint32_t Y = 0; Y < Height; ++Y)
        for (uint32_t X = 0; X < Width; ++X) {
            // Rows start Stride bytes apart, which can be more than Width * 4 when rows are
            // padded.
            const uint8_t* P = reinterpret_cast<const uint8_t*>(D.data() + Data + size_t{Y} * Stride + X * 4);
            // Byte order 0 means least significant first: 33 22 11 00 becomes 0x00112233. The byte
            // that moves up 24 bits is cast first, so that it does not shift into the sign bit of
            // an int.
            uint32_t V = ByteOrder == 0 ? (P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24)
                                        : (uint32_t(P[0]) << 24 | P[1] << 16 | P[2] << 8 | P[3]);
            // With red in the high position the value is already RRGGBB once the top byte is
            // dropped. Any other mask is taken as red lowest, and red and blue are swapped:
            // 0x00332211 becomes 0x112233.
            uint32_t RGB = RedMask == 0xFF0000 ? (V & 0xFFFFFF)
                                                : ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF);
            Out.SetPixel(int32_t(X), int32_t(Y), RGB);
        }
    return true;
}

} // namespace

// The status tells scripts what happened: 0 for success, 1 for a difference or a picture that
// could not be saved, 2 for an unreadable dump or arguments that fit no mode.
int main(int argc, char** argv) {
    std::string Error;
    TSurface Window;
    if (argc == 4 && std::string(argv[1]) == "same") {
        if (!ReadXwd(argv[2], Window, Error)) {
            std::cerr << Error << '\n';
            return 2;
        }
        TSurface Snap = LoadPng(argv[3]);
        // Sizes are compared first, because the loop below reads both surfaces with the snapshot's
        // bounds.
        if (Window.Width() != Snap.Width() || Window.Height() != Snap.Height()) {
            std::cerr << "sizes differ: window " << Window.Width() << "x" << Window.Height() << ", snapshot "
                      << Snap.Width() << "x" << Snap.Height() << '\n';
            return 1;
        }
        // Counts all differing pixels instead of stopping at the first, so the message shows how
        // large the difference is.
        int Differ = 0;
        for (int32_t Y = 0; Y < Snap.Height(); ++Y)
            for (int32_t X = 0; X < Snap.Width(); ++X)
                if (Window.Pixel(X, Y) != Snap.Pixel(X, Y)) ++Differ;
        if (Differ) {
            std::cerr << Differ << " pixels differ between the window and the headless snapshot\n";
            return 1;
        }
        return 0;
    }
    if (argc == 6 && std::string(argv[1]) == "colour") {
        if (!ReadXwd(argv[2], Window, Error)) {
            std::cerr << Error << '\n';
            return 2;
        }
        int32_t X = std::stoi(argv[3]), Y = std::stoi(argv[4]);
        // Read as hexadecimal, so "FF0000" equals the 0xRRGGBB value that ReadXwd stores for pure
        // red.
        uint32_t Want = uint32_t(std::stoul(argv[5], nullptr, 16));
        uint32_t Got = Window.Pixel(X, Y);
        if (Got != Want) {
            std::fprintf(stderr, "pixel (%d, %d) is %06X, not %06X\n", X, Y, Got, Want);
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "png") {
        if (!ReadXwd(argv[2], Window, Error)) {
            std::cerr << Error << '\n';
            return 2;
        }
        try {
            SavePng(Window, argv[3]);
        } catch (const std::exception& E) {
            std::cerr << argv[3] << ": " << E.what() << '\n';
            return 1;
        }
        return 0;
    }
    std::cerr << "usage: ScreenCheck same WINDOW.xwd SNAPSHOT.png | colour WINDOW.xwd X Y RRGGBB | png WINDOW.xwd OUT.png\n";
    return 2;
}

/*
 * Converts surfaces to PNG bytes and files, and PNG files back to surfaces. Writing goes through
 * libpng's row interface into a string in memory, which SavePng then hands to the file writer;
 * reading uses libpng's simplified image interface. Both directions use three bytes per pixel, in
 * the order red, green, blue.
 */
#include <png.h>

#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/Graphics/Png.h"
#include "platform/Stream/File.h"

namespace platform {

namespace {
void AppendData(png_structp Png, png_bytep Data, png_size_t Length) {
    static_cast<std::string*>(png_get_io_ptr(Png))->append(reinterpret_cast<const char*>(Data), Length);
}
// Passed explicitly because, given a null flush function, libpng installs its own, which would
// treat the string as a FILE.
void NoFlush(png_structp) {}
} // namespace

std::string EncodePng(const TSurface& Surface) {
    if (Surface.Width() <= 0 || Surface.Height() <= 0)
        throw Exception("the picture is empty (" + std::to_string(Surface.Width()) + " x " + std::to_string(Surface.Height()) +
                        " pixels); a PNG needs at least one pixel");
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
    if (!Png || !Info) {
        png_destroy_write_struct(&Png, &Info);
        throw Exception("out of memory for the picture");
    }
    // Both objects are built before setjmp, so a jump back skips no constructor and the throw
    // below still destroys them.
    std::string Out;
    std::vector<uint8_t> Row(static_cast<size_t>(Surface.Width()) * 3);
    // With no error handler given, libpng reports a failure by jumping back here with a nonzero
    // result, so this must precede the writing calls.
    if (setjmp(png_jmpbuf(Png))) {
        png_destroy_write_struct(&Png, &Info);
        throw Exception("the picture could not be encoded");
    }
    png_set_write_fn(Png, &Out, AppendData, NoFlush);
    png_set_IHDR(Png, Info, static_cast<png_uint_32>(Surface.Width()), static_cast<png_uint_32>(Surface.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    for (int32_t Y = 0; Y < Surface.Height(); ++Y) {
        for (int32_t X = 0; X < Surface.Width(); ++X) {
            uint32_t P = Surface.Pixel(X, Y);
            // A pixel of 0x00336699 becomes the bytes 33, 66, 99 in hexadecimal.
            Row[3 * X] = static_cast<uint8_t>(P >> 16);
            Row[3 * X + 1] = static_cast<uint8_t>(P >> 8);
            Row[3 * X + 2] = static_cast<uint8_t>(P);
        }
        png_write_row(Png, Row.data());
    }
    png_write_end(Png, nullptr);
    png_destroy_write_struct(&Png, &Info);
    return Out;
}

void SavePng(const TSurface& Surface, const std::string& Path) {
    std::string Data;
    try {
        // The whole picture is encoded before Path is touched, so an encoding failure leaves an
        // existing file as it was.
        Data = EncodePng(Surface);
    } catch (const Exception& E) {
        throw Exception("Cannot write the picture " + Excerpt(Path, 200) + ": " + E.Message());
    }
    WriteFileReplacing(Path, Data);
}

TSurface LoadPng(const std::string& Path) {
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&Image, Path.c_str()))
        throw Exception("Cannot read the picture " + Path + ": " + Image.message);
    // Must be set between the two read calls: it selects the conversion and also determines
    // PNG_IMAGE_SIZE.
    Image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> Buffer(PNG_IMAGE_SIZE(Image));
    if (!png_image_finish_read(&Image, nullptr, Buffer.data(), 0, nullptr)) {
        std::string Message = Image.message;
        png_image_free(&Image);
        throw Exception("Cannot read the picture " + Path + ": " + Message);
    }
    TSurface S(static_cast<int32_t>(Image.width), static_cast<int32_t>(Image.height));
    for (int32_t Y = 0; Y < S.Height(); ++Y)
        for (int32_t X = 0; X < S.Width(); ++X) {
            // Rows are packed without padding: in a picture 4 pixels wide, pixel (1, 2) starts at
            // (2 * 4 + 1) * 3 = 27.
            const uint8_t* P = &Buffer[(static_cast<size_t>(Y) * S.Width() + X) * 3];
            S.SetPixel(X, Y, (uint32_t{P[0]} << 16) | (uint32_t{P[1]} << 8) | P[2]);
        }
    return S;
}

} // namespace platform

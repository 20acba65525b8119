/*
 * Turns a font description into a face that measures text and renders characters. FaceFor hands
 * the font to one shared library object, which tries its last answer, then its map, and only then
 * asks fontconfig for a file that FreeType opens. When the match is an unrelated family, the
 * default face serves under the requested name. Faces render characters on demand and keep them,
 * and the library owns the faces until the program ends, so references handed out stay valid until
 * then.
 */
#include "platform/Graphics/FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H


#include <algorithm>
#include <cerrno>
#include <iostream>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Exception.h"

namespace platform {

const char* const DefaultFontName = "Liberation Sans";

int32_t TFontFace::TextWidth(std::string_view Text) {
    int32_t W = 0;
    for (size_t I = 0; I < Text.size();) W += Glyph(NextCodePoint(Text, I)).Advance;
    return W;
}

namespace {

class TFreeTypeFace : public TFontFace {
public:
    // Takes over Face, which the destructor closes. A width of 0 tells FreeType to use the height
    // for both.
    TFreeTypeFace(FT_Face Face, int32_t PixelSize) : FFace(Face) {
        FT_Set_Pixel_Sizes(FFace, 0, static_cast<FT_UInt>(PixelSize));
        // FreeType gives these metrics in 64ths of a pixel, and adding 63 rounds up so that no row
        // is lost: 640 gives 10, 641 gives 11. The descender is negative below the baseline, hence
        // the sign change.
        FAscent = static_cast<int32_t>((FFace->size->metrics.ascender + 63) >> 6);
        FDescent = static_cast<int32_t>((-FFace->size->metrics.descender + 63) >> 6);
    }
    ~TFreeTypeFace() override { FT_Done_Face(FFace); }
    int32_t Ascent() const override { return FAscent; }
    int32_t Descent() const override { return FDescent; }

    const TGlyph& Glyph(char32_t Code) override {
        auto Found = FGlyphs.find(Code);
        if (Found != FGlyphs.end()) return Found->second;
        // The entry is made before loading, so a character that fails to load stays cached as an
        // empty glyph with no advance and is not tried again. References into an unordered_map
        // survive its growth, so glyphs returned earlier remain valid.
        TGlyph& G = FGlyphs[Code];
        if (FT_Load_Char(FFace, Code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return G;
        FT_GlyphSlot Slot = FFace->glyph;
        G.Left = Slot->bitmap_left;
        G.Top = Slot->bitmap_top;
        G.Width = static_cast<int32_t>(Slot->bitmap.width);
        G.Height = static_cast<int32_t>(Slot->bitmap.rows);
        // Rounded to the nearest pixel: 415 / 64 becomes 6, 416 / 64 becomes 7.
        G.Advance = static_cast<int32_t>((Slot->advance.x + 32) >> 6);
        G.Coverage.resize(static_cast<size_t>(G.Width) * G.Height);
        // The slot is overwritten by the next load, so the coverage is copied out. Rows are
        // addressed by pitch, which may differ from the width because of padding.
        for (int32_t Y = 0; Y < G.Height; ++Y)
            for (int32_t X = 0; X < G.Width; ++X)
                G.Coverage[static_cast<size_t>(Y) * G.Width + X] = Slot->bitmap.buffer[Y * Slot->bitmap.pitch + X];
        return G;
    }

private:
    FT_Face FFace;
    int32_t FAscent = 0;
    int32_t FDescent = 0;
    std::unordered_map<char32_t, TGlyph> FGlyphs;
};

// A face that is another's under a second name (a stand-in for a missing one).
class TStandInFace : public TFontFace {
public:
    explicit TStandInFace(TFontFace& Face) : FFace(Face) {}
    int32_t Ascent() const override { return FFace.Ascent(); }
    int32_t Descent() const override { return FFace.Descent(); }
    const TGlyph& Glyph(char32_t Code) override { return FFace.Glyph(Code); }

private:
    // Not owned: the face it points to sits in the same library's map under its own key.
    TFontFace& FFace;
};

class TFontLibrary {
public:
    TFontLibrary() {
        if (FT_Init_FreeType(&FLibrary) != 0) throw Exception("The font library FreeType could not be started");
        if (!FcInit()) throw Exception("The font configuration (fontconfig) could not be loaded");
    }
    ~TFontLibrary() {
        // Faces must go first, since their destructors call FT_Done_Face, which needs the FreeType
        // library still open.
        FFaces.clear();
        FT_Done_FreeType(FLibrary);
        FcFini();
    }

    TFontFace& Face(const TFont& Font) {
        bool Bold = Font.Style().Contains(fsBold);
        bool Italic = Font.Style().Contains(fsItalic);
        // Drawing asks for the same font many times in a row.
        if (FLast && FLastHeight == Font.Height() && FLastBold == Bold && FLastItalic == Italic && FLastName == Font.Name())
            return *FLast;
        // Only what changes the glyphs is in the key. Fonts differing in colour, underline,
        // strike-out or charset share one face.
        auto Key = std::make_tuple(Font.Name(), Font.Height(), Bold, Italic);
        auto Found = FFaces.find(Key);
        if (Found != FFaces.end()) return Remember(Font, Bold, Italic, *Found->second);

        std::string Name = Font.Name().empty() ? DefaultFontName : Font.Name();
        std::string What = "'" + Name + "'" + (Bold ? " bold" : "") + (Italic ? " italic" : "");
        FcPattern* Pattern = FcPatternCreate();
        FcPatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Name.c_str()));
        FcPatternAddInteger(Pattern, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(Pattern, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(Pattern, FC_SCALABLE, FcTrue);
        // Adds the families that the configuration's rules name as substitutes. This and the
        // default substitution must both run before FcFontMatch.
        FcConfigSubstitute(nullptr, Pattern, FcMatchPattern);
        FcDefaultSubstitute(Pattern);
        // The families that stand for the one asked for (itself and its
        // metric-compatible aliases) are bound strongly; the long tail of
        // weakly bound fallbacks is not the font that was asked for.
        std::vector<std::string> Accepted;
        // The match for a generic name carries a real family's name, so comparing the two would
        // reject it.
        bool Generic = Name == "sans-serif" || Name == "serif" || Name == "monospace";
        FcValue Value;
        FcValueBinding Binding;
        for (int I = 0; FcPatternGetWithBinding(Pattern, FC_FAMILY, I, &Value, &Binding) == FcResultMatch; ++I)
            if (Value.type == FcTypeString && (I == 0 || Binding == FcValueBindingStrong))
                Accepted.emplace_back(reinterpret_cast<const char*>(Value.u.s));
        FcResult Result = FcResultNoMatch;
        FcPattern* Match = FcFontMatch(nullptr, Pattern, &Result);
        FcPatternDestroy(Pattern);
        FcChar8* File = nullptr;
        int Index = 0;
        FcChar8* MatchedFamily = nullptr;
        bool Fits = Match && FcPatternGetString(Match, FC_FILE, 0, &File) == FcResultMatch &&
                    FcPatternGetString(Match, FC_FAMILY, 0, &MatchedFamily) == FcResultMatch;
        // FcFontMatch returns the nearest font it has, even an unrelated one, so getting a match
        // does not yet mean the requested family was found.
        if (Fits && !Generic) {
            std::string F = reinterpret_cast<const char*>(MatchedFamily);
            Fits = std::any_of(Accepted.begin(), Accepted.end(),
                               [&](const std::string& A) { return SameText(A, F); });
        }
        if (!Fits) {
            if (Match) FcPatternDestroy(Match);
            // Ends the recursion below: the nested call asks for the default name, and if that
            // also fails it raises here.
            if (SameText(Name, DefaultFontName))
                throw Exception("No font face found for " + What +
                                " (neither the face nor a metric-compatible one is installed; install fonts-liberation)");
            // Forms written elsewhere name faces this machine may not have
            // (Tahoma, MS Sans Serif, Segoe UI): the default face stands in,
            // at the size and style asked for, and it is said once per name.
            TFont Stand;
            Stand.Assign(Font);
            Stand.SetName(DefaultFontName);
            TFontFace& Face = this->Face(Stand);
            if (FSaidMissing.insert(Name).second)
                std::cerr << program_invocation_short_name << ": the font '" << Name << "' is not installed; '"
                          << DefaultFontName << "' stands in for it\n";
            // Stored under the requested key, so the next request skips fontconfig. This call
            // returns the default face itself and later ones may return the wrapper, but both give
            // the same glyphs.
            FFaces.emplace(Key, std::make_unique<TStandInFace>(Face));
            return Remember(Font, Bold, Italic, Face);
        }
        FcPatternGetInteger(Match, FC_INDEX, 0, &Index);
        // File points into Match, so the path is copied before Match is destroyed.
        std::string Path = reinterpret_cast<const char*>(File);
        FcPatternDestroy(Match);
        FT_Face Face = nullptr;
        if (FT_New_Face(FLibrary, Path.c_str(), Index, &Face) != 0)
            throw Exception("The font face for " + What + " could not be loaded from " + Path);
        // A negative height is the character height without internal leading
        // (the em size), a positive one the whole cell.
        int32_t Pixels = Font.Height() < 0 ? -Font.Height() : Font.Height();
        // Scales the cell height down to the em size FreeType expects. With 2048 units per em,
        // ascender 1854 and descender -434, a height of 16 gives 16 * 2048 / 2288 = 14 pixels.
        if (Font.Height() > 0 && Face->units_per_EM)
            Pixels = static_cast<int32_t>(static_cast<int64_t>(Font.Height()) * Face->units_per_EM /
                                          (Face->ascender - Face->descender));
        // Reached by a zero height, or a positive one so small that the scaling gives 0.
        if (Pixels <= 0) Pixels = 11;
        auto Made = std::make_unique<TFreeTypeFace>(Face, Pixels);
        TFontFace& Ref = *Made;
        FFaces.emplace(Key, std::move(Made));
        return Remember(Font, Bold, Italic, Ref);
    }

private:
    TFontFace& Remember(const TFont& Font, bool Bold, bool Italic, TFontFace& Face) {
        FLast = &Face;
        FLastName = Font.Name();
        FLastHeight = Font.Height();
        FLastBold = Bold;
        FLastItalic = Italic;
        return Face;
    }

    // Null until the first request. It may point into FFaces because entries are not removed
    // before the destructor.
    TFontFace* FLast = nullptr;
    std::string FLastName;
    int32_t FLastHeight = 0;
    bool FLastBold = false, FLastItalic = false;
    FT_Library FLibrary = nullptr;
    std::map<std::tuple<std::string, int32_t, bool, bool>, std::unique_ptr<TFontFace>> FFaces;
    std::set<std::string> FSaidMissing;
};

} // namespace

TFontFace& FaceFor(const TFont& Font) {
    // Built on the first call; if its constructor throws, the next call tries again.
    static TFontLibrary Library;
    return Library.Face(Font);
}

} // namespace platform

/*
 * Joins ImGui to the SDL renderer. FontTexture uploads the glyph atlas and gives ImGui its texture
 * id, which the draw commands later hand back to RenderDrawData, so it has to run before text is
 * drawn. SaveWindowPicture reads the rendered pixels back into a surface and writes it as a PNG.
 */
#include "SdlDraw.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include "platform/Exception.h"
#include "platform/Graphics/Png.h"
#include "platform/Graphics/Surface.h"

namespace designer {

using namespace platform;

// ImGui's SDL renderer backend does this, but Debian's ImGui package ships
// the backend's header without its code (only the SDL2 platform backend is
// built into the library): the few lines it takes are written here.
void RenderDrawData(SDL_Renderer* Renderer, ImDrawData* Data) {
    SDL_Rect OldClip;
    SDL_RenderGetClipRect(Renderer, &OldClip);
    for (int N = 0; N < Data->CmdListsCount; ++N) {
        const ImDrawList* List = Data->CmdLists[N];
        const ImDrawVert* V = List->VtxBuffer.Data;
        const ImDrawIdx* I = List->IdxBuffer.Data;
        for (const ImDrawCmd& Cmd : List->CmdBuffer) {
            if (Cmd.UserCallback) {
                Cmd.UserCallback(List, &Cmd);
                continue;
            }
            // ClipRect holds two corners, not a size: x 10 and z 50 give a width of 40.
            SDL_Rect Clip{static_cast<int>(Cmd.ClipRect.x), static_cast<int>(Cmd.ClipRect.y),
                          static_cast<int>(Cmd.ClipRect.z - Cmd.ClipRect.x), static_cast<int>(Cmd.ClipRect.w - Cmd.ClipRect.y)};
            if (Clip.w <= 0 || Clip.h <= 0) continue;
            SDL_RenderSetClipRect(Renderer, &Clip);
            const ImDrawVert* Base = V + Cmd.VtxOffset;
            // Position, colour and texture place lie interleaved in one vertex, hence the same
            // stride three times. Base is already moved by VtxOffset, so the vertex count shrinks
            // by as much.
            SDL_RenderGeometryRaw(Renderer, static_cast<SDL_Texture*>(Cmd.GetTexID()),
                                  reinterpret_cast<const float*>(&Base->pos), sizeof(ImDrawVert),
                                  reinterpret_cast<const SDL_Color*>(&Base->col), sizeof(ImDrawVert),
                                  reinterpret_cast<const float*>(&Base->uv), sizeof(ImDrawVert),
                                  static_cast<int>(List->VtxBuffer.Size - Cmd.VtxOffset), I + Cmd.IdxOffset,
                                  static_cast<int>(Cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }
    // SDL reports an empty rectangle when clipping was off; null turns it off again.
    SDL_RenderSetClipRect(Renderer, OldClip.w > 0 ? &OldClip : nullptr);
}

SDL_Texture* FontTexture(SDL_Renderer* Renderer) {
    unsigned char* Pixels;
    int W, H;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&Pixels, &W, &H);
    SDL_Texture* T = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, W, H);
    // The pitch is in bytes, four a pixel.
    SDL_UpdateTexture(T, nullptr, Pixels, W * 4);
    SDL_SetTextureBlendMode(T, SDL_BLENDMODE_BLEND);
    ImGui::GetIO().Fonts->SetTexID(T);
    return T;
}

void SaveWindowPicture(SDL_Renderer* Renderer, const std::string& Path) {
    int W = 0, H = 0;
    SDL_GetRendererOutputSize(Renderer, &W, &H);
    TSurface S(W, H);
    // The null rectangle reads the whole output, in rows of W * 4 bytes.
    if (SDL_RenderReadPixels(Renderer, nullptr, SDL_PIXELFORMAT_XRGB8888, S.Pixels(), W * 4) != 0)
        throw Exception(std::string("cannot read the window's pixels: ") + SDL_GetError());
    SavePng(S, Path);
}

} // namespace designer

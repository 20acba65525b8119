#pragma once
// Dear ImGui's triangles and the window's picture through the SDL renderer.

#include <string>

struct SDL_Renderer;
struct SDL_Texture;
struct ImDrawData;

namespace designer {

// Draws a frame's ImGui draw data with SDL_RenderGeometryRaw.
void RenderDrawData(SDL_Renderer* Renderer, ImDrawData* Data);
// ImGui's font atlas as a texture of Renderer (the caller destroys it).
SDL_Texture* FontTexture(SDL_Renderer* Renderer);
// The window's picture as it was just rendered, as a PNG at Path; raises when it cannot.
void SaveWindowPicture(SDL_Renderer* Renderer, const std::string& Path);

} // namespace designer

// The player's own resources, compiled into the executable: the embedded project ("DDS" 107), the built-in
// images, the icon and the string table (title, client width and height).
#pragma once

// Registers them with the window layer, where FindResourceW and LoadStringW find them.
void RegisterPlayerResources();

// Ids of the player's own resources.
inline constexpr unsigned kEmbeddedProjectId = 107;
inline constexpr unsigned kTitleStringId = 6;
inline constexpr unsigned kWidthStringId = 7;
inline constexpr unsigned kHeightStringId = 8;
inline constexpr unsigned kPlayerIconId = 1;

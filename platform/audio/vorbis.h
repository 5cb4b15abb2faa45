// The Ogg Vorbis decoder's interface (stb_vorbis, compiled in this folder).
#pragma once

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>
#undef STB_VORBIS_HEADER_ONLY

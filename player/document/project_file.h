// Reading a project: the header, the slide show (document with slides and play list) and the
// resource store, which becomes the current store of the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "object_model/archive/svi_string.h"

class DS_IOF_Archive;
class DS_SlideShow_Light;
class DS_DocResManager;

// A format refusal, thrown by value.
struct DS_Error {
  explicit DS_Error(svi_string message) : message(std::move(message)) {}
  svi_string message;
};

// Thrown as a plain 32-bit integer when a project cannot be opened.
constexpr std::int32_t kOpenFailure = static_cast<std::int32_t>(0x8200000Bu);

inline constexpr char16_t kProjectMagic[] = u"QTR v 5.0.0";
inline constexpr char16_t kUnsupportedFormatMessage[] = u"Cannot open file: Format is not supported.";
inline constexpr char16_t kOutdatedFormatMessage[] =
    u"Cannot open file: Outdated file format.\nPlease resave the project file with Velloran Maker 3.4.21";

// Reads the project file at `path`; the caller owns the document. Throws kOpenFailure when the
// file cannot be opened, DS_Error for a ".vlr" extension or a wrong magic.
DS_SlideShow_Light* LoadProjectFile(const char16_t* path);

// The resource loader's reading steps over project bytes in memory: magic and header value (neither
// compared), then the blocks as ReadProjectBlocks. The caller owns the document.
DS_SlideShow_Light* LoadProjectFromMemory(const void* data, std::size_t size);

// After the header: the slide show, then the current store destroyed and the stored one read and
// made current. The caller owns the document.
DS_SlideShow_Light* ReadProjectBlocks(DS_IOF_Archive& ar);

DS_SlideShow_Light* ReadSlideShow(DS_IOF_Archive& ar);
DS_DocResManager* ReadDocResManager(DS_IOF_Archive& ar);
// Destroys the current store of this thread, if any, and leaves the slot empty.
void DestroyCurrentDocStore();

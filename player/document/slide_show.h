// The document: a slide show of slides shown one at a time on the show's clock, each faded in from
// black and out to black through a transition quad, with the music play list.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "object_model/archive/registry.h"
#include "object_model/params/media_param.h"
#include "object_model/params/safe_ptr.h"
#include "player/document/objects.h"
#include "player/document/slide_renderer.h"

class DS_AudioFile;
class RenderContext;
struct ScreenQuad;
struct QuadVerts;

class DS_SlideContainer : public DS_IOF_Item {
 public:
  enum Mode { kNormal = 0, kHold = 1 };

  DS_SlideContainer() = default;
  DS_SlideContainer(const DS_SlideContainer&) = delete;
  DS_SlideContainer& operator=(const DS_SlideContainer&) = delete;
  ~DS_SlideContainer() override;

  bool Write(DS_IOF_Archive& ar) const override;
  // The "DS_SlideContainer" block after its class name and version.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // Tells the objects' descriptions and the renderer that the device is lost.
  virtual void OnLostDevice();

  // Makes the renderer's device objects and the runtime objects; the descriptions are discarded.
  void Prepare();
  void SetMode(int fitMode);
  void SetItemsEnabled(bool on);
  // Background, then the objects (with the pre-pass when any of them reads the picture).
  void Render(const RuntimeObjectList& objects, const RenderPass* pass);
  DS_2D_Light* Renderer() const { return renderer.get(); }
  // The full length of the slide: fade-in, show time and fade-out.
  float Length() const { return fadeIn.value + showTime.value + fadeOut.value; }

  MediaParamT<int> mode{0};
  MediaParamT<float> fadeIn{1.0f};
  MediaParamT<float> fadeOut{1.0f};
  MediaParamT<float> showTime{10.0f};
  MediaParamT<int> slideValue{0};
  MediaParamTB<svi_string> slideName;
  DS_SafePtr<DS_2D_Light> renderer;
  RuntimeObjectList items;
  RuntimeObjectList extraItems;
  std::list<std::unique_ptr<DS_ABObj_Constructor>> descriptions;
  std::list<std::unique_ptr<DS_ABObj_Constructor>> extraDescriptions;
};

// Reads a slide list (count, then one slide block each) and appends every entry, empty ones too.
void ReadSlideList(DS_IOF_Archive& ar, std::vector<DS_SafePtr<DS_SlideContainer>>& slides);

class DS_SlideShow_Light : public DS_IOF_Item {
 public:
  DS_SlideShow_Light();
  DS_SlideShow_Light(const DS_SlideShow_Light&) = delete;
  DS_SlideShow_Light& operator=(const DS_SlideShow_Light&) = delete;
  ~DS_SlideShow_Light() override;

  bool Write(DS_IOF_Archive& ar) const override;
  // The current slide: background, objects, final pass, transition quad.
  virtual void Render(const RenderPass* pass);
  // Every slide's device objects released, then the store's device-bound objects.
  virtual int OnLostDevice();
  // The current slide's device states, the store's device-bound objects and the pre-pass targets.
  virtual int OnResetDevice();
  // Advances the show to the running time t (seconds).
  virtual int Update(float t);
  virtual void StartSlide();
  virtual QuadVerts& GetScreenQuadVertices(QuadVerts& out);

  // Moves the show to slide n; an index outside the slides does nothing.
  void GoToSlide(std::int32_t n);
  void SetRenderContext(RenderContext* context);
  DS_SlideContainer* CurrentSlide() const { return current.get(); }
  // The opacity of the transition quad set by the last update (1 covers the slide).
  float TransitionOpacity() const { return transitionOpacity_; }

  DS_SafePtr<DS_SlideContainer> current;
  std::vector<DS_SafePtr<DS_SlideContainer>> slides;
  std::vector<DS_SafePtr<DS_AudioFile>> playlist;
  MediaParamTB<int> setting{1};
  float slideStart = 0.0f;
  std::int32_t nextIndex = 1;
  std::unique_ptr<ScreenQuad> transitionQuad;
  float lastUpdateTime = 0.0f;
  DS_SafePtr<RenderContext> renderContext;

 private:
  void SetTransitionOpacity(float a);
  // The show left `slide`: its renderer's targets and its device-bound objects' are released.
  void LeaveSlide(DS_SlideContainer* slide);
  float transitionOpacity_ = 0.0f;
};

// The application's document that GoToSlide moves (set by the application; null when none).
void SetActiveSlideShow(DS_SlideShow_Light* show);
DS_SlideShow_Light* ActiveSlideShow();
// Moves the application's document to slide n; called by the text links.
void GoToSlide(std::int32_t n);

// Scene objects exist twice: a description (the stored, editable settings, a DS_ABObj_Constructor
// read through the description registry) and a runtime object (a DS_ABObj made from it when the
// slide is prepared). This file holds the four bases every object family derives from and the
// global map from description GUIDs to live runtime objects.
#pragma once

#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <vector>

#include "object_model/archive/registry.h"
#include "object_model/params/media_param.h"
#include "object_model/params/safe_ptr.h"
#include "object_model/timing/smart_timing.h"
#include "platform/base/win_types.h"

class DS_2D_Light;
class DS_ABObj;
class DS_ImageFileLink;
class SVI_RenderObj;
class SVI_Timing;

// A screen rectangle of the rectangle lists (four 32-bit values).
struct ScreenRect {
  std::int32_t left, top, right, bottom;
};
using ScreenRectList = std::list<ScreenRect>;

// What a description shows in an editor's preview: its image (none in the base), the kind of that image,
// a flag and the width of one frame in texture space.
struct ObjectPreview {
  const DS_ImageFileLink* image = nullptr;
  std::int32_t kind = 0;
  bool flag = false;
  float scale = 1.0f;
};

// An image a description draws with the colour it draws it in (a Windows colour value, red in the lowest
// byte), as CollectImages lists them.
struct ImageUse {
  const DS_ImageFileLink* image = nullptr;
  std::uint32_t colour = 0;
};
using ImageUseList = std::list<ImageUse>;

// Base of every description: identity, time-line choice and the object's two clocks.
class SVI_RenderObjData : public DS_IOF_Item {
 public:
  SVI_RenderObjData() = default;
  SVI_RenderObjData(const SVI_RenderObjData& other);
  SVI_RenderObjData& operator=(const SVI_RenderObjData&) = delete;
  ~SVI_RenderObjData() override = default;

  bool Write(DS_IOF_Archive& ar) const override;
  // The fields of an "SVI_RenderObjData" block after its class name and version.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  // Fits a random time line to what the description shows; the second argument is not used. False in the
  // base, which changes nothing.
  virtual bool AdaptRandomTimeLine(SVI_Timing* timeLine, std::int32_t unused) {
    (void)timeLine;
    (void)unused;
    return false;
  }
  // Families reset their own state; called by the runtime object's Restart and RestartWithSlide.
  virtual void Reset() {}
  // Families release their device objects here.
  virtual void OnLostDevice() {}

  // The time line in force (null only when its class could not be created).
  SVI_Timing* CurrentTimeLine() const { return timing.Current(); }
  bool HasValidId() const;

  MediaParamT<int> restartWithSlide{1};
  SVI_SmartTiming timing;
  float lastTime = 0.0f;
  float localTime = 0.0f;
  GUID id{};
  std::uint8_t idValid = 1;
};

// Compares GUIDs as 16 bytes.
struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};
using RuntimeObjectCache = std::map<GUID, DS_SafePtr<DS_ABObj>, GuidLess>;
using RuntimeObjectList = std::vector<DS_SafePtr<DS_ABObj>>;

// Base of every scene-object description.
class DS_ABObj_Constructor : public SVI_RenderObjData {
 public:
  DS_ABObj_Constructor() = default;
  // Copies everything but the link, which the copy starts without.
  DS_ABObj_Constructor(const DS_ABObj_Constructor& other);
  ~DS_ABObj_Constructor() override = default;

  bool Write(DS_IOF_Archive& ar) const override;
  // The "DS_ABObj_Constructor" block after its class name and version; family readers call it
  // after their own fields.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  // Whether the object claims the cursor at (x, y); text links answer 1.
  virtual std::int32_t OnHover(int x, int y);
  virtual void OnClick(int x, int y);
  virtual std::int32_t GetKind() const { return 3; }
  // Fills `out` with the base's empty preview; a sound description also plays itself once when asked to.
  virtual void GetPreview(ObjectPreview& out, bool play);
  // Appends {0, 0, image width, image height} of the current render context.
  virtual bool AppendScreenRects(ScreenRectList& list);
  // Appends the images the description draws; none in the base.
  virtual void CollectImages(ImageUseList& list) { (void)list; }
  // The value of the linked object, following a chain of links; 0 without a live link.
  virtual std::uint32_t GetLinkedValue() const;
  virtual DS_ABObj* CreateRenderObject() = 0;
  // Appends this description's runtime object to `out`, shared through `cache` by GUID.
  virtual void Instantiate(RuntimeObjectList& out, RuntimeObjectCache& cache);
  virtual const char16_t* GetPresetFolder() const { return u"\\Animations Presets\\"; }

  MediaParamT<unsigned int> depth{100u};
  svi_string name;
  std::int32_t extra = 0;
  GUID linkedId{};
  // The guard that keeps a cycle of links from recursing forever.
  static constexpr int kMaxLinkDepth = 64;

 private:
  std::uint32_t LinkedValue(int depthLeft) const;
};

class DS_ABRender;

// Base of every runtime object: the per-frame step and the drawing protocol.
class SVI_RenderObj {
 public:
  explicit SVI_RenderObj(SVI_RenderObjData* data = nullptr) : data(data) {}
  SVI_RenderObj(const SVI_RenderObj&) = delete;
  SVI_RenderObj& operator=(const SVI_RenderObj&) = delete;
  virtual ~SVI_RenderObj() = default;

  virtual void Draw(DS_2D_Light* renderer);
  // Runs the first pre-pass step when the object needs the pre-pass, then draws.
  virtual void Render(DS_2D_Light* renderer, std::int32_t* prePassCount);
  // Pre-pass steps this object takes while it draws; 0 when it reads nothing below it.
  virtual std::int32_t NeedsPrePass() { return 0; }
  // True when the object reads only the layer drawn just before it.
  virtual bool ReadsLayerOnly() { return false; }
  // True when the object draws premultiplied colour.
  virtual bool DrawsPremultiplied() { return false; }
  virtual void SetEnabled(bool on) { enabled = on ? 1 : 0; }
  virtual void RestartWithSlide();
  virtual void Restart();
  virtual SVI_SmartTiming* GetTiming();
  // One frame of the family at its local time.
  virtual void Update(float localTime) = 0;

  // The per-frame step: the slide hands the time since the slide started.
  void Tick(float t);

  std::uint8_t enabled = 1;
  SVI_RenderObjData* data;
};

// Base of every runtime scene object: owns its description, registered by the description's GUID.
class DS_ABObj : public SVI_RenderObj {
 public:
  explicit DS_ABObj(DS_ABObj_Constructor* description);
  ~DS_ABObj() override;

  virtual std::int32_t GetKind() { return owner ? owner->GetKind() : 3; }
  virtual bool AppendScreenRects(ScreenRectList& list) { return owner ? owner->AppendScreenRects(list) : false; }
  virtual void CollectImages(ImageUseList& list) {
    if (owner) owner->CollectImages(list);
  }
  // A group object appends its members' holders to the draw list and answers true.
  virtual bool ExpandInto(RuntimeObjectList& list) {
    (void)list;
    return false;
  }

  // Moves the object to (x, y, z) in scene units; objects that cannot be placed ignore it. A group moves
  // its members this way every frame.
  virtual void SetPosition(float x, float y, float z) {
    (void)x;
    (void)y;
    (void)z;
  }

  // The window procedure's cursor and click offers.
  std::int32_t OnHover(int x, int y) { return owner ? owner->OnHover(x, y) : 0; }
  void OnClick(int x, int y) {
    if (owner) owner->OnClick(x, y);
  }
  DS_ABObj_Constructor* Description() const { return owner; }

  DS_ABObj_Constructor* owner;
};

// GUID of a description to its live runtime object (not owned). Null only before static
// initialisation made it or after exit destroyed it.
using GuidObjectMapType = std::map<GUID, DS_ABObj*, GuidLess>;
GuidObjectMapType* GuidObjectMap();

bool IsNullGuid(const GUID& guid);

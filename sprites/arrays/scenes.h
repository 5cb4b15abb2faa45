// Scenes of small 3D actors drawn over the slide: butterflies fluttering inside a view rectangle, a clock
// telling the local time, and leaves drifting across the canvas. Each actor is a tree of transform nodes
// whose controllers compute their world matrices every frame; each mesh is drawn once at every node that
// shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/com_ref.h"
#include "sprites/arrays/settings.h"

struct IDirect3DTexture9;

// Most actors one scene holds, and most leaves one array holds.
constexpr unsigned int kMaxSceneActors = 1024;
constexpr unsigned int kMaxLeaves = QuadBatch::kMaxQuads;

// A mesh of a scene: its buffers, texture and bounding sphere, drawn at each node of its instance list.
struct SceneMesh {
  // Takes the buffers, counts and bounding sphere of a loaded mesh (a triangle list).
  void SetBuffers(const MeshRecord& record);
  // The texture from the image link's current texture; the mesh from the link's stored bytes, filled from
  // its module (or the player's own resources) when the project stores none. A mesh that fails to load
  // leaves the item without buffers.
  void LoadFromLinks(const DS_FileLink3& meshLink, const DS_ImageFileLink& imageLink);
  // Every instance takes its node's current winding.
  void RefreshWindings();

  SVI_Frame node;
  MeshRecord buffers;
  ComRef<IDirect3DTexture9> texture;
  InstancedMesh draw;
};
using SceneMeshes = std::vector<std::unique_ptr<SceneMesh>>;

// An actor: the root node of a node tree whose children are owned with it.
struct SceneActor {
  std::unique_ptr<SVI_Frame> root;
  std::vector<std::unique_ptr<SVI_Frame>> children;

  // Appends an owned child to the root's children.
  SVI_Frame* AddChild(std::unique_ptr<SVI_Frame> child);
};

class DS_3D_Obj_Ctrl : public DS_ViewObjCtrl {
 public:
  DS_3D_Obj_Ctrl();
  DS_3D_Obj_Ctrl(const DS_3D_Obj_Ctrl& other);

  // The "DS_3D_Obj_Ctrl" block (its version is not consulted) with the view block under it.
  void ReadSceneLevel(DS_IOF_Archive& ar);
  DS_ABObj* CreateRenderObject() override;

  virtual void BuildMeshes(SceneMeshes& meshes) = 0;
  virtual void AttachActors(const std::vector<SceneActor>& actors, SceneMeshes& meshes) {
    (void)actors;
    (void)meshes;
  }
  virtual SceneActor CreateActor() = 0;
  virtual DS_3D_Obj_Ctrl* Clone() const = 0;

  MediaParamT<unsigned int> actorCount{1u};
  MediaParamT<unsigned int> actorSize{50u};
  DS_ImageFileLink image;
  DS_MeshFile mesh;
};

// The runtime of a scene: the actors and the meshes, built from the owner clone.
class DS_3DObjArray : public DS_ABObj {
 public:
  explicit DS_3DObjArray(DS_3D_Obj_Ctrl* clone);
  ~DS_3DObjArray() override;

  void Draw(DS_2D_Light* renderer) override;
  void Update(float localTime) override;
  // Adds actors at the end or removes the oldest (capped at kMaxSceneActors), then gives the meshes their nodes.
  void SetActorCount(unsigned int n);

  DS_3D_Obj_Ctrl* owner3D;
  std::vector<SceneActor> actors;
  SceneMeshes meshes;
  OwnedControlList<DS_3DObjArray> controls;
};

// ---- Butterflies ----------------------------------------------------------------------------------------------

class DS_ButterflyConstructor : public DS_3D_Obj_Ctrl {
 public:
  DS_ButterflyConstructor();
  DS_ButterflyConstructor(const DS_ButterflyConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void BuildMeshes(SceneMeshes& meshes) override;
  void AttachActors(const std::vector<SceneActor>& actors, SceneMeshes& meshes) override;
  SceneActor CreateActor() override;
  DS_3D_Obj_Ctrl* Clone() const override { return new DS_ButterflyConstructor(*this); }

  DS_ImageFileLink bodyImage{6, u"assetpack.dll"};
  DS_MeshFile bodyMesh{u"assetpack.dll", 68};
  UINTSclaleTo<float> reservedFirst{1.0f, 0.0f, 50u};
  UINTSclaleTo<float> reservedSecond{1.0f, 0.0f, 50u};
  float wingScale = 1.0f;
};

// A wing: holds the matrix and winding its butterfly gives it.
class AC_ButterflyWing : public FrameController {
 public:
  AC_ButterflyWing();
  void UpdateWorld(SVI_Frame* frame) override;

  D3DXMATRIX matrix;
  bool clockwise = true;
};

// A value moving towards its target at its rate.
struct Approach {
  float value, target, rate;
  // Points the rate from the value to the target.
  void Resign();
  // One step of s: the value moves by s x rate, stopping at the target.
  void Step(float s);
};

class AC_Butterfly : public FrameController {
 public:
  AC_Butterfly(DS_ButterflyConstructor* owner, AC_ButterflyWing* left, AC_ButterflyWing* right);
  void UpdateWorld(SVI_Frame* frame) override;
  void SetSize(unsigned int n);

  DS_ButterflyConstructor* owner;
  AC_ButterflyWing* left;
  AC_ButterflyWing* right;
  float wingAngle = 0.0f;
  float wingSpeed = 100.0f;
  float wingMax = 55.0f, wingMin = -55.0f;
  D3DXVECTOR3 position;
  Approach climb{50.0f, 50.0f, 250.0f};
  Approach heading{0.0f, 0.0f, 350.0f};
  Approach bank{0.0f, 0.0f, 50.0f};
  Approach speed{50.0f, 50.0f, 350.0f};
  D3DXMATRIX tilt, mirror, sizeMatrix;
  std::int32_t glide = 0, climbMode = 0;
  float lastDecision = 0.0f;
  OwnedControlList<AC_Butterfly> controls;

 private:
  void Decide(float t);
};

// ---- Clock ----------------------------------------------------------------------------------------------------

// The angle in degrees of a clock hand at a time of day: minutes (with seconds) x 6 for the minute hand,
// hours modulo 12 (with minutes) x 30 for the hour hand.
float ClockHandAngle(const LocalTimeOfDay& time, bool hourHand);

class DS_ClockConstructor : public DS_3D_Obj_Ctrl {
 public:
  DS_ClockConstructor();
  DS_ClockConstructor(const DS_ClockConstructor& other);

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  QuadVerts GetViewQuad() const override;
  bool ContainsPoint(float x, float y) const override { return MediaRectangleHitTest(clockRect, x, y); }
  void BuildMeshes(SceneMeshes& meshes) override;
  void AttachActors(const std::vector<SceneActor>& actors, SceneMeshes& meshes) override;
  SceneActor CreateActor() override;
  DS_3D_Obj_Ctrl* Clone() const override { return new DS_ClockConstructor(*this); }
  // Reloads the face item when the face image changes after the meshes were built.
  void OnFaceImageChanged();

  MediaRectangle clockRect;
  DS_ImageFileLink handsImage{72, u"assetpack.dll"};
  SceneMeshes* meshItems = nullptr;
  OwnedControlList<DS_ClockConstructor> controls;
};

// Places the clock: scaled by the actor size, moved to the clock's centre.
class AC_Static : public FrameController {
 public:
  explicit AC_Static(DS_ClockConstructor* owner);
  void UpdateWorld(SVI_Frame* frame) override;
  // The clock's edges from its centre and half the size (an unsigned halving), and the size matrix.
  void SetSize(unsigned int n);
  void UpdatePlacement();

  DS_ClockConstructor* owner;
  OwnedControlList<AC_Static> controls;
  D3DXMATRIX sizeMatrix, translation;
};

// Turns a hand to the local time of day.
class AC_ClockArrow : public FrameController {
 public:
  explicit AC_ClockArrow(bool hourHand) : hourHand(hourHand) {}
  void UpdateWorld(SVI_Frame* frame) override;

  bool hourHand;
};

// ---- Drifting leaves ------------------------------------------------------------------------------------------

// What the leaves of one array read every frame.
struct LeafParams {
  unsigned int count = 0;
  unsigned int size = 0;
  unsigned int angle = 0;
  D3DXVECTOR4 direction{1.0f, 0.0f, 0.0f, 0.0f};
  D3DXVECTOR4 normal{0.0f, -1.0f, 0.0f, 0.0f};
  unsigned int flowSpeed = 50;
  unsigned int drift = 0;
  unsigned int driftRate = 0;
  unsigned int spin = 100;
  // The local time of the array's current update.
  float time = 0.0f;

  // The angle in degrees with its direction (cos a, -sin a) and normal (turned 90 degrees further).
  void SetAngle(unsigned int degrees);
};

class DS_3D_in_2D_array_Constructor : public DS_ABObj_Constructor {
 public:
  DS_3D_in_2D_array_Constructor() = default;
  DS_3D_in_2D_array_Constructor(const DS_3D_in_2D_array_Constructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  DS_ABObj* CreateRenderObject() override;

  StoredResource leafMesh;
  StoredResource leafTexture;
  LeafParams params;
};

// Moves a leaf along the stream, wrapping it around the canvas edges.
class DS_SreamAnim : public FrameController {
 public:
  explicit DS_SreamAnim(const LeafParams* params);
  void UpdateWorld(SVI_Frame* frame) override;

  D3DXMATRIX position;
  float drift, lastDriftChange = 0.0f, speedFactor, previousTime = 0.0f, step = 0.0f;
  const LeafParams* params;
};

// A stream leaf that spins about its own axes and swings on a sphere around its stream position.
class DS_LeafFallAnim : public DS_SreamAnim {
 public:
  DS_LeafFallAnim(const LeafParams* params, float radius);
  void UpdateWorld(SVI_Frame* frame) override;

  struct AnglePair {
    float rate, angle;
  };
  AnglePair spins[3];
  AnglePair swings[2];
  float radius;
};

class DS_3D_in_2D_array : public DS_ABObj {
 public:
  explicit DS_3D_in_2D_array(DS_3D_in_2D_array_Constructor* clone);
  ~DS_3D_in_2D_array() override;

  void Draw(DS_2D_Light* renderer) override;
  void Update(float localTime) override;

  DS_3D_in_2D_array_Constructor* leaves;
  SceneMesh item;
  std::vector<std::unique_ptr<SVI_Frame>> leafNodes;
};

void RegisterSceneReaders();

// The parameter blocks that particle geometries, effects, physics and motion laws share: fixed groups of
// scaled parameters with their defaults, read from a project as one unit, and the readers of the
// parameter cells that effects hold.
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/params/collection_params.h"
#include "object_model/params/colour_params.h"
#include "object_model/params/geometric_params.h"
#include "object_model/params/safe_ptr.h"
#include "object_model/params/scaled_params.h"
#include "object_model/params/vgraph.h"
#include "geometry/value_graphs.h"
#include "platform/d3dx9/d3dx9math.h"

class DS_IOF_Archive;

// New factor and offset, the derived value recomputed.
void Rescale(UINTSclaleTo<float>& param, float factor, float offset);

// Both members in degrees (derived radians): a base angle and its spread.
struct AnglePairParam : ScaledFloatPair {
  AnglePairParam();
};

// Turning of the angle effects: a mode in a cell of its own and a random sign drawn at construction.
struct AngularSpeedParams {
  AngularSpeedParams();
  // Shares the mode cell and draws a new sign.
  AngularSpeedParams(const AngularSpeedParams& other);
  AngularSpeedParams& operator=(const AngularSpeedParams&) = delete;
  // The sign of a turn: mode 1 turns back (-1), mode 2 by the random sign, any other mode forward (+1).
  float TurnSign() const;

  DS_SafePtr<MediaParamT<int>> turningMode;
  float sign;
};

// The oscillator of the time-function effects.
struct TimeFuncParams {
  // i32 version (unused), i32 wave mode (direct), u32 frequency, u32 amplitude, u32 third value.
  void Read(DS_IOF_Archive& ar);

  MediaParamT<int> waveMode{0};
  UINTSclaleTo<float> frequency{0.05f, 0.0f, 50};
  UINTSclaleTo<float> amplitude{0.01f, 0.0f, 50};
  UINTSclaleTo<float> third{0.01f, 0.0f, 0};
};

// The spin block of the particle geometries.
struct GeomSharedParams {
  GeomSharedParams();
  // i32 version (ignored), i32 turning direction (direct), u32 spin speed, u32 its jitter, i32 spin mode
  // (direct), u32 start angle, u32 start-angle spread.
  void Read(DS_IOF_Archive& ar);

  MediaParamT<int> turningDirection{0};
  ScaledFloatPair spin;
  MediaParamT<int> spinMode{0};
  // Whole degrees both: the start angle and its spread.
  ScaledFloatPair startAngle;
};

struct TrackShapeParams {
  // i32 version (ignored), u32 speed, i32 ping-pong, i32 easing, i32 orientation (direct).
  void Read(DS_IOF_Archive& ar);

  UINTSclaleTo<float> speed{1.0f, 0.0f, 50};
  MediaParamT<int> pingPong{1};
  MediaParamT<int> easing{0};
  MediaParamT<int> orientation{0};
};

struct TrackParams : TrackShapeParams {
  UINTSclaleTo<float> perspectiveDepth{0.1f, 0.0f, 50};
  MediaParamT<int> reverse{0};
  MediaParamT<int> fixedOn{0};
  UINTSclaleTo<float> fixedPosition{0.01f, 0.0f, 0};
};

struct SwarmParams {
  // i32 version (ignored), then the four u32 values.
  void Read(DS_IOF_Archive& ar);

  UINTSclaleTo<float> speedFactor{0.02f, 0.0f, 100};
  UINTSclaleTo<float> verticalFactor{0.01f, 0.0f, 100};
  UINTSclaleTo<float> changeRate{0.02f, 0.1f, 50};
  UINTSclaleTo<float> steeringTime{0.02f, 0.02f, 20};
};

struct FlowParams {
  FlowParams();
  // i32 version (ignored), u32 speed, u32 its jitter, u32 direction in degrees, u32 spread.
  void Read(DS_IOF_Archive& ar);

  ScaledFloatPair speed;
  SVI_SmartAngle direction;
  UINTSclaleTo<float> spread{0.01f, 0.0f, 0};
};

struct SpiralParams {
  SpiralParams();
  // i32 version, four u32 (speeds and jitters), the centre offset (three floats, direct), i32 turning mode
  // (direct), from version 2 the i32 radial direction (direct).
  void Read(DS_IOF_Archive& ar);

  ScaledFloatPair angularSpeed;
  ScaledFloatPair radialSpeed;
  MediaParamT<D3DXVECTOR3> centreOffset;
  MediaParamT<int> turningMode;
  MediaParamT<int> radialDirection{0};
};

struct VelocityFieldParams {
  VelocityFieldParams();
  // i32 version, u32 strength, scale, evolution and flow speed; from version 2 the flow speed's jitter;
  // u32 flow direction in degrees.
  void Read(DS_IOF_Archive& ar);

  UINTSclaleTo<float> noiseStrength{1.0f, 0.0f, 100};
  UINTSclaleTo<float> fieldScale{0.005f, 0.0f, 100};
  UINTSclaleTo<float> evolutionSpeed{0.01f, 0.0f, 100};
  ScaledFloatPair flowSpeed;
  SVI_SmartAngle flowDirection;
  std::vector<std::int32_t> permutation1;
  std::vector<std::int32_t> permutation2;
};

struct LoopMotionParams {
  LoopMotionParams();
  // i32 version, the graphed step, u32 step direction in degrees, from version 2 the i32 mode (direct).
  void Read(DS_IOF_Archive& ar);

  GraphedFloatPair step;
  SVI_SmartAngle direction;
  MediaParamT<int> mode{0};
};

struct SourceScheduleParams {
  MediaParamT<int> first{0};
  MediaParamT<float> second{1.0f};
  MediaParamT<float> third{0.0f};
  MediaParamT<float> fourth{0.0f};
};

// Cell readers: an empty cell first receives a new parameter (or block) with its defaults.
// A u32 value set with notification.
void ReadScaledFloatCell(DS_IOF_Archive& ar, DS_SafePtr<UINTSclaleTo<float>>& cell);
// A u32 angle in degrees set with notification.
void ReadSmartAngleCell(DS_IOF_Archive& ar, DS_SafePtr<SVI_SmartAngle>& cell);
// One i32 stored as read.
void ReadIntParamCell(DS_IOF_Archive& ar, DS_SafePtr<MediaParamT<int>>& cell);
// u32 value and u32 jitter, each set.
void ReadFloatPairCell(DS_IOF_Archive& ar, DS_SafePtr<ScaledFloatPair>& cell);
// u32 base angle and u32 spread in degrees, each set.
void ReadAnglePairCell(DS_IOF_Archive& ar, DS_SafePtr<AnglePairParam>& cell);
// The colour block: i32 version (unused), i32 mode, i32 n and n COLORREF, i32 stop-list version (unused),
// i32 m and m (f32 position, COLORREF) stops. Values are placed without notification; both lists are
// replaced.
void ReadColorChoiceCell(DS_IOF_Archive& ar, DS_SafePtr<ColorChoiceParams>& cell);
// A gradient block by class name, installed with notification when it differs from the current gradient;
// a class without a reader leaves the parameter holding an empty cell.
void ReadCustomGradient(DS_IOF_Archive& ar, SVI_CustomGradient& gradient);

// The class names each reader registry may hold, in registration order: the stored names
// of every readable class of the system, spelled exactly as project files store them.
// A family registers a reader under a name as that family is built; a name without a reader
// reads as null.
#pragma once

#include <array>
#include <span>
#include <string_view>

class DS_ABObj_Constructor;
class SVI_IOF_Item;
class SVI_VGeom2D;
class DS_2D_Light;
class SVI_TextureSRC;
class SVI_VGraph;
class SVI_Timing;
class SVI_VFigure;
class SVI_VGradient;
class DS_SlideContainer;
class SVI_ChronoCtrl;

// The family tables; a base without a table accepts any name (test families).
template <class Base>
struct FamilyClassNames {
  static constexpr bool kHasTable = false;
  static std::span<const std::u16string_view> Names() { return {}; }
};

inline constexpr std::array<std::u16string_view, 109> kDS_ABObj_ConstructorClassNames = {
    u"SVI_ThroughSpaceCtrl", u"SVI_PSTree_Root", u"SVI_PtclSysPreset", u"SVI_FieldPtclSys",
    u"SVI_Group_Constructor", u"SVI_GrovingLine", u"SVI_SlidingLine", u"SVI_ShootingLine", u"SVI_WavingLine",
    u"SVI_Tears", u"SVI_ParticlePath", u"SVI_ParticleTrace", u"SVI_PtclSys_Constructor",
    u"SVI_PtclSys_Builder", u"SVI_2DTex", u"SVI_3DTex", u"DS_GodRayConstructor", u"DS_SparkleConstructor",
    u"DS_FlowConstructor", u"DS_FishConstructor", u"DS_GhostConstructor", u"DS_FogConstructor",
    u"DS_LightingConstructor", u"DS_GrassConstructor", u"DS_RainConstructor", u"DS_StatObjConstructor",
    u"DS_FlowerConstructor", u"DS_BirdConstructor", u"DS_DischargeConstructor", u"DS_DischargeFXConstructor",
    u"DS_3D_in_2D_array_Constructor", u"DS_ButterflyConstructor", u"DS_ClockConstructor", u"DS_Bling",
    u"DS_CustomAirBrush", u"DS_TwinklingStars", u"DS_Aurora", u"DS_AnimatedFont", u"SVI_BrownAnimation",
    u"SVI_Firefly", u"DS_BackgroundCopy", u"DS_WavesFX", u"DS_LightFX", u"DS_PatternBrush",
    u"DS_PatternBrushC", u"DS_WaterFX", u"DS_MoveFX", u"DS_FireFX", u"DS_ExpandFX", u"DS_RadialWaveFX",
    u"DS_RotationFX", u"DS_WaterfallFX", u"DS_BendFX", u"DS_LightFX_II", u"DS_CloudFX", u"DS_PerspectiveFX",
    u"DS_TarvekLinear", u"DS_DayToNight", u"DS_StretchFX", u"DS_TarvekRadial", u"DS_TarvekVortical",
    u"DS_HeatDistortion", u"DS_BumpFX", u"DS_LightWaveFX", u"DS_ColorShiftFX", u"DS_SaturationWaveFX",
    u"DS_SaturationFX", u"DS_BlureFX", u"DS_EraseLayerFX", u"DS_CausticFX", u"DS_TurnFX",
    u"DS_ExplosionConstructor", u"DS_FallingStars", u"DS_FireworkSimple", u"DS_LightningGN", u"DS_Plant",
    u"DS_PtclFog", u"DS_PtclFire", u"DS_WaterJet", u"DS_RainOnGlass", u"DS_BokehLights",
    u"SVI_FontainPtclSys", u"DS_LightBeams", u"DS_RayOfLight", u"DS_PtclSmoke", u"DS_PtclSmoke2",
    u"DS_PtclSmoke3", u"DS_PtclFireStream", u"DS_Shimmer", u"DS_RadialRays", u"SVI_SprayPtclSys",
    u"SVI_BurstPtclSys", u"SVI_SplashPtclSys", u"SVI_VortexPtclSys", u"DS_StreamPtclSys", u"DS_Smoke",
    u"DS_StaticAnimation", u"DS_BrownAnimation", u"DS_PathAnimtion", u"SVI_StaticObject",
    u"SVI_SigleObjectPath", u"DS_StaticTextConstructor", u"DS_ScrollingTextConstructor",
    u"DS_TextLinkConstructor", u"DS_StaticText", u"DS_ScrollingTex", u"DS_TextLink", u"DS_MP3_Constructor",
    u"DS_WAV_Constructor",
};
template <>
struct FamilyClassNames<DS_ABObj_Constructor> {
  static constexpr bool kHasTable = true;
  static std::span<const std::u16string_view> Names() { return kDS_ABObj_ConstructorClassNames; }
};

inline constexpr std::array<std::u16string_view, 80> kSVI_IOF_ItemClassNames = {
    u"SVI_PSTree_Stem", u"SVI_PSTree_Leaf", u"SVI_PSTree_Trace", u"SVI_PSTree_Curve", u"SVI_PartyBalloon",
    u"SVI_GroupNode", u"SVI_PtclSysNode_Picture", u"SVI_PtclSysNode_Line", u"SVI_PtclSysNode_FractalLine",
    u"SVI_PtclSysNode_RandomLine", u"SVI_PtclSysNode_PerlinLine", u"SVI_PtclSysNode_Trace",
    u"SVI_PtclSysNode_Blank", u"SVI_PtclSysNodePic_Explode", u"SVI_PtclSysNodePic_2DText",
    u"SVI_PtclSysNode_Root", u"SVI_PtclSysNode_Emitter", u"SVI_PtclSysNode_Track",
    u"SVI_PtclSysEffect_Pulsation", u"SVI_PtclSysEffect_Vibration", u"SVI_OrientationInMotion",
    u"SVI_PtclSysEffect_AlignToSource", u"SVI_PtclSysEffect_Swinging", u"SVI_PtclSysEffect_Deformation",
    u"SVI_PtclSysEffect_ColorV", u"SVI_PtclSysEffect_ColorD", u"SVI_PtclSysEff_VariatorMF",
    u"SVI_PtclSysEff_Graph", u"SVI_PtclSysEffect_AngleBase", u"SVI_PtclSysEffect_Spin",
    u"SVI_PtclSysEffect_AngleDyn", u"SVI_PtclSysEffect_ForceGravitation", u"SVI_PtclSysEffect_ForceDrag",
    u"SVI_PtclSysEffect_BgTex", u"SVI_PtclSysEffect_ScrollTex", u"SVI_PtclSysEffect_MotionLaw",
    u"SVI_PtclSysEff_Gradient", u"SVI_PtclSysEff_ColorGradient", u"SVI_PtclSys_TxtTypeEffect_Fade",
    u"SVI_PtclSys_TxtTypeEffect_Slide", u"SVI_PtclSysMLaw_Kinematic", u"SVI_PtclSysMLaw_Radial",
    u"SVI_PtclSysMLaw_Vector", u"SVI_PtclSysMLaw_Spiral", u"SVI_PtclSysMLCentred_Tunel",
    u"SVI_PtclSysMLaw_Normal", u"SVI_PtclSysMLaw_Loop", u"SVI_PtclSysMLaw_VelocityField",
    u"SVI_PtclSysPhys_SourceFig", u"SVI_PtclSysPhys_Lattice", u"SVI_PSGeometry_Point",
    u"SVI_PSGeometry_Trace", u"SVI_PSGeomEmit_Point", u"SVI_PSGeometry_Swarm", u"SVI_PSSource_Group",
    u"SVI_PSGeomEmit_Sector", u"SVI_PSGeomEmit_Rect", u"SVI_PSGeomEmit_Stream", u"SVI_PSGeomEmit_Line",
    u"SVI_PSGeomEmit_Path", u"SVI_PSGeomEmit_Field", u"SVI_PSGeomEmit_Circular", u"SVI_PtclSysPhys_LineCurv",
    u"SVI_PtclSysPhys_PerlinCurv", u"SVI_PtclSysPhys_FractalCurv", u"SVI_PtclSysPhys_RandomCurv",
    u"SVI_PtclSysPhys_TraceLine", u"SVI_PtclSysPhys_RootPnt", u"SVI_PtclSysPhys_ConstPntGroup",
    u"SVI_PtclSysPhys_PntCloud", u"SVI_PtclSysPhys_Track", u"SVI_PtclSysPhys_Swarm", u"SVI_PtclSysPhys_Flow",
    u"SVI_PtclSysPhys_TrackPerspective", u"SVI_PtclSysPhys_FixedSpots", u"SVI_PtclSysPhys_ExplodingPic",
    u"SVI_PtclSysPhys_Text", u"SVI_PtclSysPhys_CrawlingText", u"SVI_PtclSys_TxtTypeEffect_Fly",
    u"SVI_PtclSys_TxtTypeEffect_Zoom",
};
template <>
struct FamilyClassNames<SVI_IOF_Item> {
  static constexpr bool kHasTable = true;
  static std::span<const std::u16string_view> Names() { return kSVI_IOF_ItemClassNames; }
};

inline constexpr std::array<std::u16string_view, 12> kSVI_VGeom2DClassNames = {
    u"SVI_VGeom2D_BSpline", u"SVI_VGeom2D_Polyline", u"SVI_VGeom2D_Loop", u"SVI_VGeom2D_CubicSpline",
    u"SVI_VGeom2D_LineSegment", u"SVI_VGeom2D_Stripe", u"SVI_VGeom2D_Rect", u"SVI_VGeom2D_Sector",
    u"SVI_VGeom2D_Spiral", u"SVI_VGeom2D_Sphere", u"SVI_VGeom2D_Freeform", u"SVI_VGeom2D_Text",
};
template <>
struct FamilyClassNames<SVI_VGeom2D> {
  static constexpr bool kHasTable = true;
  static std::span<const std::u16string_view> Names() { return kSVI_VGeom2DClassNames; }
};

inline constexpr std::array<std::u16string_view, 7> kDS_2D_LightClassNames = {
    u"DS_2D_Light", u"DS_FlameLight", u"DS_GlassBallLight", u"DS_MatrixCodeLight", u"FakeUndervater",
    u"FakeLake2D", u"DS_WaterRingLight",
};
template <>
struct FamilyClassNames<DS_2D_Light> {
  static constexpr bool kHasTable = true;
  static std::span<const std::u16string_view> Names() { return kDS_2D_LightClassNames; }
};

inline constexpr std::array<std::u16string_view, 6> kSVI_TextureSRCClassNames = {
    u"SVI_ResIDTex", u"SVI_ImgFileTex", u"SVI_SoftCircleTex", u"SVI_TextTexure", u"SVI_PolygonTex",
    u"SVI_CustomTexure",
};
template <>
struct FamilyClassNames<SVI_TextureSRC> {
  static constexpr bool kHasTable = true;
  static std::span<const std::u16string_view> Names() { return kSVI_TextureSRCClassNames; }
};

inline constexpr std::array<std::u16string_view, 5> kSVI_VGraphClassNames = {
    u"SVI_VGraph_Const", u"SVI_VGraph_Line", u"SVI_VGraph_QBezier", u"SVI_VGraph_GradientLine",
    u"SVI_VGraph_StraightLine",
};
template <>
struct FamilyClassNames<SVI_VGraph> {
  static constexpr bool kHasTable = true;
  static std::span<const std::u16string_view> Names() { return kSVI_VGraphClassNames; }
};

inline constexpr std::array<std::u16string_view, 4> kSVI_TimingClassNames = {
    u"SVI_ContinuesTimeLine", u"SVI_RandomTimeLine", u"SVI_ManualTimeLine", u"SVI_DependedTimeLine",
};
template <>
struct FamilyClassNames<SVI_Timing> {
  static constexpr bool kHasTable = true;
  static std::span<const std::u16string_view> Names() { return kSVI_TimingClassNames; }
};

inline constexpr std::array<std::u16string_view, 3> kSVI_VFigureClassNames = {
    u"SVI_VFigure_Rect", u"SVI_VFigure_Sector", u"SVI_VFigure_BSpline",
};
template <>
struct FamilyClassNames<SVI_VFigure> {
  static constexpr bool kHasTable = true;
  static std::span<const std::u16string_view> Names() { return kSVI_VFigureClassNames; }
};

inline constexpr std::array<std::u16string_view, 2> kSVI_VGradientClassNames = {
    u"SVI_VGradient_Linear", u"SVI_VGradient_Circular",
};
template <>
struct FamilyClassNames<SVI_VGradient> {
  static constexpr bool kHasTable = true;
  static std::span<const std::u16string_view> Names() { return kSVI_VGradientClassNames; }
};

inline constexpr std::array<std::u16string_view, 1> kDS_SlideContainerClassNames = {
    u"DS_SlideContainer",
};
template <>
struct FamilyClassNames<DS_SlideContainer> {
  static constexpr bool kHasTable = true;
  static std::span<const std::u16string_view> Names() { return kDS_SlideContainerClassNames; }
};

inline constexpr std::array<std::u16string_view, 1> kSVI_ChronoCtrlClassNames = {
    u"SVI_Chrono_Default",
};
template <>
struct FamilyClassNames<SVI_ChronoCtrl> {
  static constexpr bool kHasTable = true;
  static std::span<const std::u16string_view> Names() { return kSVI_ChronoCtrlClassNames; }
};

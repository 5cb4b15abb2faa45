#include "effects/effects.h"

void RegisterImageEffectReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_FireFX>(u"DS_FireFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_EraseLayerFX>(u"DS_EraseLayerFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_MoveFX>(u"DS_MoveFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_WavesFX>(u"DS_WavesFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_ColorShiftFX>(u"DS_ColorShiftFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_DayToNight>(u"DS_DayToNight");
  RegisterStandardReader<DS_ABObj_Constructor, DS_LightFX>(u"DS_LightFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_BlureFX>(u"DS_BlureFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_BumpFX>(u"DS_BumpFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_LightFX_II>(u"DS_LightFX_II");
  RegisterStandardReader<DS_ABObj_Constructor, DS_LightWaveFX>(u"DS_LightWaveFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_SaturationWaveFX>(u"DS_SaturationWaveFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_SaturationFX>(u"DS_SaturationFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_ExpandFX>(u"DS_ExpandFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_RadialWaveFX>(u"DS_RadialWaveFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_RotationFX>(u"DS_RotationFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_BendFX>(u"DS_BendFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_TarvekRadial>(u"DS_TarvekRadial");
  RegisterStandardReader<DS_ABObj_Constructor, DS_TarvekVortical>(u"DS_TarvekVortical");
  RegisterStandardReader<DS_ABObj_Constructor, DS_TarvekLinear>(u"DS_TarvekLinear");
  RegisterStandardReader<DS_ABObj_Constructor, DS_PerspectiveFX>(u"DS_PerspectiveFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_StretchFX>(u"DS_StretchFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_PatternBrush>(u"DS_PatternBrush");
  RegisterStandardReader<DS_ABObj_Constructor, DS_PatternBrushC>(u"DS_PatternBrushC");
  RegisterStandardReader<DS_ABObj_Constructor, DS_BackgroundCopy>(u"DS_BackgroundCopy");
  RegisterStandardReader<DS_ABObj_Constructor, DS_WaterfallFX>(u"DS_WaterfallFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_CloudFX>(u"DS_CloudFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_WaterFX>(u"DS_WaterFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_TurnFX>(u"DS_TurnFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_CausticFX>(u"DS_CausticFX");
  RegisterStandardReader<DS_ABObj_Constructor, DS_HeatDistortion>(u"DS_HeatDistortion");
}

const SceneFamily kImageEffectFamily{"image effects", &RegisterImageEffectReaders, nullptr};

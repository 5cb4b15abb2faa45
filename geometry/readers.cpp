// The readers of the geometry classes, registered under their stored class names.
#include "geometry/geometry.h"

void RegisterGeometryReaders() {
  // Once per process: the figure and graph parameters make their defaults by name, so the first lookup
  // registers.
  static const bool registered = [] {
    RegisterGraphReaders();
    RegisterStandardReader<SVI_VFigure, SVI_VFigure_Rect>(u"SVI_VFigure_Rect");
    RegisterStandardReader<SVI_VFigure, SVI_VFigure_Sector>(u"SVI_VFigure_Sector");
    RegisterStandardReader<SVI_VFigure, SVI_VFigure_BSpline>(u"SVI_VFigure_BSpline");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_BSpline>(u"SVI_VGeom2D_BSpline");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_Polyline>(u"SVI_VGeom2D_Polyline");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_Loop>(u"SVI_VGeom2D_Loop");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_CubicSpline>(u"SVI_VGeom2D_CubicSpline");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_LineSegment>(u"SVI_VGeom2D_LineSegment");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_Rect>(u"SVI_VGeom2D_Rect");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_Sector>(u"SVI_VGeom2D_Sector");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_Spiral>(u"SVI_VGeom2D_Spiral");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_Sphere>(u"SVI_VGeom2D_Sphere");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_Freeform>(u"SVI_VGeom2D_Freeform");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_Text>(u"SVI_VGeom2D_Text");
    RegisterStandardReader<SVI_VGeom2D, SVI_VGeom2D_Stripe>(u"SVI_VGeom2D_Stripe");
    RegisterStandardReader<SVI_VGraph, SVI_VGraph_Line>(u"SVI_VGraph_Line");
    RegisterStandardReader<SVI_VGraph, SVI_VGraph_StraightLine>(u"SVI_VGraph_StraightLine");
    RegisterStandardReader<SVI_VGraph, SVI_VGraph_GradientLine>(u"SVI_VGraph_GradientLine");
    RegisterStandardReader<SVI_VGraph, SVI_VGraph_QBezier>(u"SVI_VGraph_QBezier");
    RegisterStandardReader<SVI_VGradient, SVI_VGradient_Linear>(u"SVI_VGradient_Linear");
    RegisterStandardReader<SVI_VGradient, SVI_VGradient_Circular>(u"SVI_VGradient_Circular");
    return true;
  }();
  (void)registered;
}

#include <gtest/gtest.h>

#include "geometry/geometry.h"
#include "geometry/value_graphs.h"
#include "tests/support/archive_writer.h"

namespace {

SVI_VGraph_Line Line(std::vector<SVI_VGraph_Line::Point> points) {
  SVI_VGraph_Line graph;
  graph.SetPoints(points);
  return graph;
}

float At(const SVI_VGraph& graph, float x) {
  int hint = 1;
  return graph.ValueAt(x, &hint);
}

TEST(ValueGraphs, WorkedValues) {
  const SVI_VGraph_Const constant;
  const SVI_VGraph_Line diagonal = Line({{0, 0}, {1, 1}});
  const SVI_VGraph_Line step = Line({{0, 0}, {0.5f, 0}, {0.5f, 1}, {1, 1}});
  const SVI_VGraph_Line single = Line({{0, 3}});
  const SVI_VGraph_StraightLine straight;
  struct Case {
    const SVI_VGraph* graph;
    float x, expected;
  } cases[] = {
      {&constant, -7.0f, 1.0f},  {&diagonal, 0.25f, 0.25f}, {&diagonal, -0.5f, -0.5f},  // extrapolated
      {&diagonal, 1.5f, 0.0f},                                                            // beyond the last point
      {&step, 0.5f, 0.0f},       {&step, 0.6f, 1.0f},       {&single, 0.0f, 0.0f},
      {&straight, 0.25f, 0.75f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(At(*c.graph, c.x), c.expected) << c.graph->ClassName() << " " << c.x;
}

TEST(ValueGraphs, HintContinuesAndMaxValue) {
  const SVI_VGraph_Line graph = Line({{0, 0}, {1, 2}, {2, 0}, {3, -1}});
  int hint = 1;
  EXPECT_FLOAT_EQ(graph.ValueAt(1.5f, &hint), 1.0f);
  EXPECT_EQ(hint, 2);
  EXPECT_FLOAT_EQ(graph.ValueAt(2.5f, &hint), -0.5f);
  hint = 9;
  EXPECT_FLOAT_EQ(graph.ValueAt(0.5f, &hint), 0.0f);  // a hint past the last point
  hint = -4;
  EXPECT_FLOAT_EQ(graph.ValueAt(0.5f, &hint), 1.0f);  // a hint below 1 starts at the first segment
  EXPECT_FLOAT_EQ(graph.MaxValue(), 2.0f);
  EXPECT_FLOAT_EQ(Line({{0, -1}, {1, -3}}).MaxValue(), 0.0f);
  EXPECT_FLOAT_EQ(SVI_VGraph_Const().MaxValue(), 1.0f);
  float x = 0, y = 0;
  EXPECT_FALSE(SVI_VGraph_Const().GetPoint(0, x, y));
  EXPECT_TRUE(graph.GetPoint(1, x, y));
  EXPECT_EQ(y, 2.0f);
  EXPECT_FALSE(graph.GetPoint(4, x, y));
}

TEST(ValueGraphs, ReadByClassName) {
  RegisterGeometryReaders();
  ArchiveWriter w;
  w.Class(u"SVI_VGraph_QBezier", 1).Float(1).Float(2).Float(3).Float(4).Float(5).Float(6);
  w.Class(u"SVI_VGraph_Line", 1).I32(2).Float(0).Float(1).Float(1).Float(3).Class(u"SVI_VGraph", 1);
  w.Class(u"SVI_VGraph_StraightLine", 1).I32(1).Float(0.5f).Float(0.5f).Class(u"SVI_VGraph", 1);
  w.Class(u"SVI_VGraph_GradientLine", 1).Float(9).Float(8).Float(7).Float(6);
  w.Class(u"SVI_VGraph_Line", 1).I32(0).Class(u"SVI_VGraph", 1);
  w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1);
  MemoryArchive in(w);
  auto bezier = ReadPolymorphic<SVI_VGraph>(in.ar());
  auto straight = ReadPolymorphic<SVI_VGraph>(in.ar());
  auto gradient = ReadPolymorphic<SVI_VGraph>(in.ar());
  auto constant = ReadPolymorphic<SVI_VGraph>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_TRUE(bezier && straight && gradient && constant);
  EXPECT_STREQ(bezier->ClassName(), "SVI_VGraph_QBezier");
  EXPECT_FLOAT_EQ(At(*bezier, 0.5f), 2.0f);
  EXPECT_EQ(static_cast<SVI_VGraph_QBezier&>(*bezier).shape[5], 6.0f);
  EXPECT_EQ(static_cast<SVI_VGraph_Line&>(*straight).points.size(), 1u);  // the defaults were replaced
  EXPECT_EQ(static_cast<SVI_VGraph_GradientLine&>(*gradient).shape[0], 9.0f);
  EXPECT_STREQ(constant->ClassName(), "SVI_VGraph_Const");
}

TEST(ValueGraphs, DefaultsAndHostileCounts) {
  auto gradientLine = CreateGraphByName("SVI_VGraph_GradientLine");
  ASSERT_TRUE(gradientLine);
  const auto& shape = static_cast<SVI_VGraph_GradientLine&>(*gradientLine).shape;
  EXPECT_EQ(shape[0], 0.0f);
  EXPECT_EQ(shape[1], 1.0f);
  EXPECT_EQ(shape[2], 1.0f);
  EXPECT_EQ(shape[3], 0.0f);
  EXPECT_EQ(CreateGraphByName("SVI_VGraph"), nullptr);

  ArchiveWriter w;
  w.Class(u"SVI_VGraph_Line", 1).I32(0x7FFFFFFF).Float(1).Float(2);
  MemoryArchive in(w);
  auto graph = ReadPolymorphic<SVI_VGraph>(in.ar());
  ASSERT_TRUE(graph);
  EXPECT_LE(static_cast<SVI_VGraph_Line&>(*graph).points.size(), 1u);
}

TEST(Gradients, WorkedValues) {
  SVI_VGradient_Linear linear;
  SVI_VGradient_Circular circular;
  circular.end.value = D3DXVECTOR3(100, 0, 0);
  SVI_VGradient_Linear collapsed;
  collapsed.end.value = collapsed.start.value;
  struct Case {
    const SVI_VGradient* gradient;
    D3DXVECTOR3 point;
    float expected;
  } cases[] = {
      {&linear, {0, 0, 0}, 1.0f},      {&linear, {50, 50, 0}, 0.5f},     {&linear, {200, 200, 0}, 0.0f},
      {&linear, {-10, 0, 0}, 1.0f},    {&circular, {50, 0, 0}, 0.5f},    {&circular, {0, 300, 0}, 0.0f},
      {&circular, {0, 0, 30}, 0.7f},   {&collapsed, {5, 5, 5}, 1.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.gradient->ValueAt(c.point), c.expected, 1e-6f);
}

TEST(Gradients, ReadAndParameter) {
  RegisterGeometryReaders();
  ArchiveWriter w;
  w.Class(u"SVI_VGradient_Circular", 1).Class(u"SVI_VGradient_Linear", 1);
  w.Float(1).Float(2).Float(3).Float(11).Float(2).Float(3).U32(0).U32(200).Class(u"SVI_VGradient", 1);
  MemoryArchive in(w);
  auto gradient = ReadPolymorphic<SVI_VGradient>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_TRUE(gradient);
  EXPECT_NEAR(gradient->ValueAt(D3DXVECTOR3(6, 2, 3)), 1.0f, 1e-6f);
  EXPECT_NEAR(gradient->ValueAt(D3DXVECTOR3(1, 2, 3)), 0.0f, 1e-6f);

  SVI_CustomGradient param;
  ASSERT_NE(param.object(), nullptr);
  EXPECT_NEAR(param.ValueAt(D3DXVECTOR3(50, 50, 0)), 0.5f, 1e-6f);
  SVI_CustomGradient copy(param);
  EXPECT_EQ(copy.object(), param.object());
}

}  // namespace

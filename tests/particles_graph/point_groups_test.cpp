#include <gtest/gtest.h>

#include "particles/graph/particle_graph.h"

TEST(PointGroups, RootHoldsOneParticleFromConstruction) {
  SVI_PtclSysPhys_RootPnt root(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  ASSERT_EQ(root.particles.size(), 1u);
}

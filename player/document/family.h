// Scene-object families: how a family joins the player. A family library offers exactly one entry
// (`extern const SceneFamily kSomethingFamily;` in its front-door header); families.cmake at the top of
// the tree lists the entries in building order, one line each, and the application links the
// `scene_families` target, which brings every listed family. Start-up calls RegisterSceneFamilies
// before it reads any project and RunSceneFamilyDeviceHooks once the device exists.
#pragma once

#include <span>

struct SceneFamily {
  const char* name;
  // Registers the family's readers under their stored class names.
  void (*registerReaders)();
  // Run once the device exists (output devices and the like); null when the family needs nothing.
  void (*onDeviceCreated)();
};

// The families of this build, in building order (generated from families.cmake).
std::span<const SceneFamily* const> SceneFamilies();

// Registers the player core's readers, then every family's, once per process; later calls do nothing.
void RegisterSceneFamilies();
// Runs the device hook of every family that has one, in building order.
void RunSceneFamilyDeviceHooks();

// The readers of the player core itself: time lines, graphs, geometry, texture sources and slides.
void RegisterPlayerCoreReaders();
